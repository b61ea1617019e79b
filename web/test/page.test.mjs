// SPDX-License-Identifier: MIT
// The page in headless Chromium, served from 127.0.0.1: a file of many
// sprites opened through the file input and another dropped on it, a tile
// for each sprite, the large view's pixels as the native build decodes
// them, PNG downloads, and no request leaving the page once it has loaded;
// three dropped PNG images made into the sprite file riscos-sprite create
// makes of them; the large view fitted both ways within its bounds; a file
// of 5,000 sprites filling in from the Worker while the page answers clicks,
// and another dropped mid-way replacing it; the zip's names safe and its
// CRCs right.
import assert from 'node:assert/strict';
import { spawnSync } from 'node:child_process';
import { existsSync, mkdtempSync, readFileSync, readdirSync, rmSync, writeFileSync } from 'node:fs';
import { createServer } from 'node:http';
import { tmpdir } from 'node:os';
import { extname, join, normalize } from 'node:path';
import { test } from 'node:test';
import { crc32 } from 'node:zlib';

import { pngOf } from './png.mjs';

const site = process.env.MIRVANE_SITE;
const native = process.env.MIRVANE_NATIVE;
const chromium = process.env.MIRVANE_CHROMIUM ?? '/usr/bin/chromium';

let puppeteer = null;
try {
  puppeteer = (await import('puppeteer-core')).default;
} catch {
  puppeteer = null;
}
const skip =
  !site || !native || !existsSync(chromium) || !puppeteer
    ? 'needs the site, the native build, Chromium and puppeteer-core'
    : false;

// A file of `count` sprites, 4 bits a pixel, 16 x 6 with a mask, each its
// own pattern; in a mode of square pixels, but for every fifth, in mode 12.
function manySprites(count) {
  const sprites = [];
  for (let k = 0; k < count; k++) {
    const words = 2 * 6;
    const size = 44 + words * 4 * 2;
    const s = new Uint8Array(size);
    const v = new DataView(s.buffer);
    v.setUint32(0, size, true);
    s.set(new TextEncoder().encode(`tile${k}`), 4);
    [1, 5, 0, 31, 44, 44 + words * 4, k % 5 === 0 ? 12 : 27].forEach((x, i) => v.setUint32(16 + i * 4, x, true));
    for (let w = 0; w < words; w++) {
      v.setUint32(44 + w * 4, (Math.imul(w + 1, 2654435761) ^ Math.imul(k + 7, 40503)) >>> 0, true);
      v.setUint32(44 + (words + w) * 4, w % 3 === 0 ? 0x0fffffff : 0xffffffff, true);
    }
    sprites.push(s);
  }
  const body = sprites.reduce((n, s) => n + s.length, 0);
  const file = new Uint8Array(12 + body);
  const v = new DataView(file.buffer);
  [count, 16, 16 + body].forEach((x, i) => v.setUint32(i * 4, x, true));
  let at = 12;
  for (const s of sprites) {
    file.set(s, at);
    at += s.length;
  }
  return file;
}

const types = { '.html': 'text/html', '.js': 'text/javascript', '.mjs': 'text/javascript', '.css': 'text/css' };

// The site at `root`; and what the test puts in `server.files` (path ->
// bytes), as a page fetches a file it is given.
function serve(root) {
  const files = new Map();
  const server = createServer((request, response) => {
    const pathname = new URL(request.url, 'http://x').pathname;
    const given = files.get(pathname);
    if (given) {
      response.writeHead(200, { 'content-type': types[extname(pathname)] ?? 'application/octet-stream' }).end(given);
      return;
    }
    const path = normalize(join(root, decodeURIComponent(new URL(request.url, 'http://x').pathname)));
    const file = path.endsWith('/') ? join(path, 'index.html') : path;
    if (!file.startsWith(root) || !existsSync(file)) {
      response.writeHead(404).end();
      return;
    }
    response.writeHead(200, { 'content-type': types[extname(file)] ?? 'application/octet-stream' });
    response.end(readFileSync(file));
  });
  server.files = files;
  return new Promise((resolve) => server.listen(0, '127.0.0.1', () => resolve(server)));
}

// A page of `browser`, 1200 x 900, whose waits (for a load, a function)
// last up to a minute: each ends as soon as it can, so that only a page
// that is stuck runs out of it, however busy the machine.
async function pageOf(browser) {
  const page = await browser.newPage();
  page.setDefaultTimeout(60000);
  await page.setViewport({ width: 1200, height: 900 });
  return page;
}

// Waits for a download to arrive at `path`: as soon as it is there, and up
// to a minute only so that a busy machine cannot fail the test.
async function downloaded(path) {
  for (let i = 0; i < 600 && !existsSync(path); i++) await new Promise((r) => setTimeout(r, 100));
  return existsSync(path);
}

