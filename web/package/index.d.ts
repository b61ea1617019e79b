// SPDX-License-Identifier: MIT
// The package's types; TypeScript 5.7 or later (typed arrays over a named
// buffer type). A SpriteFile is Disposable, whatever lib the program names.
/// <reference lib="esnext.disposable" />

/** Why a file or sprite cannot be read, as the command line names it. */
export type SpriteErrorCode = 'not_sprite' | 'truncated' | 'unsupported' | 'no_memory' | 'too_large' | 'unreadable';

/**
 * A file or sprite that cannot be read, with the command line's words as
 * its message. structuredClone and postMessage keep the message and
 * `cause.code`; `SpriteError.from()` makes a SpriteError of the clone.
 */
export class SpriteError extends Error {
  constructor(code: SpriteErrorCode, message: string);
  readonly name: 'SpriteError';
  readonly code: SpriteErrorCode;
  readonly cause: { code: SpriteErrorCode };
  /** A SpriteError again from a clone of one; null for any other error. */
  static from(error: unknown): SpriteError | null;
}

/** How one pixel lies on the screen it was made for. */
export interface PixelShape {
  /** Screen pixels across that show one pixel at its true proportions. */
  x: number;
  /** Screen pixels down. */
  y: number;
}

/** A sprite the file lists and that can be decoded. */
export interface ReadableSprite {
  index: number;
  /** The name as RISC OS shows it (bytes 0x80-0xFF in RISC OS Latin-1). */
  name: string;
  /** The name made safe for a file, as `riscos-sprite convert --all` names its outputs. */
  fileName: string;
  width: number;
  height: number;
  bpp: number;
  mask: boolean;
  pixelShape: PixelShape;
  error?: undefined;
}

/** A sprite the file lists but that cannot be decoded, and why. */
export interface RefusedSprite {
  index: number;
  name: string;
  /** The name made safe for a file, as `riscos-sprite convert --all` names its outputs. */
  fileName: string;
  error: { code: SpriteErrorCode; message: string };
}

/** One sprite of a file; test `error` to tell which. */
export type SpriteInfo = ReadableSprite | RefusedSprite;

export interface DecodedSprite<Buffer extends ArrayBufferLike = ArrayBuffer> {
  width: number;
  height: number;
  /** The sprite's mode word as it stands: an old screen mode (0-28), or a new-format word. */
  mode: number;
  /** Bits a pixel: 1, 2, 4, 8, 16 or 32. */
  bpp: number;
  /**
   * With `{ indices: true }`, for a sprite of up to 8 bits a pixel: each
   * pixel's colour number, width x height, row by row (a pixel that does
   * not show keeps the number the file gives it); null for a deeper one.
   */
  indices?: Uint8Array<ArrayBuffer> | null;
  /**
   * With `{ indices: true }`: the colour each number shows, red, green and
   * blue, 2 ** bpp of them (the file's own palette or its mode's); null
   * for a sprite of more than 8 bits a pixel.
   */
  palette?: Uint8Array<ArrayBuffer> | null;
  /**
   * width x height x 4 bytes: red, green, blue, alpha, not premultiplied,
   * over a buffer of its own: `new ImageData(rgba, width, height)` and
   * `postMessage(rgba.buffer, [rgba.buffer])` take it as it is. Decoded
   * `into` a buffer of the caller's, the first bytes of that one.
   */
  rgba: Uint8ClampedArray<Buffer>;
  pixelShape: PixelShape & {
    /** Dots per inch across and down, 0 where unknown. */
    xDpi: number;
    yDpi: number;
    /** Pixels a metre, as PNG's pHYs records them; 0 for square pixels. */
    xPerMetre: number;
    yPerMetre: number;
  };
}

/**
 * Where decode() writes the pixels instead of a buffer of their own: at
 * least width x height x 4 bytes (too few is a RangeError), written once
 * the sprite has been read. Reusing one buffer saves making and touching a
 * new one for each sprite.
 */
