// SPDX-License-Identifier: MIT
// The page: sprite files chosen or dropped, every sprite a tile, the chosen
// one large at whole zooms (or fractions, where it is larger than the view)
// and its pixels' true shape, PNG downloads; and images made into a sprite
// file. All of it runs here; nothing leaves the machine.
import { SpriteError, add, encode, encodePNG } from 'riscos-sprite';
import { zip } from './zip.js';

// Files are read and decoded by a Worker, which imports the package from
// where the import map puts it: a worker has no import map of its own.
const reader_script = new URL('./worker.js', import.meta.url);
const package_script = import.meta.resolve('riscos-sprite');

const tile_side = 96;
const max_zoom = 64;
const checker = 8;
// The large view's canvas is at most 16384 pixels a side and 2^24 in all
// (64 MiB), drawn in well under a second: a sprite whose true shape would
// make it larger is shown smaller.
const max_canvas_side = 16384;
const max_canvas_pixels = 1 << 24;
// Tiles are put in blocks of so many whole rows, each laid out and drawn
// on its own: one block of many thousands of tiles took longer to lay out
// with every tile added to it, and a block drawn draws all its tiles.
const block_rows = 8;
// How long the page spends putting arrived tiles in place before it lets
// itself draw and answer input again: about a frame. Half that took twice
// as long to show 70,000 tiny sprites and answered no sooner.
const tiles_ms = 16;
// A tile's width in the sheet, with the gap beside it (style.css).
const tile_pitch = 144;

const sheets = document.getElementById('sheets');
const status = document.getElementById('status');
const large = document.getElementById('large');
const canvas = document.getElementById('canvas');
const pixel = document.getElementById('pixel');
const zoomLabel = document.getElementById('zoom');
const downloadAll = document.getElementById('download-all');
const progress = document.getElementById('progress');

// Every file opened: its name and sprites.
const files = [];
let chosen = null; // { file, sprite, image, tile, source }
let zoom = 1;

function checkerboard(context, width, height) {
  const tile = document.createElement('canvas');
  tile.width = tile.height = 2 * checker;
  const t = tile.getContext('2d');
  t.fillStyle = '#cccccc';
  t.fillRect(0, 0, 2 * checker, 2 * checker);
  t.fillStyle = '#999999';
  t.fillRect(checker, 0, checker, checker);
  t.fillRect(0, checker, checker, checker);
  context.fillStyle = context.createPattern(tile, 'repeat');
  context.fillRect(0, 0, width, height);
}

// The sprite's pixels in a canvas of their own, one canvas pixel each.
function sourceOf(image) {
  const source = document.createElement('canvas');
  source.width = image.width;
  source.height = image.height;
  source
    .getContext('2d')
    .putImageData(
      new ImageData(
        new Uint8ClampedArray(image.rgba.buffer, image.rgba.byteOffset, image.rgba.length),
        image.width,
        image.height,
      ),
      0,
      0,
    );
  return source;
}

// `source` drawn into `target` at `width` x `height` canvas pixels: each
// pixel a sharp block when enlarged, averaged when made smaller.
function draw(target, source, width, height, over) {
  target.width = Math.max(1, Math.round(width));
  target.height = Math.max(1, Math.round(height));
  const context = target.getContext('2d');
  if (over) checkerboard(context, target.width, target.height);
  context.imageSmoothingEnabled = width < source.width || height < source.height;
  context.drawImage(source, 0, 0, target.width, target.height);
}

// The sprite's size at its true shape, in screen pixels at zoom 1.
function trueSize(image) {
  return { w: image.width * image.pixelShape.x, h: image.height * image.pixelShape.y };
}

// Zooms are whole numbers up to max_zoom, and below 1 the fractions 1/2,
// 1/3, ...; one is allowed when the canvas it makes stays in bounds.
function allowed(image, z) {
  const { w, h } = trueSize(image);
  const width = Math.max(1, Math.round(w * z));
  const height = Math.max(1, Math.round(h * z));
  return z <= max_zoom && width <= max_canvas_side && height <= max_canvas_side && width * height <= max_canvas_pixels;
}

