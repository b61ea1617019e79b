// SPDX-License-Identifier: MIT
// RISC OS sprite files in JavaScript, read and made: the same reader and
// writer as the command line's, built to WebAssembly, for Node 18+ and
// browsers.
import createMirvane, { wasmBinary } from './mirvane.mjs';

// The add-on reads its colour space from its settings file, as it does
// everywhere: the module's own file system holds one saying full colour
// with the mask as alpha (B_RGBA32), written before the add-on starts.
const settingsDirectory = '/mirvane';
const settings = '# RiscOSMirvane settings version 1.0\ncolor_space = 8200\n';
// Where each file opened lies in that file system, its bytes held by
// JavaScript and read from there by position, never copied into the
// module's memory, which never shrinks.
const filesDirectory = '/sprites';
let filesMade = 0;

let ready;
// The module `ready` gave, once it has.
let current = null;

// The module's memory grows to what the largest decoding it met needs and
// never shrinks. Once it has grown past `keptMemory` and no file of it has
// been open for a while, the module is let go, its memory with it, and
// made again at the next call from the code compiled once (some 70 ms more
// for a 4096 x 4096 sprite, its memory taken afresh), as the native
// build gives back the buffers it keeps; one that met only small sprites
// stays.
const idleTime = 3000;
const keptMemory = 64 * 2 ** 20;
let idle = null;

// Called as each call on `m` ends: starts the wait once no file is open.
function settle(m) {
  clearTimeout(idle);
  idle = null;
  if (m !== current || m.filesOpen > 0 || m.HEAPU8.length <= keptMemory) return;
  // Every call and every open file asks for the module first, which stops
  // the wait.
  idle = setTimeout(() => {
    idle = null;
    ready = undefined;
    current = null;
  }, idleTime);
  // The wait keeps no process alive: Node's and Bun's timers are let go of
  // themselves, Deno's through Deno.unrefTimer.
  if (typeof idle === 'object') idle.unref?.();
  else globalThis.Deno?.unrefTimer?.(idle);
}

// The module's code, compiled when the first module is made and kept for
// every one made after it: a module made again after the last was let go
// starts with its code compiled and optimised.
let compiled = null;

function code() {
  const text = atob(wasmBinary);
  const bytes = new Uint8Array(text.length);
  for (let i = 0; i < text.length; i++) bytes[i] = text.charCodeAt(i);
  return bytes;
}

// The code from where init() was told to take it.
async function compiledFrom(source) {
  if (source instanceof WebAssembly.Module) return source;
  if (typeof source === 'string' || source instanceof URL) source = fetch(source);
  source = await source;
  if (typeof Response === 'function' && source instanceof Response) {
    if (!source.ok) {
      throw new SpriteError(
        'unreadable',
        `${source.url || 'the WebAssembly'}: ${source.status} ${source.statusText}`.trim(),
      );
    }
    // Compiled as it arrives where it is served as WebAssembly.
    if (
      typeof WebAssembly.compileStreaming === 'function' &&
      source.headers.get('content-type') === 'application/wasm'
    ) {
      return WebAssembly.compileStreaming(source);
    }
    return WebAssembly.compile(await source.arrayBuffer());
  }
  if (source instanceof ArrayBuffer || ArrayBuffer.isView(source)) return WebAssembly.compile(source);
  throw new TypeError(
    `init takes a URL, a Response, a WebAssembly.Module or the bytes of mirvane.wasm, not ${kindOf(source)}`,
  );
}

/**
 * Takes the module's WebAssembly from `source` instead of the copy inside
 * the package: the URL where the caller serves the package's mirvane.wasm
 * (a string or URL, fetched), a Response or a promise of one, a
 * WebAssembly.Module compiled already (where a platform compiles none at
 * run time, or to share one with Workers), or its bytes. Resolves once it
 * is compiled; every module made after takes it. Without init(), or with
 * no `source`, the package's own copy serves.
 */
export async function init(source = undefined) {
  if (source === undefined || source === null) {
    compiled = null;
    return;
  }
  const made = compiledFrom(source);
  compiled = made;
  try {
    await made;
  } catch (error) {
    if (compiled === made) compiled = null;
    throw error;
  }
}