export interface DecodeInto<Buffer extends ArrayBufferLike> {
  into: Uint8ClampedArray<Buffer> | Uint8Array<Buffer>;
  /** The colour numbers and palette too; see DecodedSprite. */
  indices?: boolean;
}

/** What decode() may give besides the RGBA. */
export interface DecodeOptions {
  into?: null;
  /** The colour numbers and palette too; see DecodedSprite. */
  indices?: boolean;
}

/**
 * A sprite file's bytes, never kept or changed: read where they lie during
 * a one-call form, copied by open().
 */
export type SpriteBytes = ArrayBufferView | ArrayBuffer | SharedArrayBuffer | Blob;

/**
 * A sprite file opened once and walked once, for any number of decodings;
 * `close()` (or `using`, where the runtime has Symbol.dispose) lets go of
 * it. A closed file throws TypeError.
 */
export interface SpriteFile {
  /**
   * Every sprite the file lists, in order, listed at the first ask; `[]`
   * for a file of no sprites. Throws SpriteError when the bytes are no
   * sprite file at all.
   */
  readonly sprites: SpriteInfo[];
  /** Sprite `index` (0 by default) as RGBA; see decode(). */
  decode(index?: number, options?: DecodeOptions): DecodedSprite;
  decode<Buffer extends ArrayBufferLike>(index: number, options: DecodeInto<Buffer>): DecodedSprite<Buffer>;
  /** Sprite `index` as an RGBA PNG image; see toPNG(). */
  toPNG(index?: number): Promise<Uint8Array<ArrayBuffer>>;
  /** Gives the file's memory back; also its [Symbol.dispose]. */
  close(): void;
  /**
   * close(), for `using file = await open(bytes)`: defined where the
   * runtime has Symbol.dispose (Node 20 and later, current browsers).
   */
  [Symbol.dispose](): void;
}

/**
 * Opens a sprite file: its bytes, copied so that later changes to them do
 * not reach it, or a Blob or File (read whole, not copied again).
 */
export function open(source: SpriteBytes): Promise<SpriteFile>;

/**
 * Every sprite the file lists, in order; `[]` for a file of no sprites.
 * Throws SpriteError when the bytes are no sprite file at all.
 */
export function identify(bytes: SpriteBytes): Promise<SpriteInfo[]>;
/**
 * Sprite `index` (0 by default) as RGBA. Throws SpriteError when it cannot
 * be read, RangeError when the file has no sprite at `index`.
 */
export function decode(bytes: SpriteBytes, index?: number, options?: DecodeOptions): Promise<DecodedSprite>;
export function decode<Buffer extends ArrayBufferLike>(
  bytes: SpriteBytes,
  index: number,
  options: DecodeInto<Buffer>,
): Promise<DecodedSprite<Buffer>>;
/**
 * Sprite `index` as an RGBA PNG image, with pHYs for pixels not square: the
 * bytes `riscos-sprite convert --space rgba32` writes.
 */
export function toPNG(bytes: SpriteBytes, index?: number): Promise<Uint8Array<ArrayBuffer>>;
/**
 * The sprites `indices` of one file, each as decode() gives it or the
 * SpriteError or RangeError it would throw, the file opened and walked once for all.
 */
export function decodeEach(
  bytes: SpriteBytes,
  indices: Iterable<number>,
): Promise<Array<DecodedSprite | SpriteError | RangeError>>;
/**
 * A decoded sprite as an RGBA PNG image, with pHYs for pixels not square,
 * by the writer toPNG uses. Throws TypeError when `rgba` is not
 * width x height x 4 bytes.
 */
export function encodePNG(image: DecodedSprite<ArrayBufferLike>): Promise<Uint8Array<ArrayBuffer>>;

/** A picture to make a sprite of. */
export interface SpritePicture {
  /**
   * At most 12 printable characters without spaces, of RISC OS Latin-1 (as
   * identify() gives names: "£a…" is three); ASCII letters kept in lower
   * case.
   */
  name: string;
  /** Whole numbers from 1. */
  width: number;
  height: number;
  /** width x height x 4 bytes: red, green, blue, alpha, not premultiplied. */
  rgba: Uint8Array | ArrayBuffer | ArrayBufferView;
}