function zoomText(z) {
  return z >= 1 ? `${z}×` : `1/${Math.round(1 / z)}×`;
}

function zoomedIn(z) {
  if (z >= 1) return z + 1;
  const n = Math.round(1 / z) - 1;
  return n <= 1 ? 1 : 1 / n;
}

function zoomedOut(z) {
  if (z > 1) return z - 1;
  return 1 / (Math.round(1 / z) + 1);
}

function showLarge() {
  if (!chosen) return;
  large.hidden = false;
  document.getElementById('large-name').textContent =
    `${chosen.file.name} [${chosen.sprite.index}] ${chosen.sprite.name}`;
  zoomLabel.textContent = zoomText(zoom);
  chosen.source ??= sourceOf(chosen.image);
  const { w, h } = trueSize(chosen.image);
  draw(canvas, chosen.source, w * zoom, h * zoom, true);
}

// The largest zoom at which the whole sprite shows in the view, by width
// and by height, and its canvas stays in bounds.
function fit() {
  if (!chosen) return;
  large.hidden = false;
  const view = canvas.parentElement;
  const roomWidth = view.clientWidth || 400;
  const roomHeight = Number.parseFloat(getComputedStyle(view).maxHeight) || window.innerHeight * 0.75 || 400;
  const { w, h } = trueSize(chosen.image);
  let z =
    w <= roomWidth && h <= roomHeight
      ? Math.max(1, Math.min(max_zoom, Math.floor(roomWidth / w), Math.floor(roomHeight / h)))
      : 1 / Math.ceil(Math.max(w / roomWidth, h / roomHeight));
  while (!allowed(chosen.image, z)) z = zoomedOut(z);
  zoom = z;
  showLarge();
}

function choose(entry) {
  if (chosen) {
    chosen.tile.classList.remove('chosen');
    chosen.source = null; // only the chosen sprite keeps a canvas of its own
  }
  chosen = entry;
  entry.tile.classList.add('chosen');
  fit();
}

// The name for a file: letters, digits, '_', '-', '!' and '.' kept, any
// other character '_'; an empty name or one starting with '.' gets a
// leading '_', so that no name is a folder's or climbs out of one.
function safeName(name) {
  const kept = name.replace(/[^A-Za-z0-9_\-!.]/g, '_');
  return kept === '' || kept.startsWith('.') ? `_${kept}` : kept;
}

// BASE-INDEX-NAME.png, BASE the file's own name (what follows its last
// '/' or '\') without ,ff9 or .spr.
function outputName(file, sprite) {
  const base = file.name
    .split(/[/\\]/)
    .pop()
    .replace(/(,ff9|\.spr)$/i, '');
  // The sprite's part made safe from the name's bytes, as convert --all
  // makes it; the index as wide as the file's largest, so that the names sort.
  const index = String(sprite.index).padStart(String(file.sprites.length - 1).length, '0');
  return `${safeName(base)}-${index}-${sprite.fileName}.png`;
}

function save(name, bytes, type) {
  const link = document.createElement('a');
  link.href = URL.createObjectURL(bytes instanceof Blob ? bytes : new Blob([bytes], { type }));
  link.download = name;
  document.body.append(link);
  link.click();
  link.remove();
  setTimeout(() => URL.revokeObjectURL(link.href), 60000);
}

// Work done between two chances for the page to draw and answer input:
// short enough to feel live, long enough that drawing a page of many
// thousands of tiles, each time, does not take most of the time.
const slice_ms = 50;

// Resolves at once while the current slice of work lasts, else after
// letting the page draw and answer input.
function pacer() {
  let since = performance.now();
  return async () => {
    if (performance.now() - since < slice_ms) return;
    await new Promise((resolve) => setTimeout(resolve, 0));
    since = performance.now();
  };
}