// The native RGBA of sprite `index` of `file`, from its raw bitmap stream.
function nativeRgba(file, index, dir) {
  spawnSync(join(native, 'riscos-sprite'), [
    'convert',
    '--all',
    '--space',
    'rgba32',
    '--format',
    'bits',
    '-d',
    dir,
    file,
  ]);
  // Named Many-INDEX-NAME, INDEX as wide as the largest.
  const name = readdirSync(dir).find((n) => Number.parseInt(n.slice('Many-'.length), 10) === index);
  const stream = readFileSync(join(dir, name));
  const view = new DataView(stream.buffer, stream.byteOffset, stream.byteLength);
  const width = view.getFloat32(12) + 1;
  const height = view.getFloat32(16) + 1;
  const rowBytes = view.getUint32(20);
  const pixels = [];
  for (let y = 0; y < height; y++)
    for (let x = 0; x < width; x++) {
      const at = 32 + y * rowBytes + x * 4;
      pixels.push(view.getUint32(at, true) === 0x77747700 ? null : [stream[at + 2], stream[at + 1], stream[at]]);
    }
  return { width, height, pixels };
}

test('the page opens sprite files as the native build decodes them', { skip, timeout: 120000 }, async () => {
  const work = mkdtempSync(join(tmpdir(), 'mirvane-page-'));
  const server = await serve(normalize(site));
  const browser = await puppeteer.launch({ executablePath: chromium, headless: true, args: ['--no-sandbox'] });
  try {
    const page = await pageOf(browser);
    // The policy lets WebAssembly compile but no string become code; any
    // refusal of it is kept to be checked at the end.
    await page.evaluateOnNewDocument(() => {
      window.violations = [];
      document.addEventListener('securitypolicyviolation', (e) =>
        window.violations.push(`${e.violatedDirective} ${e.blockedURI}`),
      );
    });
    const url = `http://127.0.0.1:${server.address().port}/`;
    await page.goto(url, { waitUntil: 'networkidle0' });
    // From here on, nothing may leave the page: its own module, and the
    // WebAssembly it carries as a data: URL, are all it needs.
    const requests = [];
    page.on('request', (r) => {
      if (!r.url().startsWith('data:') && !r.url().startsWith('blob:')) requests.push(r.url());
    });

    const many = join(work, 'Many,ff9');
    writeFileSync(many, manySprites(40));
    const input = await page.$('#files');
    await input.uploadFile(many);
    await page.waitForFunction(() => document.body.dataset.ready === '1', { timeout: 60000 });
    assert.equal(await page.$$eval('.sheet:nth-of-type(1) .tile', (t) => t.length), 40);

    // The large view of sprite 3 (square pixels) and sprite 5 (mode 12).
    for (const index of [3, 5]) {
      await page.click(`.sheet:nth-of-type(1) .tile[data-index="${index}"]`);
      const shown = await page.evaluate(() => {
        const c = document.getElementById('canvas');
        const zoom = Number.parseInt(document.getElementById('zoom').textContent, 10);
        return {
          width: c.width,
          height: c.height,
          zoom,
          data: [...c.getContext('2d').getImageData(0, 0, c.width, c.height).data],
        };
      });
      const want = nativeRgba(many, index, mkdtempSync(join(work, 'n-')));
      const tall = index === 5 ? 2 : 1;
      assert.equal(shown.width, want.width * shown.zoom, `sprite ${index} width`);
      assert.equal(shown.height, want.height * shown.zoom * tall, `sprite ${index} height at its true shape`);
      for (let y = 0; y < want.height; y++)
        for (let x = 0; x < want.width; x++) {
          const at = (y * tall * shown.zoom * shown.width + x * shown.zoom) * 4;
          const got = shown.data.slice(at, at + 3);
          const expected = want.pixels[y * want.width + x];
          if (expected) assert.deepEqual(got, expected, `sprite ${index} at ${x},${y}`);
          else assert.ok(got[0] === 0xcc || got[0] === 0x99, `sprite ${index} at ${x},${y}: the checkerboard`);
        }
    }

    // The package by name through the page's import map: a refusal posted
    // across a channel, as a Worker posts one, keeps its code.
    const crossed = await page.evaluate(
      async (bytes) => {
        const { decode, SpriteError } = await import('riscos-sprite');
        const error = await decode(new Uint8Array(bytes).slice(0, 100), 0).catch((e) => e);
        const channel = new MessageChannel();
        const received = new Promise((resolve) => (channel.port2.onmessage = (e) => resolve(e.data)));
        channel.port1.postMessage(error);
        const again = SpriteError.from(await received);
        return [error.code, again instanceof SpriteError && again.code, again.message === error.message];
      },
      [...manySprites(1)],
    );
    assert.deepEqual(crossed, ['truncated', 'truncated', true]);

    // A file dropped on the page, as a file manager drops one.
    const dropped = manySprites(3);
    await page.evaluate(
      (bytes) => {
        const transfer = new DataTransfer();
        transfer.items.add(new File([new Uint8Array(bytes)], 'Dropped,ff9'));
        document
          .querySelector('main')
          .dispatchEvent(new DragEvent('drop', { dataTransfer: transfer, bubbles: true, cancelable: true }));
      },
      [...dropped],
    );
    await page.waitForFunction(() => document.body.dataset.ready === '2', { timeout: 60000 });
    assert.equal(await page.$$eval('.sheet:nth-of-type(2) .tile', (t) => t.length), 3);

    // Every sprite as a PNG, in one zip.
    const downloads = join(work, 'downloads');
    const session = await page.createCDPSession();
    await session.send('Browser.setDownloadBehavior', { behavior: 'allow', downloadPath: downloads });
    await page.click('#download-all');
    const zipFile = join(downloads, 'sprites.zip');
    assert.ok(await downloaded(zipFile), 'the zip arrived');
    const zipped = readFileSync(zipFile);
    const entries = zipped.readUInt16LE(zipped.length - 22 + 10);
    assert.equal(entries, 43);
    assert.equal(
      zipped.subarray(30 + zipped.readUInt16LE(26), 30 + zipped.readUInt16LE(26) + 4).toString('latin1'),
      '\x89PNG',
    );
    // Named as convert --all names them: the index padded to two digits.
    assert.equal(zipped.subarray(30, 30 + zipped.readUInt16LE(26)).toString('latin1'), 'Many-00-tile0.png');
    const natives = mkdtempSync(join(work, 'names-'));
    spawnSync(join(native, 'riscos-sprite'), ['convert', '--all', '-d', natives, many]);
    assert.ok(readdirSync(natives).includes('Many-00-tile0.png'));

    await page.screenshot({ path: join(site, '..', 'page.png') });
    assert.deepEqual(requests, [], 'requests after the page loaded');
    const policy = await page.$eval('meta[http-equiv="Content-Security-Policy"]', (m) => m.content);
    assert.match(policy, /script-src [^;]*'wasm-unsafe-eval'/);
    assert.doesNotMatch(policy, /'unsafe-eval'/);
    assert.match(policy, /worker-src 'self'/);
    assert.deepEqual(await page.evaluate(() => window.violations), [], 'what the policy refused');
  } finally {
    await browser.close();
    server.close();
    rmSync(work, { recursive: true, force: true });
  }
});

