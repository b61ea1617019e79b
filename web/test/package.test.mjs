// SPDX-License-Identifier: MIT
// The npm package against the native build: every fixture, and every real
// sprite when the shared folder is there (skipped, saying so, when not),
// decodes to the bytes `riscos-sprite convert --all --space rgba32` writes;
// hostile files are refused with the reason the native host gives; a
// sprite past the memory budget is refused from its header, what it allows
// decodes, and running out of memory is told and leaves the module working.
import assert from 'node:assert/strict';
import { execFileSync, spawnSync } from 'node:child_process';
import { existsSync, mkdtempSync, readdirSync, readFileSync, rmSync, statSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { basename, join } from 'node:path';
import { test } from 'node:test';

import { SpriteError, decode, decodeEach, encodePNG, identify, toPNG } from '../package/index.js';

const native = process.env.MIRVANE_NATIVE;
const fixtures = process.env.MIRVANE_FIXTURES;
const regressions = process.env.MIRVANE_REGRESSIONS;
const realSprites = process.env.MIRVANE_SPRITES;

function filesIn(dir) {
  if (!dir || !existsSync(dir)) return [];
  return readdirSync(dir)
    .map((name) => join(dir, name))
    .filter((path) => statSync(path).isFile() && !path.endsWith('.tsv'));
}

// B_RGBA32's transparent value, little-endian as the bitmap stream holds it.
const transparent = 0x77747700;

// The native host's bitmap stream of one sprite as RGBA: its header is
// big-endian, its pixels B, G, R, A, the transparent value for masked ones.
function rgbaOfStream(stream) {
  const view = new DataView(stream.buffer, stream.byteOffset, stream.byteLength);
  const width = view.getFloat32(12) + 1;
  const height = view.getFloat32(16) + 1;
  const rowBytes = view.getUint32(20);
  const rgba = new Uint8Array(width * height * 4);
  for (let y = 0; y < height; y++) {
    for (let x = 0; x < width; x++) {
      const at = 32 + y * rowBytes + x * 4;
      const out = (y * width + x) * 4;
      if (view.getUint32(at, true) === transparent) continue;
      rgba.set([stream[at + 2], stream[at + 1], stream[at], 255], out);
    }
  }
  return { width, height, rgba };
}

// What the native host writes for every sprite of `file`, by index.
function nativeSprites(file) {
  const dir = mkdtempSync(join(tmpdir(), 'mirvane-'));
  try {
    spawnSync(join(native, 'riscos-sprite'), ['convert', '--all', '--space', 'rgba32', '--format', 'bits', '-d', dir, file]);
    // Named BASE-INDEX-NAME.bits, BASE the file's name without ,ff9 or .spr.
    const base = basename(file).replace(/(,ff9|\.spr)$/i, '');
    const out = new Map();
    for (const name of readdirSync(dir)) {
      const index = Number.parseInt(name.slice(base.length + 1), 10);
      out.set(index, rgbaOfStream(readFileSync(join(dir, name))));
    }
    return out;
  } finally {
    rmSync(dir, { recursive: true, force: true });
  }
}

async function sameAsNative(file) {
  const bytes = readFileSync(file);
  const expected = nativeSprites(file);
  let sprites;
  try {
    sprites = await identify(bytes);
  } catch (error) {
    assert.ok(error instanceof SpriteError, `${file}: ${error}`);
    assert.equal(expected.size, 0, `${file}: refused here, converted natively`);
    return 0;
  }
  let decoded = 0;
  for (const sprite of sprites) {
    const want = expected.get(sprite.index);
    if (sprite.error) {
      assert.equal(want, undefined, `${file}[${sprite.index}]: refused here, converted natively`);
      await assert.rejects(decode(bytes, sprite.index), SpriteError);
      continue;
    }
    const got = await decode(bytes, sprite.index);
    if (want === undefined) continue; // identified, then refused by Translate natively too
    assert.equal(got.width, want.width, `${file}[${sprite.index}] width`);
    assert.equal(got.height, want.height, `${file}[${sprite.index}] height`);
    assert.ok(Buffer.from(got.rgba).equals(Buffer.from(want.rgba)), `${file}[${sprite.index}] pixels`);
    decoded++;
  }
  return decoded;
}

test('every fixture decodes as the native build decodes it', { skip: !native || !fixtures }, async () => {
  let decoded = 0;
  for (const dir of ['sprite', 'sprite_file']) for (const file of filesIn(join(fixtures, dir))) decoded += await sameAsNative(file);
  assert.ok(decoded >= 20, `only ${decoded} sprites decoded`);
});

const noRealSprites = !native ? 'needs the native build' : !existsSync(realSprites ?? '') ? `no shared sprites at ${realSprites}` : false;

test('every real sprite decodes as the native build decodes it', { skip: noRealSprites }, async () => {
  let decoded = 0;
  for (const file of filesIn(realSprites)) decoded += await sameAsNative(file);
  assert.ok(decoded >= 10, `only ${decoded} sprites decoded`);
});

// The native host's words for a refusal, as the package's codes.
function nativeCode(file) {
  const dir = mkdtempSync(join(tmpdir(), 'mirvane-'));
  try {
    const r = spawnSync(join(native, 'riscos-sprite'), ['convert', '--space', 'rgba32', file, join(dir, 'x.bits')]);
    const said = r.stderr.toString();
    if (said.includes('truncated')) return 'truncated';
    if (said.includes('out of memory')) return 'no_memory';
    if (said.includes('not a sprite')) return 'not_sprite';
    return `native exit ${r.status}: ${said}`;
  } finally {
    rmSync(dir, { recursive: true, force: true });
  }
}

test('hostile files are refused with the native reason', { skip: !native || !regressions }, async () => {
  const files = filesIn(regressions);
  assert.ok(files.length > 0);
  for (const file of files) {
    const error = await decode(readFileSync(file), 0).then(
      () => null,
      (e) => e,
    );
    assert.ok(error instanceof SpriteError, `${file}: ${error}`);
    assert.equal(error.code, nativeCode(file), file);
    assert.ok(error.message.length > 0);
  }
});

// A one-sprite file: `width` x `height` pixels of `bpp` bits (1 in mode 0,
// 32 in a new-format mode of 90 dpi), every byte of its words `fill`, and
// `tail` bytes after the sprite that the file's header leaves out.
function spriteFile({ width, height, bpp, fill = 0, tail = 0 }) {
  const words = Math.ceil((width * bpp) / 32);
  const size = 44 + words * 4 * height;
  const file = new Uint8Array(12 + size + tail);
  const view = new DataView(file.buffer);
  [1, 16, 16 + size, size].forEach((v, i) => view.setUint32(i * 4, v, true));
  file.set(new TextEncoder().encode('big'), 16);
  const mode = bpp === 32 ? ((6 << 27) | (90 << 14) | (90 << 1) | 1) >>> 0 : 0;
  [words - 1, height - 1, 0, (width * bpp - 1) % 32, 44, 44, mode].forEach((v, i) => view.setUint32(28 + i * 4, v, true));
  if (fill !== 0) file.fill(fill, 56, 12 + size);
  return file;
}

async function refusal(promise) {
  return promise.then(
    () => null,
    (e) => e,
  );
}

// A decoding may take 1 GiB, judged from the header, as the hosts inside
// other programs judge it: 16384 x 16384 at 1 bit would need 2 GiB.
test('a sprite past the memory budget is refused from its header as too large', async () => {
  const error = await refusal(decode(spriteFile({ width: 16384, height: 16384, bpp: 1 }), 0));
  assert.ok(error instanceof SpriteError, String(error));
  assert.equal(error.code, 'too_large');
  assert.match(error.message, /16384 x 16384 would need \d+ MiB, more than the 1024 MiB allowed/);
  const image = await decode(spriteFile({ width: 32, height: 1, bpp: 1 }), 0);
  assert.deepEqual([image.width, image.height], [32, 1]);
});

// 9400 x 9400 in full colour fits the budget as a file's first sprite;
// as its second, the copy the add-on is handed counts too.
test('the copy of a sprite that is not the first counts against the budget', { timeout: 120000 }, async () => {
  const big = spriteFile({ width: 9400, height: 9400, bpp: 32 });
  const small = spriteFile({ width: 32, height: 1, bpp: 1 });
  const file = new Uint8Array(small.length + big.length - 12);
  file.set(small);
  file.set(big.subarray(12), small.length);
  [2, 16, 4 + file.length].forEach((v, i) => new DataView(file.buffer).setUint32(i * 4, v, true));
  const error = await refusal(decode(file, 1));
  assert.equal(error?.code, 'too_large', String(error));
  assert.match(error.message, /9400 x 9400 would need \d+ MiB/);
  const first = await decode(big, 0);
  assert.deepEqual([first.width, first.height], [9400, 9400]);
});

// What the budget allows decodes: 256 MiB of RGBA at 1 bit (which ran out
// of memory where the module kept the add-on's freed buffers), and 9000 x
// 9000 in full colour (where the image in memory could not grow), one
// after the other and again, each as a fresh module decodes it.
test('sprites within the budget decode, one after another', { timeout: 120000 }, async () => {
  const cases = [
    { width: 16384, height: 4096, bpp: 1, fill: 0xff, pixel: [0, 0, 0, 255] },
    { width: 9000, height: 9000, bpp: 32, fill: 0x40, pixel: [0x40, 0x40, 0x40, 255] },
  ];
  for (const round of [1, 2])
    for (const c of cases) {
      const image = await decode(spriteFile(c), 0);
      const label = `${c.width} x ${c.height} at ${c.bpp} bits, round ${round}`;
      assert.deepEqual([image.width, image.height], [c.width, c.height], label);
      const last = image.rgba.length - 4;
      assert.deepEqual([...image.rgba.subarray(0, 4)], c.pixel, label);
      assert.deepEqual([...image.rgba.subarray(last)], c.pixel, label);
    }
});

// A file of 577 MB: listing it copies no picture (it threw an exception
// JavaScript saw as a bare number); when the module's memory runs out, the
// call says so and the next works as in a fresh module.
test('large files are listed, and running out of memory is told and left behind', { timeout: 120000 }, async () => {
  const large = spriteFile({ width: 12000, height: 12000, bpp: 32 });
  const sprites = await identify(large);
  assert.deepEqual(
    sprites.map((s) => [s.width, s.height, s.bpp]),
    [[12000, 12000, 32]],
  );
  const tooLarge = await refusal(decode(large, 0));
  assert.equal(tooLarge?.code, 'too_large', String(tooLarge));

  // Within the budget, but beside 1 GB more of file the module has no
  // room for the image's bitmap (which failed as write_failed, a code
  // index.d.ts does not list); then the largest sprite the budget allows,
  // which a fresh module decodes, decodes.
  const crowded = spriteFile({ width: 9000, height: 9000, bpp: 32, tail: 1000 << 20 });
  const error = await refusal(decode(crowded, 0));
  assert.ok(error instanceof SpriteError, String(error));
  assert.equal(error.code, 'no_memory', error.message);
  const largest = await decode(spriteFile({ width: 16384, height: 8000, bpp: 1 }), 0);
  assert.deepEqual([largest.width, largest.height], [16384, 8000]);
});

// A file of `count` sprites of 32 x 1 pixels at 1 bit, each 48 bytes.
function tinySprites(count) {
  const size = 48;
  const file = new Uint8Array(12 + size * count);
  const view = new DataView(file.buffer);
  [count, 16, 16 + size * count].forEach((v, i) => view.setUint32(i * 4, v, true));
  for (let k = 0; k < count; k++) {
    const at = 12 + k * size;
    view.setUint32(at, size, true);
    [0, 0, 0, 31, 44, 44, 0].forEach((v, i) => view.setUint32(at + 16 + i * 4, v, true));
  }
  return file;
}

// Listing 8 million sprites needs more than the module's memory: it was
// an exception JavaScript saw as a bare number.
test('a listing that runs out of memory is told as no_memory', { timeout: 120000 }, async () => {
  const error = await refusal(identify(tinySprites(8_000_000)));
  assert.ok(error instanceof SpriteError, String(error));
  assert.equal(error.code, 'no_memory');
  const sprites = await identify(tinySprites(3));
  assert.equal(sprites.length, 3);
});

// index.d.ts names every code a refusal carries.
test('every code the package gives is one index.d.ts lists', { timeout: 60000 }, async () => {
  const types = readFileSync(new URL('../package/index.d.ts', import.meta.url), 'utf8');
  const union = types.match(/type SpriteErrorCode =([^;]*);/)[1];
  const listed = new Set([...union.matchAll(/'([a-z_]+)'/g)].map((m) => m[1]));
  const seen = new Map();
  const note = (error, what) => {
    assert.ok(error instanceof SpriteError, `${what}: ${error}`);
    if (!seen.has(error.code)) seen.set(error.code, what);
  };
  for (const file of [...filesIn(regressions), ...filesIn(join(fixtures ?? '', 'sprite_file'))]) {
    const bytes = readFileSync(file);
    const error = await refusal(identify(bytes));
    if (error) {
      note(error, file);
      continue;
    }
    for (const sprite of await identify(bytes)) {
      if (sprite.error) note(new SpriteError(sprite.error.code, sprite.error.message), `${file}[${sprite.index}]`);
      const e = await refusal(decode(bytes, sprite.index));
      if (e) note(e, `${file}[${sprite.index}]`);
    }
  }
  note(await refusal(decode(spriteFile({ width: 16384, height: 16384, bpp: 1 }), 0)), 'past the budget');
  note(await refusal(decode(spriteFile({ width: 32, height: 2, bpp: 1 }).subarray(0, 60), 0)), 'cut short');
  note(await refusal(decode(new Uint8Array(64), 0)), 'no sprite');
  for (const [code, what] of seen) assert.ok(listed.has(code), `${what} gives ${code}, which index.d.ts does not list`);
  assert.ok(seen.has('too_large') && seen.has('not_sprite'), [...seen.keys()].join(' '));
});

test('PNG output and the pixel shape of a mode 12 sprite', async () => {
  const file = new Uint8Array(12 + 44 + 8);
  const view = new DataView(file.buffer);
  [1, 16, 16 + 52, 52].forEach((v, i) => view.setUint32(i * 4, v, true));
  [0, 1, 0, 31, 44, 44, 12].forEach((v, i) => view.setUint32(28 + i * 4, v, true));
  const image = await decode(file, 0);
  assert.deepEqual([image.width, image.height, image.pixelShape.x, image.pixelShape.y], [8, 2, 1, 2]);
  const png = await toPNG(file, 0);
  assert.deepEqual([...png.subarray(0, 8)], [0x89, 0x50, 0x4e, 0x47, 0x0d, 0x0a, 0x1a, 0x0a]);
  const text = Buffer.from(png).toString('latin1');
  assert.ok(text.includes('IHDR') && text.includes('pHYs') && text.includes('IEND'));
  const phys = png.subarray(text.indexOf('pHYs') + 4, text.indexOf('pHYs') + 13);
  const p = new DataView(phys.buffer, phys.byteOffset, 9);
  assert.equal(p.getUint32(0), 2 * p.getUint32(4), 'twice as many pixels a metre across');
  await assert.rejects(decode(file, 5), (e) => e instanceof SpriteError && e.code === 'not_sprite');
  await assert.rejects(identify(new Uint8Array(3)), SpriteError);
});

// decodeEach reads one file for many sprites: each answer is what decode
// gives for it, a refusal in its place among the others.
test('decodeEach gives what decode gives, in the order asked', async () => {
  const parts = [
    spriteFile({ width: 32, height: 1, bpp: 1, fill: 0xf0 }),
    spriteFile({ width: 3, height: 2, bpp: 32, fill: 0x80 }),
    spriteFile({ width: 32, height: 2, bpp: 1, fill: 0x0f }),
  ].map((f) => f.subarray(12));
  // The second refused: a mode word of no known depth.
  new DataView(parts[1].buffer, parts[1].byteOffset).setUint32(40, ((31 << 27) | (90 << 14) | (90 << 1) | 1) >>> 0, true);
  const body = parts.reduce((n, p) => n + p.length, 0);
  const file = new Uint8Array(12 + body);
  [parts.length, 16, 16 + body].forEach((v, i) => new DataView(file.buffer).setUint32(i * 4, v, true));
  let at = 12;
  for (const p of parts) {
    file.set(p, at);
    at += p.length;
  }
  const indices = [2, 0, 1, 7, 0];
  const each = await decodeEach(file, indices);
  assert.equal(each.length, indices.length);
  for (const [k, index] of indices.entries()) {
    const alone = await decode(file, index).catch((e) => e);
    if (alone instanceof SpriteError) {
      assert.ok(each[k] instanceof SpriteError, `${index}: ${each[k]}`);
      assert.deepEqual([each[k].code, each[k].message], [alone.code, alone.message]);
    } else {
      assert.deepEqual([each[k].width, each[k].height, each[k].pixelShape], [alone.width, alone.height, alone.pixelShape]);
      assert.ok(Buffer.from(each[k].rgba).equals(Buffer.from(alone.rgba)), `sprite ${index}`);
      assert.deepEqual(await encodePNG(each[k]), await toPNG(file, index));
    }
  }
  assert.deepEqual(
    each.map((e) => (e instanceof SpriteError ? e.code : e.height)),
    [2, 1, 'not_sprite', 'not_sprite', 1],
  );
});

// The tarball, installed into an empty project, decodes a sprite with the
// README's three lines.
test('the packed package installs and decodes', { skip: !process.env.MIRVANE_TARBALL || !fixtures ? 'needs the tarball and the fixtures' : false }, () => {
  const project = mkdtempSync(join(tmpdir(), 'mirvane-project-'));
  try {
    execFileSync('npm', ['init', '-y'], { cwd: project, stdio: 'ignore' });
    execFileSync('npm', ['install', '--no-audit', '--no-fund', '--offline', process.env.MIRVANE_TARBALL], {
      cwd: project,
      stdio: 'ignore',
    });
    const sprite = join(fixtures, 'sprite', 'mode12-masked');
    const script = [
      "import { readFile } from 'node:fs/promises';",
      "import { decode } from 'riscos-sprite';",
      `const { width, height, rgba } = await decode(await readFile(${JSON.stringify(sprite)}), 0);`,
      'console.log(width, height, rgba.length);',
    ].join('\n');
    writeFileSync(join(project, 'try.mjs'), script);
    const out = execFileSync('node', ['try.mjs'], { cwd: project }).toString();
    assert.equal(out.trim(), '34 17 2312');
  } finally {
    rmSync(project, { recursive: true, force: true });
  }
});