// Tiles are drawn a block at a time as they come into view (and a
// screen's height before): a file of many thousands of sprites makes no
// pixels it does not show. Tiles that arrive in a block in view are drawn
// at once; those of a block out of view wait for it.
const unseen = new Map(); // block of tiles -> [tile canvas, image]
const inView = new Set();
const blockWatch = new IntersectionObserver(
  (seen) => {
    for (const { target, isIntersecting } of seen) {
      if (!unseen.has(target)) continue; // of a file taken off the page
      if (!isIntersecting) {
        inView.delete(target);
        continue;
      }
      inView.add(target);
      for (const [body, image] of unseen.get(target)) drawTile(body, image);
      unseen.set(target, []);
    }
  },
  { rootMargin: '100% 0px' },
);

function watch(block) {
  unseen.set(block, []);
  blockWatch.observe(block);
}

function forget(block) {
  blockWatch.unobserve(block);
  unseen.delete(block);
  inView.delete(block);
}

function toDraw(block, body, image) {
  if (inView.has(block)) drawTile(body, image);
  else unseen.get(block).push([body, image]);
}

// The one canvas a tile's pixels pass through on their way to it.
const scratch = document.createElement('canvas');

function tileSize(image) {
  const { w, h } = trueSize(image);
  // Whole enlargements, or as much smaller as the tile needs.
  const fits = Math.min(tile_side / w, tile_side / h);
  const scale = fits >= 1 ? Math.floor(fits) : fits;
  return { width: Math.max(1, Math.round(w * scale)), height: Math.max(1, Math.round(h * scale)) };
}

function drawTile(target, image) {
  scratch.width = image.width;
  scratch.height = image.height;
  const pixels = new Uint8ClampedArray(image.rgba.buffer, image.rgba.byteOffset, image.rgba.length);
  scratch.getContext('2d').putImageData(new ImageData(pixels, image.width, image.height), 0, 0);
  const { width, height } = tileSize(image);
  draw(target, scratch, width, height, false);
  // A large sprite's pixels are not kept here.
  if (image.width * image.height > 1 << 20) scratch.width = scratch.height = 1;
}

function makeTile(file, sprite, image, block) {
  const tile = document.createElement('div');
  tile.className = 'tile';
  tile.dataset.index = String(sprite.index);
  tile.tabIndex = 0;
  let body;
  if (image) {
    body = document.createElement('canvas');
    const { width, height } = tileSize(image);
    body.width = width;
    body.height = height;
    toDraw(block, body, image);
  } else {
    body = document.createElement('div');
    body.className = 'refused';
    body.textContent = sprite.error.message;
  }
  const label = document.createElement('div');
  label.className = 'name';
  label.textContent = sprite.name;
  const size = document.createElement('div');
  size.textContent = image ? `${image.width} × ${image.height}, ${sprite.bpp} bpp` : 'refused';
  tile.append(body, label, size);
  if (image) {
    const entry = { file, sprite, image, tile, source: null };
    file.entries.push(entry);
    tile.addEventListener('click', () => choose(entry));
    tile.addEventListener('keydown', (e) => e.key === 'Enter' && choose(entry));
  }
  return tile;
}

// "1 sprite", "3 sprites".
function counted(n, thing) {
  return `${n} ${thing}${n === 1 ? '' : 's'}`;
}

function megabytes(bytes) {
  return `${(bytes / 1e6).toFixed(bytes < 1e7 ? 1 : 0)} MB`;
}

function showProgress(text, done, total) {
  status.textContent = text;
  progress.hidden = false;
  progress.value = total > 0 ? done / total : 0;
}

// The reader: one Worker for file after file, made anew after one is
// stopped; made before it is needed, so that the page has loaded all it
// needs before any file is opened.
function newReader() {
  const worker = new Worker(reader_script, { type: 'module' });
  worker.postMessage({ module: package_script });
  return worker;
}