export interface EncodeOptions {
  /** Bits a pixel; by default the fewest that hold the picture exactly. */
  depth?: 1 | 2 | 4 | 8 | 16 | 32;
  /** An old screen mode (12, 20, 28, ...), for RISC OS 3.1. */
  mode?: number;
  /** The new format's dots per inch: 90, or "90x45". */
  dpi?: number | string;
  /**
   * 'default': RISC OS's default colours of the depth, not written in the
   * file, each pixel the nearest of them. Or colours of the caller's,
   * written in the file (as `riscos-sprite create --palette FILE`): red,
   * green, blue bytes for each (as decode() gives a palette), or an array of
   * [red, green, blue]; 1 to 2 ** depth of them.
   */
  palette?: 'default' | Uint8Array | Uint8ClampedArray | Array<[number, number, number]>;
  /** Floyd-Steinberg dithering to the default or given palette. */
  dither?: boolean;
  /** An 8-bit alpha mask (RISC OS 5) instead of a one-bit one. */
  alpha?: boolean;
  /**
   * 'keep-shape' (the default): the picture's pixels are square and it
   * keeps its shape in the sprite's, its rows dropped or repeated (34 x 17
   * is 34 x 9 in mode 12). 'as-is': each pixel one of the sprite's, for a
   * picture drawn in them; mode and dpi only say their shape.
   */
  pixels?: 'as-is' | 'keep-shape';
}

/**
 * The pictures as the bytes of a sprite file. Throws TypeError for an
 * argument of the wrong type (an option not listed in EncodeOptions, a
 * width that is not a number), RangeError for a value no sprite takes (a
 * width of 2.5, a depth of 3, mode 12 with dpi, a name of 13 characters,
 * two of one name), each naming it; SpriteError when a picture cannot be
 * made as asked (more colours than the depth holds).
 */
export function encode(sprites: Iterable<SpritePicture>, options?: EncodeOptions): Promise<Uint8Array<ArrayBuffer>>;

/**
 * The sprite file `bytes` with sprites added, as `riscos-sprite add` adds
 * them: pictures made sprites as encode() makes them, in the form
 * `options` asks for, or every sprite of another sprite file's bytes,
 * copied as it stands. Each takes the place of the file's sprite of its
 * name (whatever its case) or follows the others; every other sprite is
 * kept byte for byte. Refused as encode() refuses, and with SpriteError
 * for a file that cannot be rewritten without losing part of it.
 */
export function add(
  bytes: SpriteBytes,
  additions: Iterable<SpritePicture> | SpriteBytes,
  options?: EncodeOptions,
): Promise<Uint8Array<ArrayBuffer>>;

/**
 * The sprite file `bytes` without the sprites named (whatever their case),
 * every other sprite kept byte for byte; a name the file has no sprite of
 * is a RangeError, and nothing is removed.
 */
export function remove(bytes: SpriteBytes, names: string | Iterable<string>): Promise<Uint8Array<ArrayBuffer>>;

/**
 * The sprite file `bytes` with sprite `from` (whatever its case) named
 * `to`, every other byte kept; a RangeError where the file holds no
 * sprite `from`, or another sprite named `to`, or `to` is no sprite name.
 */
export function rename(bytes: SpriteBytes, from: string, to: string): Promise<Uint8Array<ArrayBuffer>>;

/**
 * Where the module's WebAssembly comes from, instead of the copy inside
 * the package: the URL where the caller serves the package's
 * `riscos-sprite/mirvane.wasm` (fetched, and compiled as it streams where
 * it is served as application/wasm), a Response or a promise of one, a
 * WebAssembly.Module already compiled, or its bytes. Call it before the
 * first call that reads or makes a file; modules made after it take it.
 * Resolves once the code is compiled; a SpriteError ('unreadable') where
 * it cannot be fetched.
 */
export function init(
  source?: string | URL | Response | PromiseLike<Response> | WebAssembly.Module | BufferSource,
): Promise<void>;