// `width` x `height` of `colours` colours, the corner transparent.
function picture(width, height, colours) {
  const rgba = new Uint8Array(width * height * 4);
  for (let i = 1; i < width * height; i++) {
    const k = i % colours;
    rgba.set([(k * 53) & 255, (255 - k * 29) & 255, (k * 97) & 255, 255], i * 4);
  }
  return pngOf(width, height, rgba);
}

test('the page makes a sprite file of dropped images', { skip, timeout: 120000 }, async () => {
  const work = mkdtempSync(join(tmpdir(), 'mirvane-page-'));
  const server = await serve(normalize(site));
  const browser = await puppeteer.launch({ executablePath: chromium, headless: true, args: ['--no-sandbox'] });
  try {
    const images = [
      ['!myapp.png', picture(34, 34, 16)],
      ['Tile.png', picture(16, 16, 3)],
      ['photo.png', picture(40, 20, 200)],
    ];
    for (const [name, bytes] of images) writeFileSync(join(work, name), bytes);
    let page;
    const all = images.map(([name]) => join(work, name));
    const out = join(work, 'cli,ff9');
    // A fresh page for each form, as a browser keeps one download of a

    // name from a page; and the commands that make the same file. In mode
    // 12 the photo, of more colours than it holds, takes its default ones,
    // dithered, and every picture keeps its shape (the command line's
    // --pixels keep-shape) unless it is said to be in RISC OS pixels: a
    // choice offered only where the mode's pixels are not square.
    const inMode12 = (pixels) => [
      ['create', '--pixels', pixels, '--mode', '12', out, ...all.slice(0, 2)],
      ['add', '--pixels', pixels, '--mode', '12', '--palette', 'default', '--dither', out, all[2]],
    ];
    for (const [form, asIs, commands] of [
      ['{}', null, [['create', out, ...all]]],
      ['{"mode":28}', null, [['create', '--mode', '28', out, ...all]]],
      ['{"mode":12}', false, inMode12('keep-shape')],
      ['{"mode":12}', true, inMode12('as-is')],
    ]) {
      page = await pageOf(browser);
      await page.goto(`http://127.0.0.1:${server.address().port}/`, { waitUntil: 'networkidle0' });
      const downloads = mkdtempSync(join(work, 'downloads-'));
      const session = await page.createCDPSession();
      await session.send('Browser.setDownloadBehavior', { behavior: 'allow', downloadPath: downloads });
      await page.select('#make-form', form);
      const offered = await page.$eval('#as-is-choice', (e) => !e.hidden);
      assert.equal(offered, asIs !== null, `${form}: the choice of pixels offered`);
      if (asIs) await page.click('#as-is');
      await page.evaluate(
        (files) => {
          const transfer = new DataTransfer();
          for (const [name, bytes] of files)
            transfer.items.add(new File([new Uint8Array(bytes)], name, { type: 'image/png' }));
          document
            .querySelector('main')
            .dispatchEvent(new DragEvent('drop', { dataTransfer: transfer, bubbles: true, cancelable: true }));
        },
        images.map(([name, bytes]) => [name, [...bytes]]),
      );
      await page.waitForFunction(() => document.body.dataset.made === '1', { timeout: 60000 });
      const file = join(downloads, 'Sprites,ff9');
      assert.ok(await downloaded(file), `${form}: the sprite file arrived`);
      rmSync(out, { force: true });
      for (const args of commands) {
        const cli = spawnSync(join(native, 'riscos-sprite'), args);
        assert.equal(cli.status, 0, String(cli.stderr));
      }
      assert.deepEqual(
        readFileSync(file),
        readFileSync(join(work, 'cli,ff9')),
        `${form} ${asIs}: the bytes riscos-sprite create writes`,
      );
    }
    // Shown as any file opened: three tiles named after the images.
    const names = await page.$$eval('.sheet:last-of-type .tile .name', (t) => t.map((e) => e.textContent));
    assert.deepEqual(names, ['!myapp', 'tile', 'photo']);
    assert.match(await page.$eval('#status', (e) => e.textContent), /Made Sprites,ff9: 3 sprites/);
    await page.screenshot({ path: join(site, '..', 'page-made.png') });

    // One image chosen through the input, the form changed, and the same
    // image chosen again: the input is emptied each time, so that a
    // browser tells of the second choice too.
    const input = await page.$('#images');
    for (const [form, made] of [
      ['{}', '2'],
      ['{"mode":20}', '3'],
    ]) {
      await page.select('#make-form', form);
      await input.uploadFile(join(work, 'photo.png'));
      await page.waitForFunction((n) => document.body.dataset.made === n, { timeout: 60000 }, made);
      assert.equal(await page.$eval('#images', (e) => e.value), '', `${form}: the input emptied`);
      assert.equal(await page.$eval('#status', (e) => e.textContent), 'Made Sprites,ff9: 1 sprite');
    }
    const last = await page.$$eval('.sheet:last-of-type .tile div:last-child', (t) => t.map((e) => e.textContent));
    assert.deepEqual(last, ['40 × 20, 4 bpp']);
  } finally {
    await browser.close();
    server.close();
    rmSync(work, { recursive: true, force: true });
  }
});