// A new module over the code compiled once; its instantiation failing ends
// the wait for it, and the code is compiled again at the next try.
function made(options) {
  return new Promise((resolve, reject) => {
    createMirvane({
      ...options,
      instantiateWasm(imports, receive) {
        compiled ??= WebAssembly.compile(code());
        compiled
          .then((module) => WebAssembly.instantiate(module, imports).then((instance) => receive(instance, module)))
          .catch((error) => {
            compiled = null;
            reject(error);
          });
        return {};
      },
    }).then(resolve, reject);
  });
}

function mirvane() {
  clearTimeout(idle);
  idle = null;
  ready ??= made({
    preRun: [
      (m) => {
        m.ENV.XDG_CONFIG_HOME = settingsDirectory;
        m.FS.mkdir(settingsDirectory);
        m.FS.writeFile(`${settingsDirectory}/Mirvane_Settings`, settings);
        m.FS.mkdir(filesDirectory);
      },
    ],
    print: () => {},
    printErr: () => {},
  }).then((m) => {
    // Where the module's records keep each field, and its outcomes' codes,
    // as the module itself tells them.
    const text = m._mirvane_layout();
    if (text === 0) throw outOfMemory();
    m.layout = JSON.parse(m.UTF8ToString(text));
    m._mirvane_free(text);
    m.filesOpen = 0;
    current = m;
    // A module without its add-on still answers, each call telling why.
    const why = m._mirvane_load();
    if (why !== 0) m._mirvane_free(why);
    return m;
  });
  return ready;
}

// Runs `call`, the module handing what it makes to a sink of JavaScript's
// own: RGBA rows into one buffer (start, then row for each), a new one or
// the caller's `into`, PNG bytes as pieces. The sink never throws, which
// would unwind the module past its clean-up: memory JavaScript cannot have,
// or an `into` too small (`needed` then says what it needs), is its answer
// false.
function withSink(m, call, into = null) {
  const sink = {
    rgba: null,
    bytes: null,
    stride: 0,
    needed: '',
    pieces: [],
    size: 0,
    start(width, height) {
      const size = width * height * 4;
      if (into !== null) {
        if (into.length < size) {
          this.needed = `${size} (${width} x ${height} x 4)`;
          return false;
        }
        this.rgba = new Uint8ClampedArray(into.buffer, into.byteOffset, size);
      } else {
        try {
          this.rgba = new Uint8ClampedArray(size);
        } catch {
          return false;
        }
      }
      this.bytes = new Uint8Array(this.rgba.buffer, this.rgba.byteOffset, size);
      this.stride = width * 4;
      return true;
    },
    row(y, at) {
      this.bytes.set(m.HEAPU8.subarray(at, at + this.stride), y * this.stride);
      return true;
    },
    png(at, size) {
      try {
        this.pieces.push(m.HEAPU8.slice(at, at + size));
      } catch {
        return false;
      }
      this.size += size;
      return true;
    },
    // The pieces as one PNG image over a buffer of its own.
    joined() {
      const out = new Uint8Array(this.size);
      let offset = 0;
      for (const piece of this.pieces) {
        out.set(piece, offset);
        offset += piece.length;
      }
      return out;
    },
  };
  m.mirvaneSink = sink;
  try {
    return [call(), sink];
  } finally {
    m.mirvaneSink = null;
  }
}

/**
 * A file or sprite that cannot be read, in the command line's words: `code`
 * is "not_sprite", "truncated", "unsupported", "no_memory", "too_large" or
 * "unreadable". structuredClone and postMessage keep an error's message
 * and `cause` but not its name or own fields, so the code rides in `cause`
 * as well; SpriteError.from() makes a SpriteError of the clone again.
 */
export class SpriteError extends Error {
  constructor(code, message) {
    super(message, { cause: { code } });
    this.name = 'SpriteError';
    this.code = code;
  }

  /** A SpriteError again from one that crossed structuredClone or postMessage; null for any other error. */
  static from(error) {
    if (error instanceof SpriteError) return error;
    const code = error?.code ?? error?.cause?.code;
    return typeof code === 'string' && typeof error?.message === 'string' ? new SpriteError(code, error.message) : null;
  }
}