let reader = newReader();
let jobs = 0;
// The file being read: { stop() }.
let current = null;

// Reads the sprite file `blob` in the reader and shows its sprites as
// they come; resolves when all are shown, or when it is stopped (the
// reader ended, nothing of the file left on the page).
function addFile(name, blob) {
  const section = document.createElement('div');
  section.className = 'sheet';
  const title = document.createElement('h2');
  title.textContent = name;
  section.append(title);
  sheets.append(section);
  const problem = (text) => {
    const p = document.createElement('p');
    p.className = 'problem';
    p.textContent = text;
    section.append(p);
  };
  reader ??= newReader();
  const worker = reader;
  const id = ++jobs;
  // Rows as wide as the sheet is now.
  const columns = Math.max(1, Math.floor((section.clientWidth + 8) / tile_pitch));
  const most = columns * block_rows;
  const blocks = [];
  const arrived = [];
  let file = null;
  let shown = 0;
  let all = false; // every sprite has arrived
  let placing = false;
  return new Promise((resolve) => {
    const finish = () => {
      worker.removeEventListener('message', heard);
      worker.removeEventListener('error', broke);
      if (current?.id === id) current = null;
      progress.hidden = true;
      downloadAll.disabled = files.length === 0;
      resolve();
    };
    // Arrived tiles put in place for tiles_ms at a time, the page drawing
    // and answering input between.
    const place = () => {
      placing = false;
      if (current?.id !== id) return;
      const start = performance.now();
      while (arrived.length > 0 && performance.now() - start < tiles_ms) {
        const { index, image, error } = arrived.shift();
        const sprite = file.sprites[index];
        if (error) sprite.error = error;
        let block = blocks.at(-1);
        if (!block || block.childElementCount >= most) {
          block = document.createElement('div');
          block.className = 'tiles';
          section.append(block);
          blocks.push(block);
          watch(block);
        }
        block.append(makeTile(file, sprite, error ? null : image, block));
        shown++;
      }
      showProgress(
        `Decoding ${name}: ${shown} of ${counted(file.sprites.length, 'sprite')}…`,
        shown,
        file.sprites.length,
      );
      if (arrived.length > 0) {
        placing = true;
        setTimeout(place, 0);
      } else if (all) {
        finish();
      }
    };
    const toPlace = () => {
      if (placing) return;
      placing = true;
      setTimeout(place, 0);
    };
    const heard = ({ data }) => {
      if (data.job !== id || current?.id !== id) return;
      if (data.kind === 'reading') {
        showProgress(`Reading ${name}: ${megabytes(data.done)} of ${megabytes(data.total)}…`, data.done, data.total);
      } else if (data.kind === 'listed') {
        file = { name, sprites: data.sprites, entries: [] };
        files.push(file);
        showProgress(`Decoding ${name}…`, 0, data.sprites.length);
      } else if (data.kind === 'decoded') {
        arrived.push(...data.items);
        toPlace();
      } else if (data.kind === 'done') {
        all = true;
        toPlace();
      } else if (data.kind === 'refused') {
        problem(`${name}: not a sprite file (${data.error.message})`);
        finish();
      } else if (data.kind === 'failed') {
        problem(`${name}: not read (${data.message})`);
        finish();
      }
    };
    // The reader itself could not start or was lost.
    const broke = (event) => {
      event.preventDefault();
      problem(`${name}: not read (${event.message || 'the reader stopped'})`);
      worker.terminate();
      if (reader === worker) reader = null;
      finish();
    };
    worker.addEventListener('message', heard);
    worker.addEventListener('error', broke);
    current = {
      id,
      stop() {
        worker.terminate();
        if (reader === worker) reader = newReader();
        for (const block of blocks) forget(block);
        section.remove();
        if (file) files.splice(files.indexOf(file), 1);
        if (chosen?.file === file && file) {
          chosen = null;
          large.hidden = true;
        }
        finish();
      },
    };
    worker.postMessage({ job: id, file: blob });
  });
}