// A file of the one-sprite files `sprites` (each from oneSprite) joined.
function joined(sprites) {
  const parts = sprites.map((s) => s.subarray(12));
  const body = parts.reduce((n, p) => n + p.length, 0);
  const file = new Uint8Array(12 + body);
  [parts.length, 16, 16 + body].forEach((x, i) => new DataView(file.buffer).setUint32(i * 4, x, true));
  let at = 12;
  for (const p of parts) {
    file.set(p, at);
    at += p.length;
  }
  return file;
}

// A one-sprite file of `width` x `height` pixels at 1 bit, its pixels
// `pattern`, in a mode of `xDpi` by `yDpi` dots per inch.
function oneSprite({ width, height, name = 'one', xDpi = 90, yDpi = 90, pattern = 0x5a }) {
  const words = Math.ceil(width / 32);
  const size = 44 + words * 4 * height;
  const file = new Uint8Array(12 + size);
  const v = new DataView(file.buffer);
  [1, 16, 16 + size, size].forEach((x, i) => v.setUint32(i * 4, x, true));
  file.set(new TextEncoder().encode(name).subarray(0, 12), 16);
  const mode = ((1 << 27) | (yDpi << 14) | (xDpi << 1) | 1) >>> 0;
  [words - 1, height - 1, 0, (width - 1) % 32, 44, 44, mode].forEach((x, i) => v.setUint32(28 + i * 4, x, true));
  file.fill(pattern, 56);
  return file;
}

// Drops the files `list` (name and bytes, fetched from `server`) on the
// page, as a file manager drops them: the tiles there were just before,
// and the sheets' titles just after.
let given = 0;