function asBytes(bytes) {
  if (bytes instanceof Uint8Array) return bytes;
  if (bytes instanceof ArrayBuffer) return new Uint8Array(bytes);
  if (typeof SharedArrayBuffer === 'function' && bytes instanceof SharedArrayBuffer) return new Uint8Array(bytes);
  if (ArrayBuffer.isView(bytes)) return new Uint8Array(bytes.buffer, bytes.byteOffset, bytes.byteLength);
  throw new TypeError('expected a Uint8Array, an ArrayBuffer, a SharedArrayBuffer or a typed array');
}

// The bytes of what a caller hands over: a Blob or File read whole, any
// other view as it stands.
async function bytesOf(source) {
  if (typeof Blob === 'function' && source instanceof Blob) return new Uint8Array(await source.arrayBuffer());
  return asBytes(source);
}

function outOfMemory() {
  return new SpriteError('no_memory', 'out of memory');
}

// A file left open and dropped is closed when it is collected, where the
// runtime tells of that.
const unclosed =
  typeof FinalizationRegistry === 'function'
    ? new FinalizationRegistry(({ m, path, file }) => {
        shut(m, path, file);
        settle(m);
      })
    : null;

// Lets go of the module's record of a file and of its bytes.
function shut(m, path, file) {
  m._mirvane_close(file);
  m.FS.unlink(path);
  m.filesOpen--;
}

/**
 * A sprite file opened once and its sprites walked once, for any number
 * of decodings; close() lets go of it.
 */
class SpriteFile {
  #m;
  #path;
  #file;
  #sprites = null;

  constructor(m, path, file) {
    this.#m = m;
    this.#path = path;
    this.#file = file;
    m.filesOpen++;
    unclosed?.register(this, { m, path, file }, this);
  }

  #opened() {
    if (this.#file === 0) throw new TypeError('the sprite file is closed');
    return this.#file;
  }

  /**
   * Every sprite the file lists (see identify()), listed at the first ask.
   */
  get sprites() {
    this.#sprites ??= spritesOf(this.#m, this.#opened());
    return this.#sprites;
  }