const imageTypes = /^image\/(png|jpeg|webp)$/;
const imageNames = /\.(png|jpe?g|webp)$/i;

function isImage(file) {
  return imageTypes.test(file.type) || imageNames.test(file.name);
}

// A sprite's name from an image's file name, as RISC OS names a sprite
// after its file: without the suffix, lower case, what it cannot hold as
// '_', at most 12 characters.
function spriteName(fileName) {
  const stem = fileName.replace(imageNames, '');
  const name = [...stem]
    .map((c) => (c > ' ' && c < '\x7f' ? c.toLowerCase() : '_'))
    .join('')
    .slice(0, 12);
  return name || 'sprite';
}

// The pictures as one sprite file in `form`. In a screen mode, a picture
// of more colours than the mode holds takes the mode's default colours,
// dithered, as encode() makes it with palette 'default' and dither: the
// page has no options for a user to give instead.
async function spriteFileOf(pictures, form) {
  if (form.mode === undefined) return encode(pictures, form);
  const names = new Set();
  for (const { name } of pictures) {
    if (names.has(name)) throw new RangeError(`two images give the sprite name ${name}`);
    names.add(name);
  }
  let file = null;
  for (const picture of pictures) {
    let made;
    try {
      made = await encode([picture], form);
    } catch (error) {
      if (!(error instanceof SpriteError) || error.code !== 'unsupported') throw error;
      made = await encode([picture], { ...form, palette: 'default', dither: true });
    }
    file = file === null ? made : await add(file, made);
  }
  return file;
}

// The images, decoded by the browser, as one sprite file: downloaded as
// Sprites,ff9 and shown here like any file opened.
async function makeSpriteFile(images) {
  status.textContent = 'Making a sprite file…';
  try {
    const pictures = [];
    for (const image of images) {
      const bitmap = await createImageBitmap(image, { premultiplyAlpha: 'none', colorSpaceConversion: 'none' });
      const source = document.createElement('canvas');
      source.width = bitmap.width;
      source.height = bitmap.height;
      const context = source.getContext('2d');
      context.drawImage(bitmap, 0, 0);
      const data = context.getImageData(0, 0, bitmap.width, bitmap.height).data;
      pictures.push({ name: spriteName(image.name), width: bitmap.width, height: bitmap.height, rgba: data });
      bitmap.close();
    }
    const chosen = makeForm.selectedOptions[0];
    const options = JSON.parse(makeForm.value);
    // A picture keeps its shape in pixels that are not square, unless it
    // is said to be drawn in them already.
    if (chosen?.dataset.oblong !== undefined && asIs.checked) options.pixels = 'as-is';
    const bytes = await spriteFileOf(pictures, options);
    save('Sprites,ff9', bytes, 'image/x-riscos-sprite');
    await addFile('Sprites,ff9', new Blob([bytes]));
    status.textContent = `Made Sprites,ff9: ${counted(pictures.length, 'sprite')}`;
  } catch (error) {
    status.textContent = `No sprite file made: ${error.message}`;
  }
  document.body.dataset.made = String(Number(document.body.dataset.made ?? 0) + 1);
}

const makeForm = document.getElementById('make-form');
const asIs = document.getElementById('as-is');

// The choice of pixels is offered only for a screen mode whose pixels are
// not square, where it changes what is made.
function offerPixels() {
  document.getElementById('as-is-choice').hidden = makeForm.selectedOptions[0]?.dataset.oblong === undefined;
}
makeForm.addEventListener('change', offerPixels);
offerPixels();

// Files are read, and images made into sprite files, one after another,
// however they arrive.
let reading = Promise.resolve();

function inTurn(job) {
  reading = reading.then(job);
  return reading;
}