async function drop(page, server, list) {
  const paths = list.map(([, bytes]) => {
    const path = `/given/${++given}`;
    server.files.set(path, bytes);
    return path;
  });
  return page.evaluate(
    async (files) => {
      const transfer = new DataTransfer();
      for (const [name, path] of files) transfer.items.add(new File([await (await fetch(path)).blob()], name));
      const tiles = document.querySelectorAll('.tile').length;
      document
        .querySelector('main')
        .dispatchEvent(new DragEvent('drop', { dataTransfer: transfer, bubbles: true, cancelable: true }));
      return { tiles, sheets: [...document.querySelectorAll('.sheet h2')].map((h) => h.textContent) };
    },
    list.map(([name], k) => [name, paths[k]]),
  );
}

// The page's reader with a gate before it that the test shuts and opens
// from the page, over a BroadcastChannel: once shut, the next batch of
// decoded sprites goes through (the channel says how many) and every
// message after it waits, so that the page stands part-way through a file
// for as long as the test looks. The reader's own code follows unchanged.
const gateName = 'mirvane-test-reader-gate';
const gatePrelude = `{
  const post = self.postMessage.bind(self);
  const gate = new BroadcastChannel(${JSON.stringify(gateName)});
  let shut = false;
  let free = 0;
  const held = [];
  gate.onmessage = ({ data }) => {
    if (data === 'shut') {
      shut = true;
      free = 1;
      gate.postMessage({ shut: true });
    } else if (data === 'open') {
      shut = false;
      for (const [message, transfer] of held.splice(0)) post(message, transfer);
    }
  };
  self.postMessage = (message, transfer = []) => {
    const decoded = message.kind === 'decoded';
    if (shut && decoded && free > 0) {
      free--;
      post(message, transfer);
      gate.postMessage({ passed: message.items.length });
    } else if (shut && (decoded || message.kind === 'done')) {
      held.push([message, transfer]);
    } else {
      post(message, transfer);
    }
  };
}
`;

// On a page with the gated reader: `readerGate` to shut and open it and
// what it said, and `readers`, every reader made, each saying whether the
// page has ended it.
function watchReaders(name) {
  const channel = new BroadcastChannel(name);
  window.readerGate = { shut: false, passed: null, post: (what) => channel.postMessage(what) };
  channel.onmessage = ({ data }) => {
    if (data.shut) window.readerGate.shut = true;
    if (data.passed !== undefined) window.readerGate.passed = data.passed;
  };
  window.readers = [];
  window.Worker = class extends Worker {
    constructor(...args) {
      super(...args);
      this.ended = false;
      window.readers.push(this);
    }
    terminate() {
      this.ended = true;
      super.terminate();
    }
  };
}

// Shuts the reader's gate; resolves once the reader says so.
async function shutReader(page) {
  await page.evaluate(() => {
    Object.assign(window.readerGate, { shut: false, passed: null });
    window.readerGate.post('shut');
  });
  await page.waitForFunction(() => window.readerGate.shut);
}

// Waits until the batch the shut gate let through is in place: the page
// stands part-way through the file dropped since. Resolves to the count
// of that file's tiles.
async function standing(page) {
  await page.waitForFunction(
    () =>
      window.readerGate.passed !== null &&
      document.querySelectorAll('.sheet:last-of-type .tile').length === window.readerGate.passed,
  );
  return page.evaluate(() => window.readerGate.passed);
}

function openReader(page) {
  return page.evaluate(() => window.readerGate.post('open'));
}

// Runs `body` with the page loaded in headless Chromium, and `open`,
// which drops files (name and bytes) on it and waits until it has read
// them; with `gated`, the page's reader has the test's gate before it.
async function withPage(body, gated = false) {
  const server = await serve(normalize(site));
  if (gated) server.files.set('/worker.js', gatePrelude + readFileSync(join(site, 'worker.js'), 'utf8'));
  const browser = await puppeteer.launch({ executablePath: chromium, headless: true, args: ['--no-sandbox'] });
  try {
    const page = await pageOf(browser);
    if (gated) await page.evaluateOnNewDocument(watchReaders, gateName);
    await page.goto(`http://127.0.0.1:${server.address().port}/`, { waitUntil: 'networkidle0' });
    let opened = 0;
    const open = async (...files) => {
      opened += files.length;
      await drop(page, server, files);
      await page.waitForFunction((n) => document.body.dataset.ready === String(n), { timeout: 120000 }, opened);
    };
    const errors = [];
    page.on('pageerror', (error) => errors.push(error.message));
    await body(page, open, server);
    assert.deepEqual(errors, [], 'what the page threw');
  } finally {
    await browser.close();
    server.close();
  }
}

function withGatedPage(body) {
  return withPage(body, true);
}

// What the large view shows: its canvas, the room the view gives it, and
// the zoom it says.
function largeView(page) {
  return page.evaluate(() => {
    const c = document.getElementById('canvas');
    const view = c.parentElement;
    return {
      width: c.width,
      height: c.height,
      roomWidth: view.clientWidth,
      roomHeight: Number.parseFloat(getComputedStyle(view).maxHeight),
      zoom: document.getElementById('zoom').textContent,
    };
  });
}