  /** Sprite `index` (0 by default) as RGBA; see decode(). */
  decode(index = 0, options = undefined) {
    return decodeIn(this.#m, this.#opened(), index, false, intoOf(options), indicesOf(options));
  }

  /** Sprite `index` as an RGBA PNG image; see toPNG(). */
  async toPNG(index = 0) {
    return decodeIn(this.#m, this.#opened(), index, true);
  }

  /** Gives the file's memory back; the file can no longer be read. */
  close() {
    if (this.#file === 0) return;
    unclosed?.unregister(this);
    shut(this.#m, this.#path, this.#file);
    this.#file = 0;
    settle(this.#m);
  }
}

if (typeof Symbol.dispose === 'symbol') SpriteFile.prototype[Symbol.dispose] = SpriteFile.prototype.close;

/**
 * Opens a sprite file: `source` is a Uint8Array, any other view, an
 * ArrayBuffer, a SharedArrayBuffer, or a Blob or File. Its bytes are
 * copied once; the caller's are never kept or changed.
 */
export async function open(source) {
  const data = await bytesOf(source);
  const m = await mirvane();
  // A Blob's bytes are the package's own; the caller's are copied, so
  // that what the caller does with them later cannot reach an open file.
  return openIn(m, typeof Blob === 'function' && source instanceof Blob ? data : new Uint8Array(data));
}

// `data` opened in `m`, held until it is closed.
function openIn(m, data) {
  const path = `${filesDirectory}/${++filesMade}`;
  const name = m._malloc(path.length + 1);
  if (name === 0) {
    settle(m);
    throw outOfMemory();
  }
  m.stringToUTF8(path, name, path.length + 1);
  m.FS.writeFile(path, data, { canOwn: true });
  const file = m._mirvane_open(name);
  m._free(name);
  if (file === 0) {
    m.FS.unlink(path);
    settle(m);
    throw outOfMemory();
  }
  return new SpriteFile(m, path, file);
}

// Runs `body` with the bytes opened, and closes them. The caller's bytes
// are read where they lie, uncopied: `body` reads them before anything
// of the caller's can run again.
async function withFile(source, body) {
  const data = await bytesOf(source);
  const m = await mirvane();
  const file = openIn(m, data);
  try {
    return await body(file);
  } finally {
    file.close();
  }
}

// The sprites of the module's list of an open file, or the SpriteError of
// a file that lists none because it is no sprite file.
function spritesOf(m, file) {
  const text = m._mirvane_list(file);
  if (text === 0) throw outOfMemory();
  const list = JSON.parse(m.UTF8ToString(text));
  m._mirvane_free(text);
  if (list.sprites.length === 0 && list.error) throw new SpriteError(list.error.code, list.error.message);
  return list.sprites;
}

/**
 * Every sprite the file lists: its index, name (in RISC OS Latin-1), the
 * name made safe for a file (`fileName`), width, height, bits per pixel,
 * whether it has a mask and the shape of its pixels, or `error`
 * ({code, message}) where it cannot be read. A file of no sprites gives
 * []; bytes that are no sprite file at all are a SpriteError.
 */
export async function identify(bytes) {
  return withFile(bytes, (file) => file.sprites);
}

// The caller's buffer for the pixels, from decode's options: null for a
// new one.
function intoOf(options) {
  const into = options?.into;
  if (into === undefined || into === null) return null;
  if (into instanceof Uint8ClampedArray || into instanceof Uint8Array) return into;
  throw new TypeError('into must be a Uint8ClampedArray or a Uint8Array');
}

// Whether decode's options ask for the colour numbers too.
function indicesOf(options) {
  const indices = options?.indices;
  if (indices === undefined || indices === null) return false;
  if (typeof indices !== 'boolean') throw new TypeError(`indices must be true or false, not ${kindOf(indices)}`);
  return indices;
}

// Sprite `index` of the open `file`: its RGBA rows written, as the module
// makes them, into a buffer of the result's own (for ImageData and for
// transfer to a Worker) or into the caller's `into`, with `indexed` its
// colour numbers and palette beside them, or with `png` the PNG image the
// module writes.
function decodeIn(m, file, index, png = false, into = null, indexed = false) {
  checkIndex(m._mirvane_count(file), index);
  const asked = png ? 1 : indexed ? 2 : 0;
  const [decoded, sink] = withSink(m, () => m._mirvane_decode(file, index, asked), into);
  if (decoded === 0) throw outOfMemory();
  try {
    const record = m.layout.decoded;
    const u32 = (offset) => m.HEAPU32[(decoded + offset) >>> 2];
    const f32 = (offset) => m.HEAPF32[(decoded + offset) >>> 2];
    if (sink.needed) throw new RangeError(`into holds ${into.length} bytes, but sprite ${index} needs ${sink.needed}`);
    if (m.HEAP32[(decoded + record.outcome) >>> 2] !== 0) {
      // Where even the words could not be had, memory is what ran out.
      const code = m.UTF8ToString(u32(record.code)) || 'no_memory';
      throw new SpriteError(code, m.UTF8ToString(u32(record.message)) || 'out of memory');
    }
    if (png) return sink.joined();
    const width = u32(record.width);
    const height = u32(record.height);
    const image = {
      width,
      height,
      rgba: sink.rgba,
      mode: u32(record.mode),
      bpp: u32(record.bpp),
      pixelShape: {
        x: u32(record.x_factor),
        y: u32(record.y_factor),
        xDpi: f32(record.x_dpi),
        yDpi: f32(record.y_dpi),
        xPerMetre: u32(record.x_per_metre),
        yPerMetre: u32(record.y_per_metre),
      },
    };
    if (indexed) {
      // Copied out of the module's memory, which the next call reuses.
      const colours = u32(record.colours);
      const indices = u32(record.indices);
      const palette = u32(record.palette);
      image.indices = colours === 0 ? null : m.HEAPU8.slice(indices, indices + width * height);
      image.palette = colours === 0 ? null : m.HEAPU8.slice(palette, palette + colours * 3);
    }
    return image;
  } finally {
    m._mirvane_free_decoded(decoded);
  }
}

// A RangeError for an index the file has no sprite at: not a whole number
// from 0 up to its count. Sprite 0 is left to the reader, which says why a
// file without one is no sprite file; so is the sprite a list breaks at.
// `counted` is the count, or -(count + 1) where the list breaks off.
function checkIndex(counted, index) {
  if (index === 0) return;
  const listed = counted >= 0 ? counted : -counted - 1;
  const last = counted >= 0 ? listed - 1 : listed;
  if (Number.isInteger(index) && index >= 0 && index <= last) return;
  const sprites = `${listed} sprite${listed === 1 ? '' : 's'}`;
  const whole = counted >= 0 ? `the file has ${sprites}` : `the file lists ${sprites}, then breaks off`;
  throw new RangeError(`sprite index ${String(index)} is out of range: ${whole}`);
}

/**
 * Sprite `index` of a sprite file as RGBA: `rgba` holds width x height x 4
 * bytes, not premultiplied, transparent pixels with alpha 0, over a buffer
 * of its own or, with `options.into` (a Uint8ClampedArray or Uint8Array
 * of at least that many bytes), over the first bytes of that one, written
 * once the sprite has been read; `pixelShape` says how many screen pixels
 * across (x) and down (y) one pixel takes at its true proportions, with
 * its dots per inch where known.
 */
export async function decode(bytes, index = 0, options = undefined) {
  const into = intoOf(options);
  const indices = indicesOf(options);
  return withFile(bytes, (file) => file.decode(index, { into, indices }));
}

/**
 * The sprites `indices` of one sprite file, each as `decode` gives it or
 * the SpriteError or RangeError it would throw, in the order asked: the file is opened
 * and walked once for all of them.
 */
export async function decodeEach(bytes, indices) {
  return withFile(bytes, (file) =>
    Array.from(indices, (index) => {
      try {
        return file.decode(index);
      } catch (error) {
        if (error instanceof SpriteError || error instanceof RangeError) return error;
        throw error;
      }
    }),
  );
}

/**
 * A decoded sprite as an 8-bit RGBA PNG image, by the command line's PNG
 * writer; pixels that are not square are recorded in a pHYs chunk.
 */
export async function encodePNG(image) {
  const width = image.width >>> 0;
  const height = image.height >>> 0;
  const rgba = asBytes(image.rgba);
  if (rgba.length !== width * height * 4) {
    throw new TypeError(`rgba holds ${rgba.length} bytes, not ${width} x ${height} x 4`);
  }
  const m = await mirvane();
  const held = m._mirvane_image(width, height);
  if (held === 0) {
    settle(m);
    throw outOfMemory();
  }
  try {
    m.HEAPU8.set(rgba, m._mirvane_image_pixels(held));
    const shape = image.pixelShape ?? {};
    const [code, sink] = withSink(m, () =>
      m.UTF8ToString(m._mirvane_encode_png(held, shape.x ?? 1, shape.y ?? 1, shape.xDpi ?? 0, shape.yDpi ?? 0)),
    );
    if (code === 'no_memory') throw outOfMemory();
    if (code !== 'ok') throw new SpriteError(code, `a ${width} x ${height} image cannot be written as PNG`);
    return sink.joined();
  } finally {
    m._mirvane_free_image(held);
    settle(m);
  }
}

/** Sprite `index` as an 8-bit RGBA PNG image, as the command line writes one. */
export async function toPNG(bytes, index = 0) {
  return withFile(bytes, (file) => file.toPNG(index));
}
// What a value is, for the errors that refuse it.
function kindOf(value) {
  if (value === null || value === undefined) return String(value);
  if (Array.isArray(value)) return 'an array';
  if (typeof value === 'string') return `the string ${JSON.stringify(value)}`;
  if (typeof value === 'bigint') return `${value}n`;
  if (typeof value === 'number' || typeof value === 'boolean') return String(value);
  return typeof value === 'object' ? 'an object' : `a ${typeof value}`;
}

// A whole number from `least` that the module's 32-bit fields hold exactly;
// what it must be beyond that, the module judges.
function wholeNumber(value, what, least) {
  if (typeof value !== 'number') throw new TypeError(`${what} must be a number, not ${kindOf(value)}`);
  if (!Number.isInteger(value) || value < least || value > 2 ** 31 - 1) {
    throw new RangeError(`${what} must be a whole number from ${least} to ${2 ** 31 - 1}, not ${kindOf(value)}`);
  }
  return value;
}

const optionNames = ['depth', 'mode', 'dpi', 'palette', 'dither', 'alpha', 'pixels'];

// The pixels option's words, as the module's form numbers them.
const pixelFits = ['keep-shape', 'as-is'];

// encode()'s options as the module's form record takes them, each checked
// for its type here and for its value again by the module: numbers, never
// text, so that no value can stand for another option.
function formOf(options) {
  if (options === undefined || options === null) options = {};
  if (typeof options !== 'object' || Array.isArray(options)) {
    throw new TypeError(`options must be an object, not ${kindOf(options)}`);
  }
  for (const key of Object.keys(options)) {
    if (!optionNames.includes(key)) {
      throw new TypeError(`no option ${JSON.stringify(key)}: encode takes ${optionNames.join(', ')}`);
    }
  }
  const given = (key) => options[key] !== undefined && options[key] !== null;
  const flag = (key) => {
    if (!given(key)) return 0;
    if (typeof options[key] !== 'boolean') {
      throw new TypeError(`option ${key} must be true or false, not ${kindOf(options[key])}`);
    }
    return options[key] ? 1 : 0;
  };
  const form = {
    depth: given('depth') ? wholeNumber(options.depth, 'option depth', 1) : 0,
    mode: given('mode') ? wholeNumber(options.mode, 'option mode', 0) : -1,
    x_dpi: 0,
    y_dpi: 0,
    palette: 0,
    colours: new Uint8Array(0),
    dither: flag('dither'),
    alpha: flag('alpha'),
    pixels: 0,
  };
  if (given('pixels')) {
    const pixels = options.pixels;
    if (typeof pixels !== 'string') {
      throw new TypeError(`option pixels must be 'as-is' or 'keep-shape', not ${kindOf(pixels)}`);
    }
    form.pixels = pixelFits.indexOf(pixels);
    if (form.pixels < 0) throw new RangeError(`option pixels must be 'as-is' or 'keep-shape', not ${kindOf(pixels)}`);
  }
  if (given('dpi')) {
    const dpi = options.dpi;
    if (typeof dpi === 'number') {
      form.x_dpi = form.y_dpi = wholeNumber(dpi, 'option dpi', 1);
    } else if (typeof dpi === 'string') {
      const parts = /^(\d+)(?:x(\d+))?$/.exec(dpi);
      if (!parts) throw new RangeError(`option dpi must be a number or "XxY", not ${kindOf(dpi)}`);
      form.x_dpi = wholeNumber(Number(parts[1]), 'option dpi across', 1);
      form.y_dpi = wholeNumber(Number(parts[2] ?? parts[1]), 'option dpi down', 1);
    } else {
      throw new TypeError(`option dpi must be a number or a string, not ${kindOf(dpi)}`);
    }
  }
  if (given('palette')) {
    const palette = options.palette;
    if (palette === 'default') {
      form.palette = 1;
    } else if (typeof palette === 'string') {
      throw new RangeError(`option palette must be 'default' or colours, not ${kindOf(palette)}`);
    } else {
      form.palette = 2;
      form.colours = coloursOf(palette);
    }
  }
  return form;
}

// A palette of the caller's as red, green, blue bytes for each colour:
// from bytes laid out so (as decode() gives a palette), or from an array
// of [red, green, blue]. How many colours a palette may hold, the module
// judges.
function coloursOf(palette) {
  if (palette instanceof Uint8Array || palette instanceof Uint8ClampedArray) {
    if (palette.length % 3 !== 0) {
      throw new RangeError(`option palette holds ${palette.length} bytes, not 3 (red, green, blue) for each colour`);
    }
    return new Uint8Array(palette);
  }
  if (!Array.isArray(palette)) {
    throw new TypeError(
      `option palette must be 'default', a Uint8Array or an array of colours, not ${kindOf(palette)}`,
    );
  }
  const out = new Uint8Array(palette.length * 3);
  palette.forEach((colour, k) => {
    if (!Array.isArray(colour) || colour.length !== 3) {
      throw new TypeError(`option palette[${k}] must be [red, green, blue], not ${kindOf(colour)}`);
    }
    colour.forEach((v, c) => {
      if (typeof v !== 'number') throw new TypeError(`option palette[${k}][${c}] must be a number, not ${kindOf(v)}`);
      if (!Number.isInteger(v) || v < 0 || v > 255) {
        throw new RangeError(`option palette[${k}][${c}] must be a whole number from 0 to 255, not ${kindOf(v)}`);
      }
      out[k * 3 + c] = v;
    });
  });
  return out;
}

// encode()'s pictures, each checked: an object with a string name, whole
// width and height, and width x height x 4 bytes of RGBA.
function picturesOf(sprites) {
  if (sprites === null || typeof sprites !== 'object' || typeof sprites[Symbol.iterator] !== 'function') {
    throw new TypeError(`sprites must be an array or other iterable of pictures, not ${kindOf(sprites)}`);
  }
  return Array.from(sprites, (sprite, i) => {
    const what = `sprites[${i}]`;
    if (sprite === null || typeof sprite !== 'object') {
      throw new TypeError(`${what} must be a picture { name, width, height, rgba }, not ${kindOf(sprite)}`);
    }
    const name = nameOf(sprite.name, `${what}.name`);
    const width = wholeNumber(sprite.width, `${what}.width`, 1);
    const height = wholeNumber(sprite.height, `${what}.height`, 1);
    let rgba;
    try {
      rgba = asBytes(sprite.rgba);
    } catch {
      throw new TypeError(
        `${what}.rgba must be a Uint8Array, an ArrayBuffer or a typed array, not ${kindOf(sprite.rgba)}`,
      );
    }
    if (rgba.length !== width * height * 4) {
      throw new TypeError(`${what}: rgba holds ${rgba.length} bytes, not ${width} x ${height} x 4`);
    }
    return { name, width, height, rgba };
  });
}

// A name the caller gives, as the module takes it: UTF-8, its size
// beside it.
function nameOf(name, what) {
  if (typeof name !== 'string') throw new TypeError(`${what} must be a string, not ${kindOf(name)}`);
  return new TextEncoder().encode(name);
}

// Runs `call` with the module and `put(bytes)`, which copies bytes into
// its memory for the call (words through `words(count)`), and reads the
// sprite file the module makes from the record `call` returns; a refusal
// of the caller's argument is thrown as a RangeError, any other as a
// SpriteError.
async function making(call) {
  const m = await mirvane();
  const held = [];
  const grab = (size) => {
    const at = m._malloc(Math.max(1, size));
    if (at === 0) throw outOfMemory();
    held.push(at);
    return at;
  };
  const put = (bytes) => {
    const at = grab(bytes.length);
    m.HEAPU8.set(bytes, at);
    return at;
  };
  const words = (values) => {
    const at = grab(values.length * 4);
    m.HEAPU32.set(values, at >>> 2);
    return at;
  };
  try {
    const encoded = call(m, put, words, grab);
    if (encoded === 0) throw outOfMemory();
    try {
      const encodedRecord = m.layout.encoded;
      const u32 = (offset) => m.HEAPU32[(encoded + offset) >>> 2];
      if (m.HEAP32[(encoded + encodedRecord.outcome) >>> 2] !== 0) {
        // Where even the words could not be had, memory is what ran out.
        const code = m.UTF8ToString(u32(encodedRecord.code)) || 'no_memory';
        const message = m.UTF8ToString(u32(encodedRecord.message)) || 'out of memory';
        // The caller's options or a name, not a picture, was what the
        // module refused.
        if (m.HEAP32[(encoded + encodedRecord.argument) >>> 2] !== 0) throw new RangeError(message);
        throw new SpriteError(code, message);
      }
      const at = u32(encodedRecord.bytes);
      return m.HEAPU8.slice(at, at + u32(encodedRecord.size));
    } finally {
      m._mirvane_free_encoded(encoded);
    }
  } finally {
    for (const at of held) m._free(at);
    settle(m);
  }
}

// The pictures as mirvane_encode's arguments take them: their count, then
// where their names, the names' sizes, widths, heights and pixels lie.
function picturesIn(put, words, list) {
  return [
    list.length,
    words(list.map((p) => put(p.name))),
    words(list.map((p) => p.name.length)),
    words(list.map((p) => p.width)),
    words(list.map((p) => p.height)),
    words(list.map((p) => put(p.rgba))),
  ];
}

// The form as a record of the module's, laid out as it says.
function formIn(m, put, grab, form) {
  const formRecord = m.layout.form;
  const record = grab(formRecord.size);
  m.HEAPU8.fill(0, record, record + formRecord.size);
  const set = (offset, value) => {
    m.HEAP32[(record + offset) >>> 2] = value;
  };
  set(formRecord.depth, form.depth);
  set(formRecord.mode, form.mode);
  set(formRecord.x_dpi, form.x_dpi);
  set(formRecord.y_dpi, form.y_dpi);
  set(formRecord.palette, form.palette);
  set(formRecord.colours, put(form.colours));
  set(formRecord.colour_count, form.colours.length / 3);
  set(formRecord.dither, form.dither);
  set(formRecord.alpha, form.alpha);
  set(formRecord.pixels, form.pixels);
  return record;
}

/**
 * Pictures as the bytes of a sprite file: each `{ name, width, height,
 * rgba }` (rgba width x height x 4 bytes, not premultiplied) becomes a
 * sprite in the smallest form that holds it exactly, or in the form
 * `options` asks for: `depth` (1, 2, 4, 8, 16, 32), `mode` (an old screen
 * mode), `dpi` (90 or "90x45"), `palette` ('default' or colours of the
 * caller's), `dither`, `alpha`, `pixels` ('keep-shape', the default: rows
 * dropped or repeated so that a square-pixel picture keeps its shape in
 * the mode's pixels; 'as-is': each pixel one of the sprite's). An argument
 * of the wrong type is a TypeError, a value no sprite takes a RangeError,
 * each naming it.
 */
export async function encode(sprites, options = {}) {
  const list = picturesOf(sprites);
  const form = formOf(options);
  return making((m, put, words, grab) =>
    m._mirvane_encode(...picturesIn(put, words, list), formIn(m, put, grab, form)),
  );
}

// Whether `value` is the bytes of a file rather than pictures.
function isBytes(value) {
  return (
    value instanceof ArrayBuffer ||
    ArrayBuffer.isView(value) ||
    (typeof SharedArrayBuffer === 'function' && value instanceof SharedArrayBuffer) ||
    (typeof Blob === 'function' && value instanceof Blob)
  );
}

/**
 * The sprite file `bytes` with sprites added, as `riscos-sprite add` adds
 * them: `additions` are pictures, made sprites as encode() makes them in
 * the form `options` asks for, or the bytes of another sprite file, whose
 * sprites are copied as they stand. Each takes the place of the file's
 * sprite of its name, whatever its case, or follows the others; every
 * other sprite is kept byte for byte.
 */
export async function add(bytes, additions, options = {}) {
  const data = await bytesOf(bytes);
  const from = isBytes(additions) ? await bytesOf(additions) : null;
  const list = from === null ? picturesOf(additions) : [];
  const form = formOf(options);
  return making((m, put, words, grab) =>
    m._mirvane_add(
      put(data),
      data.length,
      ...picturesIn(put, words, list),
      formIn(m, put, grab, form),
      from === null ? 0 : put(from),
      from === null ? 0 : from.length,
    ),
  );
}

/**
 * The sprite file `bytes` without the sprites `names` (one name, or an
 * iterable of them; whatever their case), every other sprite kept byte
 * for byte. A name the file holds no sprite of is a RangeError, and
 * nothing is removed.
 */
export async function remove(bytes, names) {
  const data = await bytesOf(bytes);
  const given = typeof names === 'string' ? [names] : names;
  if (given === null || typeof given !== 'object' || typeof given[Symbol.iterator] !== 'function') {
    throw new TypeError(`names must be a string or an iterable of strings, not ${kindOf(names)}`);
  }
  const list = Array.from(given, (name, i) => nameOf(name, `names[${i}]`));
  return making((m, put, words) =>
    m._mirvane_remove(
      put(data),
      data.length,
      list.length,
      words(list.map((name) => put(name))),
      words(list.map((name) => name.length)),
    ),
  );
}

/**
 * The sprite file `bytes` with its sprite `from` (whatever its case)
 * named `to`, every other byte kept. A file without a sprite `from`, or
 * with another named `to`, or a name no sprite takes is a RangeError.
 */
export async function rename(bytes, from, to) {
  const data = await bytesOf(bytes);
  const old = nameOf(from, 'from');
  const name = nameOf(to, 'to');
  return making((m, put) => m._mirvane_rename(put(data), data.length, put(old), old.length, put(name), name.length));
}
