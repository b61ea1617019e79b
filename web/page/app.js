// SPDX-License-Identifier: MIT
// The page: sprite files chosen or dropped, every sprite a tile, the chosen
// one large at whole zooms and its pixels' true shape, PNG downloads; and
// images made into a sprite file. All of it runs here; nothing leaves the
// machine.
import { decode, encode, identify, toPNG } from './riscos-sprite/index.js';

const tile_side = 96;
const max_zoom = 64;
const checker = 8;

const sheets = document.getElementById('sheets');
const status = document.getElementById('status');
const large = document.getElementById('large');
const canvas = document.getElementById('canvas');
const pixel = document.getElementById('pixel');
const zoomText = document.getElementById('zoom');
const downloadAll = document.getElementById('download-all');

// Every file opened: its name, bytes and sprites.
const files = [];
let chosen = null; // { file, sprite, image, tile }
let zoom = 1;

function checkerboard(context, width, height) {
  for (let y = 0; y < height; y += checker)
    for (let x = 0; x < width; x += checker) {
      context.fillStyle = (x / checker + y / checker) % 2 ? '#999999' : '#cccccc';
      context.fillRect(x, y, checker, checker);
    }
}

// `image` drawn with each pixel a block of scale x shape screen pixels.
function draw(target, image, scale, over) {
  const w = image.width * image.pixelShape.x * scale;
  const h = image.height * image.pixelShape.y * scale;
  target.width = Math.max(1, w);
  target.height = Math.max(1, h);
  const context = target.getContext('2d');
  if (over) checkerboard(context, w, h);
  const source = document.createElement('canvas');
  source.width = image.width;
  source.height = image.height;
  source.getContext('2d').putImageData(new ImageData(new Uint8ClampedArray(image.rgba), image.width, image.height), 0, 0);
  context.imageSmoothingEnabled = false;
  context.drawImage(source, 0, 0, w, h);
}

function showLarge() {
  if (!chosen) return;
  large.hidden = false;
  document.getElementById('large-name').textContent = `${chosen.file.name} [${chosen.sprite.index}] ${chosen.sprite.name}`;
  zoomText.textContent = `${zoom}×`;
  draw(canvas, chosen.image, zoom, true);
}

function fit() {
  if (!chosen) return;
  const view = canvas.parentElement;
  const across = Math.floor((view.clientWidth || 400) / (chosen.image.width * chosen.image.pixelShape.x));
  const down = Math.floor((view.clientHeight || 400) / (chosen.image.height * chosen.image.pixelShape.y));
  zoom = Math.max(1, Math.min(max_zoom, across, down || across));
  showLarge();
}

function choose(entry) {
  if (chosen) chosen.tile.classList.remove('chosen');
  chosen = entry;
  entry.tile.classList.add('chosen');
  fit();
}

function outputName(file, sprite) {
  const base = file.name.replace(/(,ff9|\.spr)$/i, '') || '_';
  // Made safe from the name's bytes, as convert --all makes it.
  const name = sprite.fileName;
  // The index as wide as the file's largest, so that the names sort.
  const index = String(sprite.index).padStart(String(file.sprites.length - 1).length, '0');
  return `${base}-${index}-${name}.png`;
}

function save(name, bytes, type) {
  const link = document.createElement('a');
  link.href = URL.createObjectURL(new Blob([bytes], { type }));
  link.download = name;
  document.body.append(link);
  link.click();
  link.remove();
  setTimeout(() => URL.revokeObjectURL(link.href), 60000);
}

async function addFile(name, bytes) {
  const section = document.createElement('div');
  section.className = 'sheet';
  const title = document.createElement('h2');
  title.textContent = name;
  section.append(title);
  sheets.append(section);
  let sprites;
  try {
    sprites = await identify(bytes);
  } catch (error) {
    const problem = document.createElement('p');
    problem.className = 'problem';
    problem.textContent = `${name}: not a sprite file (${error.message})`;
    section.append(problem);
    return;
  }
  const file = { name, bytes, sprites };
  files.push(file);
  const tiles = document.createElement('div');
  tiles.className = 'tiles';
  section.append(tiles);
  for (const sprite of sprites) {
    const tile = document.createElement('div');
    tile.className = 'tile';
    tile.dataset.index = String(sprite.index);
    tile.tabIndex = 0;
    let body;
    let image = null;
    if (!sprite.error) {
      try {
        image = await decode(bytes, sprite.index);
      } catch (error) {
        sprite.error = { code: error.code, message: error.message };
      }
    }
    if (image) {
      body = document.createElement('canvas');
      const w = image.width * image.pixelShape.x;
      const h = image.height * image.pixelShape.y;
      const scale = Math.floor(Math.min(tile_side / w, tile_side / h));
      draw(body, image, Math.max(1, scale), false);
      if (scale < 1) {
        const shrink = Math.min(tile_side / w, tile_side / h);
        body.style.width = `${Math.round(w * shrink)}px`;
        body.style.height = `${Math.round(h * shrink)}px`;
        body.style.imageRendering = 'auto';
      }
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
    tiles.append(tile);
    if (image) {
      const entry = { file, sprite, image, tile };
      tile.addEventListener('click', () => choose(entry));
      tile.addEventListener('keydown', (e) => e.key === 'Enter' && choose(entry));
    }
  }
  downloadAll.disabled = files.length === 0;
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
  const name = [...stem].map((c) => (c > ' ' && c < '\x7f' ? c.toLowerCase() : '_')).join('').slice(0, 12);
  return name || 'sprite';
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
    const options = JSON.parse(document.getElementById('make-form').value);
    const bytes = await encode(pictures, options);
    save('Sprites,ff9', bytes, 'application/x-riscos-sprite');
    await addFile('Sprites,ff9', bytes);
    status.textContent = `Made Sprites,ff9: ${pictures.length} sprites`;
  } catch (error) {
    status.textContent = `No sprite file made: ${error.message}`;
  }
  document.body.dataset.made = String(Number(document.body.dataset.made ?? 0) + 1);
}