test(
  'the large view fits a sprite by its width and its height, its canvas bounded',
  { skip, timeout: 120000 },
  async () => {
    await withPage(async (page, open) => {
      const file = joined([
        oneSprite({ width: 32, height: 1000, name: 'tall' }),
        oneSprite({ width: 8, height: 100, name: 'stretched', xDpi: 8191, yDpi: 1 }),
        oneSprite({ width: 32, height: 8, name: 'small' }),
      ]);
      await open(['Shapes,ff9', file]);
      const bounded = (shown, what) => {
        assert.ok(shown.width <= 16384 && shown.height <= 16384, `${what}: ${shown.width} x ${shown.height}`);
        assert.ok(shown.width * shown.height <= 1 << 24, `${what}: ${shown.width} x ${shown.height}`);
      };
      // 32 x 1000 opened at 12x by its width alone: now whole in the view.
      await page.click('.tile[data-index="0"]');
      const tall = await largeView(page);
      assert.ok(tall.height <= tall.roomHeight && tall.width <= tall.roomWidth, JSON.stringify(tall));
      assert.equal(tall.zoom, '1/2×');
      assert.deepEqual([tall.width, tall.height], [16, 500]);

      // 8 x 100 pixels, each 8191 times as tall as wide: fitted, and however
      // far zoomed in, never a canvas of millions of pixels a side.
      await page.click('.tile[data-index="1"]');
      const stretched = await largeView(page);
      assert.ok(stretched.height <= stretched.roomHeight, JSON.stringify(stretched));
      bounded(stretched, 'fitted');
      for (let k = 0; k < 80; k++) await page.click('#zoom-in');
      bounded(await largeView(page), 'zoomed in');
      for (let k = 0; k < 80; k++) await page.click('#zoom-out');
      bounded(await largeView(page), 'zoomed out');

      // A small sprite is enlarged as far as the view allows, both ways.
      await page.click('.tile[data-index="2"]');
      const small = await largeView(page);
      const zoom = Math.min(64, Math.floor(small.roomWidth / 32), Math.floor(small.roomHeight / 8));
      assert.deepEqual([small.width, small.height, small.zoom], [32 * zoom, 8 * zoom, `${zoom}×`]);
    });
  },
);

// `count` pictures of `width` x `height`, named p0, p1, ..., each its own
// colours, for the package's encoder.
function pictures(count, width, height) {
  return Array.from({ length: count }, (_, k) => {
    const rgba = new Uint8Array(width * height * 4);
    for (let i = 0; i < width * height; i++)
      rgba.set([(k * 37 + i) & 255, (k >> 3) & 255, (i * 11) & 255, i % 7 === 0 ? 0 : 255], i * 4);
    return { name: `p${k}`, width, height, rgba };
  });
}