// Sprite files opened or dropped while others are still being read are
// opened instead of them: what is being read is stopped and taken off the
// page, and what waits is not read.
let opening = 0;

function openFiles(list) {
  const images = list.filter(isImage);
  const others = list.filter((f) => !isImage(f));
  if (others.length > 0) {
    opening++;
    current?.stop();
  }
  const mine = opening;
  return inTurn(async () => {
    if (images.length > 0) await makeSpriteFile(images);
    if (others.length === 0 || mine !== opening) return;
    status.textContent = 'Reading…';
    for (const f of others) {
      if (mine !== opening) return;
      await addFile(f.name, f);
    }
    if (mine !== opening) return;
    status.textContent = counted(
      files.reduce((n, f) => n + f.sprites.length, 0),
      'sprite',
    );
    document.body.dataset.ready = String(files.length);
  });
}

// Each input is emptied once its files are taken, so that choosing the
// same files again (after changing the form, say) is a change too.
document.getElementById('files').addEventListener('change', (e) => {
  const chosen = [...e.target.files];
  e.target.value = '';
  openFiles(chosen);
});
document.getElementById('images').addEventListener('change', (e) => {
  const images = [...e.target.files];
  e.target.value = '';
  inTurn(() => makeSpriteFile(images));
});
const main = document.querySelector('main');
main.addEventListener('dragover', (e) => {
  e.preventDefault();
  main.classList.add('dropping');
});
main.addEventListener('dragleave', () => main.classList.remove('dropping'));
main.addEventListener('drop', (e) => {
  e.preventDefault();
  main.classList.remove('dropping');
  openFiles([...e.dataTransfer.files]);
});
document.getElementById('zoom-in').addEventListener('click', () => {
  if (!chosen || !allowed(chosen.image, zoomedIn(zoom))) return;
  zoom = zoomedIn(zoom);
  showLarge();
});
document.getElementById('zoom-out').addEventListener('click', () => {
  if (!chosen) return;
  const { w, h } = trueSize(chosen.image);
  if (Math.max(w, h) * zoomedOut(zoom) < 1) return;
  zoom = zoomedOut(zoom);
  showLarge();
});
document.getElementById('fit').addEventListener('click', fit);
document.getElementById('download-one').addEventListener('click', async () => {
  if (chosen) save(outputName(chosen.file, chosen.sprite), await encodePNG(chosen.image), 'image/png');
});
downloadAll.addEventListener('click', async () => {
  downloadAll.disabled = true;
  try {
    const all = files.flatMap((f) => f.entries);
    const entries = [];
    const pace = pacer();
    for (const [k, entry] of all.entries()) {
      entries.push({ name: outputName(entry.file, entry.sprite), bytes: await encodePNG(entry.image) });
      status.textContent = `Making PNG images: ${k + 1} of ${all.length}…`;
      await pace();
    }
    status.textContent = `Zipping ${counted(entries.length, 'image')}…`;
    save('sprites.zip', await zip(entries), 'application/zip');
    status.textContent = `${counted(entries.length, 'image')} in sprites.zip`;
  } catch (error) {
    status.textContent = `Download all failed: ${error.message}`;
  } finally {
    downloadAll.disabled = files.length === 0;
  }
});
canvas.addEventListener('mousemove', (e) => {
  if (!chosen) return;
  const x = Math.floor((e.offsetX * chosen.image.width) / canvas.clientWidth);
  const y = Math.floor((e.offsetY * chosen.image.height) / canvas.clientHeight);
  if (x < 0 || y < 0 || x >= chosen.image.width || y >= chosen.image.height) return;
  const at = (y * chosen.image.width + x) * 4;
  const [r, g, b, a] = chosen.image.rgba.subarray(at, at + 4);
  const hex = [r, g, b].map((v) => v.toString(16).padStart(2, '0')).join('');
  pixel.textContent = `${x}, ${y}: #${hex}, alpha ${a}`;
});