async function openFiles(list) {
  const images = list.filter(isImage);
  const others = list.filter((f) => !isImage(f));
  if (images.length > 0) await makeSpriteFile(images);
  if (others.length === 0) return;
  status.textContent = 'Reading…';
  for (const f of others) await addFile(f.name, new Uint8Array(await f.arrayBuffer()));
  status.textContent = `${files.reduce((n, f) => n + f.sprites.length, 0)} sprites`;
  document.body.dataset.ready = String(files.length);
}

// A zip of stored (uncompressed) entries: PNG images are compressed already.
function zip(entries) {
  const table = new Uint32Array(256).map((_, n) => {
    let c = n;
    for (let k = 0; k < 8; k++) c = c & 1 ? 0xedb88320 ^ (c >>> 1) : c >>> 1;
    return c >>> 0;
  });
  const crc = (bytes) => {
    let c = 0xffffffff;
    for (const b of bytes) c = table[(c ^ b) & 0xff] ^ (c >>> 8);
    return (c ^ 0xffffffff) >>> 0;
  };
  const parts = [];
  const central = [];
  let offset = 0;
  for (const { name, bytes } of entries) {
    const encoded = new TextEncoder().encode(name);
    const sum = crc(bytes);
    const local = new DataView(new ArrayBuffer(30));
    local.setUint32(0, 0x04034b50, true);
    local.setUint16(4, 20, true);
    local.setUint32(14, sum, true);
    local.setUint32(18, bytes.length, true);
    local.setUint32(22, bytes.length, true);
    local.setUint16(26, encoded.length, true);
    parts.push(new Uint8Array(local.buffer), encoded, bytes);
    const entry = new DataView(new ArrayBuffer(46));
    entry.setUint32(0, 0x02014b50, true);
    entry.setUint16(4, 20, true);
    entry.setUint16(6, 20, true);
    entry.setUint32(16, sum, true);
    entry.setUint32(20, bytes.length, true);
    entry.setUint32(24, bytes.length, true);
    entry.setUint16(28, encoded.length, true);
    entry.setUint32(42, offset, true);
    central.push(new Uint8Array(entry.buffer), encoded);
    offset += 30 + encoded.length + bytes.length;
  }
  const size = central.reduce((n, p) => n + p.length, 0);
  const end = new DataView(new ArrayBuffer(22));
  end.setUint32(0, 0x06054b50, true);
  end.setUint16(8, entries.length, true);
  end.setUint16(10, entries.length, true);
  end.setUint32(12, size, true);
  end.setUint32(16, offset, true);
  return new Blob([...parts, ...central, new Uint8Array(end.buffer)], { type: 'application/zip' });
}

document.getElementById('files').addEventListener('change', (e) => openFiles([...e.target.files]));
document.getElementById('images').addEventListener('change', (e) => makeSpriteFile([...e.target.files]));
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
  zoom = Math.min(max_zoom, zoom + 1);
  showLarge();
});
document.getElementById('zoom-out').addEventListener('click', () => {
  zoom = Math.max(1, zoom - 1);
  showLarge();
});
document.getElementById('fit').addEventListener('click', fit);
document.getElementById('download-one').addEventListener('click', async () => {
  if (chosen) save(outputName(chosen.file, chosen.sprite), await toPNG(chosen.file.bytes, chosen.sprite.index), 'image/png');
});
downloadAll.addEventListener('click', async () => {
  const entries = [];
  for (const file of files)
    for (const sprite of file.sprites)
      if (!sprite.error) entries.push({ name: outputName(file, sprite), bytes: await toPNG(file.bytes, sprite.index) });
  save('sprites.zip', zip(entries), 'application/zip');
});
canvas.addEventListener('mousemove', (e) => {
  if (!chosen) return;
  const x = Math.floor(e.offsetX / (zoom * chosen.image.pixelShape.x));
  const y = Math.floor(e.offsetY / (zoom * chosen.image.pixelShape.y));
  if (x < 0 || y < 0 || x >= chosen.image.width || y >= chosen.image.height) return;
  const at = (y * chosen.image.width + x) * 4;
  const [r, g, b, a] = chosen.image.rgba.subarray(at, at + 4);
  const hex = [r, g, b].map((v) => v.toString(16).padStart(2, '0')).join('');
  pixel.textContent = `${x}, ${y}: #${hex}, alpha ${a}`;
});