test(
  'tiles fill from the reader while the page answers clicks; a file dropped mid-way replaces the one read',
  { skip, timeout: 240000 },
  async () => {
    const { encode } = await import('../package/index.js');
    const count = 5000;
    // 5,000 sprites of 64 x 64 in full colour: 86 MB.
    const many = await encode(pictures(count, 64, 64), { depth: 32 });
    const other = await encode(pictures(3, 8, 8));
    await withGatedPage(async (page, open, server) => {
      await open(['Other,ff9', other]);
      await page.click('.tile[data-index="0"]');
      const boxes = await page.$$eval('.tile', (tiles) =>
        tiles.map((tile) => {
          const box = tile.getBoundingClientRect();
          return [box.x + box.width / 2, box.y + box.height / 2];
        }),
      );
      // Every click, with the tiles of the second file there were then.
      await page.evaluate(() => {
        window.clicks = [];
        document.addEventListener(
          'click',
          () => window.clicks.push(document.querySelectorAll('.sheet:nth-of-type(2) .tile').length),
          true,
        );
        window.told = [];
        const progress = document.getElementById('progress');
        new MutationObserver(() =>
          window.told.push([document.getElementById('status').textContent, progress.hidden ? null : progress.value]),
        ).observe(document.getElementById('status'), { childList: true, characterData: true, subtree: true });
      });
      // The first file's tiles clicked in turn, each click seen through
      // (the large view says which sprite): while the second's reader is
      // held after its first batch, the page standing part-way through it,
      // and then, let go, until all the second's tiles have come.
      const click = async (k) => {
        await page.mouse.click(...boxes[k % 3]);
        assert.equal(await page.$eval('#large-name', (e) => e.textContent), `Other,ff9 [${k % 3}] p${k % 3}`);
      };
      await shutReader(page);
      await drop(page, server, [['Many,ff9', many]]);
      const part = await standing(page);
      for (let k = 0; k < 3; k++) await click(k);
      assert.deepEqual(await page.evaluate(() => window.clicks), [part, part, part], 'answered part-way');
      await openReader(page);
      for (let k = 3; (await page.evaluate(() => document.body.dataset.ready)) !== '2'; k++) await click(k);
      const clicks = await page.evaluate(() => window.clicks);
      // How far it had gone, told as it went: MB read, then sprites shown,
      // the bar moving on with each.
      const told = await page.evaluate(() => window.told);
      const reading = told.filter(
        ([text]) =>
          text.startsWith('Reading Many,ff9: ') && text.endsWith(` MB of ${(many.length / 1e6).toFixed(0)} MB…`),
      );
      const decoding = told.filter(([text]) => /^Decoding Many,ff9: \d+ of 5000 sprites…$/.test(text));
      assert.ok(reading.length > 0 && decoding.length > 1, JSON.stringify(told.slice(0, 8)));
      assert.ok(told.indexOf(reading.at(-1)) < told.indexOf(decoding[0]), 'read, then decoded');
      assert.ok(
        decoding.some(([text]) => text === `Decoding Many,ff9: ${part} of ${count} sprites…`),
        'part-way',
      );
      // (The bar as it was when the change was seen: gone, by the last.)
      for (const phase of [reading, decoding]) {
        const values = phase.map(([, value]) => value).filter((value) => value !== null);
        assert.ok(
          values.every((value, k) => k === 0 || value >= values[k - 1]),
          JSON.stringify(phase),
        );
      }
      assert.equal(decoding.at(-1)[0], `Decoding Many,ff9: ${count} of ${count} sprites…`);
      assert.equal(told.at(-1)[1], null, 'the bar gone once done');
      const filling = clicks.filter((tiles) => tiles > 0 && tiles < count);
      assert.ok(filling.length >= 3, `clicks while tiles filled: ${JSON.stringify(clicks)}`);
      // All arrived, in order, each named; those far out of view not drawn yet.
      const indices = await page.$$eval('.sheet:nth-of-type(2) .tile', (t) => t.map((e) => Number(e.dataset.index)));
      assert.deepEqual(
        indices,
        Array.from({ length: count }, (_, k) => k),
      );
      assert.equal(await page.$$eval('.tile .name', (n) => n.at(-1).textContent), `p${count - 1}`);
      const drawn = await page.evaluate(() => {
        const last = [...document.querySelectorAll('.tile canvas')].at(-1);
        return [...last.getContext('2d').getImageData(0, 0, last.width, last.height).data].some((v) => v !== 0);
      });
      assert.equal(drawn, false, 'the last tile, far below, drawn already');
      assert.equal(await page.$eval('#status', (e) => e.textContent), `${count + 3} sprites`);

      // Read again, scrolled to its end and back while it stands part-way,
      // and on while its tiles fill: the block then last, in view while it
      // filled and out of it after, takes the rest of its tiles as they
      // come; they are drawn once in view, as is the last tile of all.
      const endAndBack = () =>
        page.evaluate(async () => {
          const frames = () => new Promise((resolve) => requestAnimationFrame(() => requestAnimationFrame(resolve)));
          scrollTo(0, document.body.scrollHeight);
          await frames();
          scrollTo(0, 0);
          await frames();
        });
      const drawnInView = (index) =>
        page.waitForFunction(
          (i) => {
            const tile = document.querySelector(`.tile[data-index="${i}"] canvas`);
            tile.scrollIntoView();
            return [...tile.getContext('2d').getImageData(0, 0, tile.width, tile.height).data].some((v) => v !== 0);
          },
          { polling: 'raf' },
          index,
        );
      await page.reload({ waitUntil: 'networkidle0' });
      await shutReader(page);
      await drop(page, server, [['Many,ff9', many]]);
      const before = await standing(page);
      await endAndBack();
      await openReader(page);
      while ((await page.evaluate(() => document.body.dataset.ready)) !== '1') await endAndBack();
      assert.equal(await page.$$eval('.tile', (t) => t.length), count);
      // Brought into view (the blocks around it laid out as they come near).
      await drawnInView(before);
      await drawnInView(count - 1);

      // Read again, and another file dropped while it stands part-way: the
      // first is off the page at once, its reader ended with the rest of
      // its tiles held, so that none of them can come back.
      await page.reload({ waitUntil: 'networkidle0' });
      await shutReader(page);
      await drop(page, server, [['Many,ff9', many]]);
      const shownBefore = await standing(page);
      const dropped = await drop(page, server, [['Other,ff9', other]]);
      assert.equal(dropped.tiles, shownBefore, `dropped part-way, ${shownBefore} of ${count} there`);
      assert.deepEqual(dropped.sheets, [], 'sheets the moment the other is dropped');
      assert.deepEqual(await page.evaluate(() => window.readers.map((r) => r.ended)), [true, false], 'readers ended');
      await page.waitForFunction(() => document.body.dataset.ready === '1');
      const shown = await page.evaluate(() => ({
        sheets: [...document.querySelectorAll('.sheet h2')].map((h) => h.textContent),
        names: [...document.querySelectorAll('.tile .name')].map((n) => n.textContent),
        status: document.getElementById('status').textContent,
      }));
      assert.deepEqual(shown, { sheets: ['Other,ff9'], names: ['p0', 'p1', 'p2'], status: '3 sprites' });
    });
  },
);

test('what cannot be read is told in plain text, from the reader as before', { skip, timeout: 120000 }, async () => {
  await withPage(async (page, open, server) => {
    // A sprite in no mode the reader knows, named in markup.
    const refused = oneSprite({ width: 8, height: 1, name: '<b>x</b>' });
    new DataView(refused.buffer).setUint32(28 + 24, 99, true);
    const trap = '<img src=x onerror="window.hit=1">,ff9';
    await drop(page, server, [
      [trap, new TextEncoder().encode('no sprite file at all')],
      ['Refused,ff9', refused],
    ]);
    await page.waitForFunction(() => document.body.dataset.ready === '1', { timeout: 60000 });
    const shown = await page.evaluate(() => ({
      problems: [...document.querySelectorAll('.problem')].map((p) => p.textContent),
      names: [...document.querySelectorAll('.tile .name')].map((n) => n.textContent),
      refused: [...document.querySelectorAll('.tile .refused')].map((r) => r.textContent),
      markup: document.querySelectorAll('#sheets img, #sheets b').length,
      hit: window.hit ?? null,
    }));
    assert.equal(shown.problems.length, 1);
    assert.ok(shown.problems[0].startsWith(`${trap}: not a sprite file (`), shown.problems[0]);
    assert.deepEqual(shown.names, ['<b>x</b>']);
    const { identify } = await import('../package/index.js');
    assert.deepEqual(shown.refused, [(await identify(refused))[0].error.message]);
    assert.match(shown.refused[0], /<b>x<\/b>.*mode 99/);
    assert.deepEqual([shown.markup, shown.hit], [0, null]);
  });
});

// The names of the entries of a zip, from its central directory, each
// entry's CRC checked.
function zipNames(zipped) {
  const end = zipped.length - 22;
  let count = zipped.readUInt16LE(end + 10);
  let at = zipped.readUInt32LE(end + 16);
  if (count === 0xffff) {
    const record = Number(zipped.readBigUInt64LE(end - 20 + 8));
    count = Number(zipped.readBigUInt64LE(record + 32));
    at = Number(zipped.readBigUInt64LE(record + 48));
  }
  const names = [];
  for (let k = 0; k < count; k++) {
    assert.equal(zipped.readUInt32LE(at), 0x02014b50);
    const length = zipped.readUInt16LE(at + 28);
    const name = zipped.subarray(at + 46, at + 46 + length).toString('utf8');
    const local = zipped.readUInt32LE(at + 42);
    const data = local + 30 + zipped.readUInt16LE(local + 26) + zipped.readUInt16LE(local + 28);
    const size = zipped.readUInt32LE(at + 24);
    assert.equal(crc32(zipped.subarray(data, data + size)), zipped.readUInt32LE(at + 16), `${name}: CRC`);
    names.push(name);
    at += 46 + length + zipped.readUInt16LE(at + 30) + zipped.readUInt16LE(at + 32);
  }
  return names;
}

test('Download all names every entry as one safe file, each once', { skip, timeout: 120000 }, async () => {
  const work = mkdtempSync(join(tmpdir(), 'mirvane-page-'));
  try {
    await withPage(async (page, open) => {
      const sprite = (name) => oneSprite({ width: 8, height: 2, name });
      await open(
        ['..\\..\\..\\evil,ff9', sprite('a')],
        ['../../../x', sprite('..')],
        ['Dup,ff9', sprite('d/e')],
        ['Dup,ff9', sprite('d/e')],
        ['dup.spr', sprite('d/e')],
      );
      const session = await page.createCDPSession();
      await session.send('Browser.setDownloadBehavior', { behavior: 'allow', downloadPath: work });
      await page.click('#download-all');
      const zipFile = join(work, 'sprites.zip');
      assert.ok(await downloaded(zipFile), 'the zip arrived');
      const names = zipNames(readFileSync(zipFile));
      assert.deepEqual(names, [
        'evil-0-a.png',
        'x-0-_...png',
        'Dup-0-d_e.png',
        'Dup-0-d_e (2).png',
        'dup-0-d_e (3).png',
      ]);
      for (const name of names) assert.ok(!/[/\\]/.test(name) && !name.startsWith('.'), name);
    });
  } finally {
    rmSync(work, { recursive: true, force: true });
  }
});
