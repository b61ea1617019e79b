// SPDX-License-Identifier: MIT
// The npm package against the native build: every fixture, and every real
// sprite when the shared folder is there (skipped, saying so, when not),
// decodes to the bytes `riscos-sprite convert --all --space rgba32` writes;
// hostile files are refused with the reason the native host gives; a
// sprite past the memory budget is refused from its header, what it allows
// decodes, and running out of memory is told and leaves the module working.
import assert from 'node:assert/strict';
import { execFileSync, spawnSync } from 'node:child_process';
import { existsSync, mkdirSync, mkdtempSync, readdirSync, readFileSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { basename, dirname, join } from 'node:path';
import { test } from 'node:test';

import { SpriteError, decode, decodeEach, encode, encodePNG, identify, open, toPNG } from '../package/index.js';
import { filesIn, fixtures, native, realSprites, regressions, repository } from './inputs.mjs';
import { pngOf, rgbaOfPNG, sameRGBA } from './png.mjs';

// What the native host writes for every sprite of `file`, by index: the
// PNG file's bytes and its pixels.
function nativeSprites(file) {
  const dir = mkdtempSync(join(tmpdir(), 'mirvane-'));
  try {
    spawnSync(join(native, 'riscos-sprite'), ['convert', '--all', '--space', 'rgba32', '-d', dir, file]);
    // Named BASE-INDEX-NAME.png, BASE the file's name without ,ff9 or .spr.
    const base = basename(file).replace(/(,ff9|\.spr)$/i, '');
    const out = new Map();
    for (const name of readdirSync(dir)) {
      const index = Number.parseInt(name.slice(base.length + 1), 10);
      const png = readFileSync(join(dir, name));
      out.set(index, { png, ...rgbaOfPNG(png) });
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
    assert.ok(sameRGBA(got.rgba, want.rgba), `${file}[${sprite.index}] pixels`);
    // The PNG writer is the native one: the same bytes, whose rows are
    // decode's RGBA.
    const png = await toPNG(bytes, sprite.index);
    assert.ok(want.png.equals(png), `${file}[${sprite.index}] PNG bytes`);
    decoded++;
  }
  return decoded;
}

test('every fixture decodes as the native build decodes it', { skip: !native || !fixtures }, async () => {
  let decoded = 0;
  for (const dir of ['sprite', 'sprite_file'])
    for (const file of filesIn(join(fixtures, dir))) decoded += await sameAsNative(file);
  assert.ok(decoded >= 20, `only ${decoded} sprites decoded`);
});

const noRealSprites = !native
  ? 'needs the native build'
  : !existsSync(realSprites ?? '')
    ? `no shared sprites at ${realSprites}`
    : false;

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
    // Every other refusal names the rule the sprite breaks.
    if (r.status === 1) return 'not_sprite';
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

// One file for each rule: the SpriteError names it in the words every host
// gives.
test('each refusal names its rule', { skip: !fixtures }, async () => {
  const files = filesIn(join(fixtures, 'refusals')).filter((path) => path.endsWith('.spr'));
  assert.ok(files.length >= 15, `only ${files.length} fixtures`);
  for (const file of files) {
    const [code, words] = readFileSync(file.replace(/\.spr$/, '.words'), 'utf8').split('\n');
    const error = await decode(readFileSync(file), 0).then(
      () => null,
      (e) => e,
    );
    assert.ok(error instanceof SpriteError, `${file}: ${error}`);
    assert.equal(error.code, code, file);
    assert.ok(error.message.endsWith(`: ${words}`), `${file}: ${error.message}`);
  }
});

// The same through decodeEach: each refusal in the same words.
test('decodeEach gives the refusals as decode does', { skip: !fixtures }, async () => {
  for (const refused of filesIn(join(fixtures, 'refusals')).filter((path) => path.endsWith('.spr'))) {
    const [code, words] = readFileSync(refused.replace(/\.spr$/, '.words'), 'utf8').split('\n');
    const [error] = await decodeEach(readFileSync(refused), [0]);
    assert.ok(error instanceof SpriteError, `${refused}: ${error}`);
    assert.equal(error.code, code, refused);
    assert.ok(error.message.endsWith(`: ${words}`), `${refused}: ${error.message}`);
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
  [words - 1, height - 1, 0, (width * bpp - 1) % 32, 44, 44, mode].forEach((v, i) =>
    view.setUint32(28 + i * 4, v, true),
  );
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

// 9400 x 9400 in full colour fits the budget as a file's first sprite,
// and as its second: a sprite is handed to the add-on from where it lies,
// never copied, wherever it lies in the file.
test('a sprite that is not the first decodes within the budget of the first', { timeout: 120000 }, async () => {
  const big = spriteFile({ width: 9400, height: 9400, bpp: 32 });
  const small = spriteFile({ width: 32, height: 1, bpp: 1 });
  const file = new Uint8Array(small.length + big.length - 12);
  file.set(small);
  file.set(big.subarray(12), small.length);
  [2, 16, 4 + file.length].forEach((v, i) => new DataView(file.buffer).setUint32(i * 4, v, true));
  const second = await decode(file, 1);
  assert.deepEqual([second.width, second.height], [9400, 9400]);
  const first = await decode(big, 0);
  assert.deepEqual([first.width, first.height], [9400, 9400]);
});

// A sprite of 32 bits a pixel with an 8-bit alpha mask, every pixel
// `colour` at `alpha`: the host hands the add-on a copy of it with the
// mask re-laid at 32 bits and keeps the alpha, both counted.
function alphaSprite({ width, height, colour = 0x40, alpha = 0x80 }) {
  const plane = width * 4 * height;
  const size = 44 + plane + Math.ceil(width / 4) * 4 * height;
  const file = new Uint8Array(12 + size);
  const view = new DataView(file.buffer);
  [1, 16, 16 + size, size].forEach((v, i) => view.setUint32(i * 4, v, true));
  file.set(new TextEncoder().encode('alpha'), 16);
  const mode = (0x80000000 | (6 << 27) | (90 << 14) | (90 << 1) | 1) >>> 0;
  [width - 1, height - 1, 0, 31, 44, 44 + plane, mode].forEach((v, i) => view.setUint32(28 + i * 4, v, true));
  file.fill(colour, 56, 56 + plane);
  file.fill(alpha, 56 + plane);
  return file;
}

// 7000 x 7000 would need 748 MiB as its header alone says, 1215 with the
// host's copy and alpha. 6200 x 6200 decodes, alpha kept, as a file's
// first sprite and as its second alike.
test("a new-format mask's copy and alpha count against the budget", { timeout: 120000 }, async () => {
  const over = await refusal(decode(alphaSprite({ width: 7000, height: 7000 }), 0));
  assert.equal(over?.code, 'too_large', String(over));
  assert.match(over.message, /7000 x 7000 would need 1215 MiB, more than the 1024 MiB allowed/);

  const big = alphaSprite({ width: 6200, height: 6200 });
  const small = spriteFile({ width: 32, height: 1, bpp: 1 });
  const file = new Uint8Array(small.length + big.length - 12);
  file.set(small);
  file.set(big.subarray(12), small.length);
  [2, 16, 4 + file.length].forEach((v, i) => new DataView(file.buffer).setUint32(i * 4, v, true));
  for (const [bytes, index] of [
    [big, 0],
    [file, 1],
  ]) {
    const image = await decode(bytes, index);
    assert.deepEqual([image.width, image.height], [6200, 6200], `sprite ${index}`);
    assert.deepEqual([...image.rgba.subarray(0, 4)], [0x40, 0x40, 0x40, 0x80], `sprite ${index}`);
    assert.deepEqual([...image.rgba.subarray(image.rgba.length - 4)], [0x40, 0x40, 0x40, 0x80], `sprite ${index}`);
  }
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
// JavaScript saw as a bare number). A file of 1.8 GB, more than the
// module's memory holds beside the add-on's buffers, is read where it
// lies. When the module's memory runs out, the call says so and the next
// works as in a fresh module.
test(
  'large files are listed and read, and running out of memory is told and left behind',
  { timeout: 120000 },
  async () => {
    const large = spriteFile({ width: 12000, height: 12000, bpp: 32 });
    const sprites = await identify(large);
    assert.deepEqual(
      sprites.map((s) => [s.width, s.height, s.bpp]),
      [[12000, 12000, 32]],
    );
    const tooLarge = await refusal(decode(large, 0));
    assert.equal(tooLarge?.code, 'too_large', String(tooLarge));

    const long = spriteFile({ width: 9000, height: 9000, bpp: 32, tail: 1500 << 20 });
    const read = await decode(long, 0);
    assert.deepEqual([read.width, read.height, read.rgba.length], [9000, 9000, 9000 * 9000 * 4]);

    // Within the budget, but with 1.5 GB of the module's memory taken the
    // add-on has no room for its bitmap (which failed as write_failed, a
    // code index.d.ts does not list); once that is let go, the largest
    // sprite the budget allows decodes.
    const { pkg, wrapper } = await countedPackage();
    const sprite = spriteFile({ width: 9000, height: 9000, bpp: 32 });
    await pkg.identify(sprite);
    const taken = wrapper.module._malloc(1500 << 20);
    assert.notEqual(taken, 0);
    const error = await refusal(pkg.decode(sprite, 0));
    assert.ok(error instanceof pkg.SpriteError, String(error));
    assert.equal(error.code, 'no_memory', error.message);
    wrapper.module._free(taken);
    const largest = await pkg.decode(spriteFile({ width: 16384, height: 8000, bpp: 1 }), 0);
    assert.deepEqual([largest.width, largest.height], [16384, 8000]);
  },
);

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

// The module tells where its records keep each field and the codes of its
// outcomes: index.js reads no field it does not lay out, and index.d.ts
// lists every code but success and an output not written, which the web,
// writing no files, never meets.
test("the records and the codes are the module's", async () => {
  const { default: create, wasmBinary } = await import('../package/mirvane.mjs');
  const m = await create({ print: () => {}, printErr: () => {}, wasmBinary: Buffer.from(wasmBinary, 'base64') });
  const text = m._mirvane_layout();
  const layout = JSON.parse(m.UTF8ToString(text));
  m._mirvane_free(text);
  const source = readFileSync(new URL('../package/index.js', import.meta.url), 'utf8');
  for (const [name, record] of [
    ['record', layout.decoded],
    ['encodedRecord', layout.encoded],
    ['formRecord', layout.form],
  ]) {
    const read = new Set([...source.matchAll(new RegExp(`\\b${name}\\.([a-z_]+)`, 'g'))].map((x) => x[1]));
    assert.ok(read.size >= 5, `index.js reads ${name} fields`);
    for (const field of read) assert.equal(typeof record[field], 'number', `${name}.${field}`);
  }
  const types = readFileSync(new URL('../package/index.d.ts', import.meta.url), 'utf8');
  const union = types.match(/type SpriteErrorCode =([^;]*);/)[1];
  const listed = [...union.matchAll(/'([a-z_]+)'/g)].map((x) => x[1]).sort();
  assert.deepEqual(listed, layout.codes.filter((code) => code !== 'ok' && code !== 'write_failed').sort());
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
  const made = await encodePNG(image);
  assert.ok(Buffer.from(made).includes('pHYs') && sameRGBA(rgbaOfPNG(made).rgba, rgbaOfPNG(png).rgba));
  await assert.rejects(encodePNG({ ...image, rgba: image.rgba.subarray(4) }), TypeError);
  await assert.rejects(decode(file, 5), RangeError);
  await assert.rejects(identify(new Uint8Array(3)), SpriteError);
});

// 33 x 9 pixels of `colours` colours, every seventh transparent.
function testPicture(colours) {
  const width = 33;
  const height = 9;
  const rgba = new Uint8Array(width * height * 4);
  for (let i = 0; i < width * height; i++) {
    if (i % 7 === 3) continue;
    const k = i % colours;
    rgba.set([(k * 53) & 255, (255 - k * 29) & 255, (k * 97) & 255, 255], i * 4);
  }
  return { width, height, rgba };
}

test('encode gives the bytes riscos-sprite create writes', { skip: !native }, async () => {
  const cases = [
    [{}, 12],
    [{}, 300],
    [{ depth: 8 }, 12],
    [{ depth: 16 }, 12],
    [{ depth: 32 }, 12],
    [{ mode: 12 }, 12],
    [{ mode: 20 }, 12],
    [{ mode: 28 }, 200],
    [{ palette: 'default', depth: 4, dither: true }, 300],
    [{ palette: 'default' }, 12],
    [{ alpha: true }, 12],
    [{ dpi: '90x45' }, 12],
    [{ dpi: 180 }, 4],
    [{ mode: 12, pixels: 'as-is' }, 12],
    [{ dpi: '90x45', pixels: 'keep-shape' }, 12],
  ];
  const dir = mkdtempSync(join(tmpdir(), 'mirvane-encode-'));
  try {
    for (const [options, colours] of cases) {
      const picture = testPicture(colours);
      writeFileSync(join(dir, 'pic.png'), pngOf(picture.width, picture.height, picture.rgba));
      // encode() keeps a picture's shape and its alpha in a mask, as
      // create does when told so.
      const args = ['create', '--force', '--pixels', 'keep-shape'];
      for (const [key, value] of Object.entries(options)) {
        args.push(key === 'alpha' ? '--alpha-mask' : `--${key}`);
        if (value !== true) args.push(String(value));
      }
      args.push(join(dir, 'out,ff9'), join(dir, 'pic.png'));
      const made = spawnSync(join(native, 'riscos-sprite'), args);
      assert.equal(made.status, 0, `${JSON.stringify(options)}: ${made.stderr}`);
      const bytes = await encode([{ name: 'pic', ...picture }], options);
      assert.deepEqual(Buffer.from(bytes), readFileSync(join(dir, 'out,ff9')), JSON.stringify(options));
    }
  } finally {
    rmSync(dir, { recursive: true, force: true });
  }
});

test('encode makes files of several sprites and refuses what cannot be', async () => {
  const a = testPicture(4);
  const b = testPicture(40);
  const file = await encode(
    [
      { name: 'One', ...a },
      { name: 'two', ...b },
    ],
    { mode: 28 },
  );
  const sprites = await identify(file);
  assert.deepEqual(
    sprites.map((s) => [s.name, s.width, s.height, s.bpp]),
    [
      ['one', 33, 9, 8],
      ['two', 33, 9, 8],
    ],
  );
  const back = await decode(file, 1);
  assert.deepEqual([...back.rgba.subarray(0, 8)], [...b.rgba.subarray(0, 8)]);
  // Too many colours for the depth, and what would hold them, in
  // encode()'s own words.
  for (const [options, words] of [
    [{ depth: 4 }, "more than the 16 that 4 bits a pixel hold; give a greater depth, or palette: 'default'"],
    [{ mode: 12 }, "more than the 16 that 4 bits a pixel hold; give palette: 'default' with dither: true"],
  ]) {
    await assert.rejects(
      encode([{ name: 'x', ...testPicture(40) }], options),
      (e) => e instanceof SpriteError && e.code === 'unsupported' && e.message.includes(words),
      JSON.stringify(options),
    );
  }
  const dithered = await encode([{ name: 'x', ...testPicture(40) }], { mode: 12, palette: 'default', dither: true });
  assert.equal((await identify(dithered))[0].bpp, 4);
  await assert.rejects(encode([{ name: 'x', width: 2, height: 2, rgba: new Uint8Array(3) }]), TypeError);
});

test("a picture keeps its shape in a mode's pixels unless taken as it is", async () => {
  const icon = { name: 'icon', width: 34, height: 17, rgba: new Uint8Array(34 * 17 * 4).fill(255) };
  for (const [options, height] of [
    [{ mode: 12 }, 9],
    [{ mode: 12, pixels: 'keep-shape' }, 9],
    [{ mode: 12, pixels: 'as-is' }, 17],
    [{ dpi: '90x45', pixels: 'as-is' }, 17],
  ]) {
    const [sprite] = await identify(await encode([icon], options));
    assert.deepEqual([sprite.width, sprite.height], [34, height], JSON.stringify(options));
  }
});

// The caller's arguments are judged where they come in, each refusal
// naming what it refuses; no value passes as text that could stand for
// another option, and what the module rules on (a name's characters, the
// depths and modes there are) it refuses as an argument too.
test('encode refuses arguments of the wrong type or value, naming them', async () => {
  const a = testPicture(4);
  const one = (sprite) => [{ name: 'x', ...a, ...sprite }];
  const refused = [
    [one({}), { depth: '32\nmode=12' }, TypeError, 'option depth'],
    [one({}), { 'depth=32\nalpha': true }, TypeError, 'no option "depth=32\\nalpha"'],
    [one({}), { depth: 8, alpha: 'yes' }, TypeError, 'option alpha'],
    [one({}), { dpi: '90x45\nmode=12' }, RangeError, 'option dpi'],
    [one({}), { palette: 'default\ndither=yes' }, RangeError, 'option palette'],
    [one({}), { palette: 1 }, TypeError, 'option palette'],
    [one({}), { mode: 2 ** 32 + 12 }, RangeError, 'option mode'],
    [one({}), { mode: 12.5 }, RangeError, 'option mode'],
    [one({}), { depth: 0 }, RangeError, 'option depth'],
    [one({}), { depth: 3 }, RangeError, 'depth'],
    [one({}), { mode: 29 }, RangeError, 'mode 29'],
    [one({}), { mode: 12, alpha: true }, RangeError, 'alpha needs the new format'],
    [one({}), { mode: 12, dpi: 90 }, RangeError, 'give mode or dpi, not both'],
    [one({}), { pixels: 'asis' }, RangeError, "option pixels must be 'as-is' or 'keep-shape'"],
    [one({}), { pixels: 'as-is\nmode=12' }, RangeError, 'option pixels'],
    [one({}), { pixels: true }, TypeError, 'option pixels'],
    [one({}), 'depth=8', TypeError, 'options must be an object'],
    [one({ width: 2 ** 32 + 1 }), {}, RangeError, 'sprites[0].width'],
    [one({ width: 1.9 }), {}, RangeError, 'sprites[0].width'],
    [one({ width: 2.5 }), {}, RangeError, 'sprites[0].width'],
    [one({ height: -1 }), {}, RangeError, 'sprites[0].height'],
    [one({ width: '2' }), {}, TypeError, 'sprites[0].width'],
    [one({ name: 'a\0b' }), {}, RangeError, 'sprites[0].name'],
    [one({ name: 'much_too_long' }), {}, RangeError, 'sprites[0].name'],
    [one({ name: 7 }), {}, TypeError, 'sprites[0].name'],
    [one({ rgba: 'pixels' }), {}, TypeError, 'sprites[0].rgba'],
    [
      [
        { name: 'x', ...a },
        { name: 'X', ...a },
      ],
      {},
      RangeError,
      'sprites[1].name',
    ],
    [[{ name: 'x', ...a }, null], {}, TypeError, 'sprites[1]'],
    [5, {}, TypeError, 'sprites must be'],
    ['pic', {}, TypeError, 'sprites must be'],
    [undefined, {}, TypeError, 'sprites must be'],
  ];
  for (const [pictures, options, kind, words] of refused) {
    await assert.rejects(
      encode(pictures, options),
      // In encode()'s terms, never the command line's flags.
      (e) => e instanceof kind && e.message.includes(words) && !e.message.includes('--'),
      `${JSON.stringify(options)} ${String(pictures?.[0]?.width ?? pictures)}: ${kind.name} naming ${words}`,
    );
  }
  // Options not given, as undefined or null, take their default.
  const plain = await encode(one({}));
  assert.deepEqual(await encode(one({}), { depth: undefined, dither: null }), plain);
  assert.deepEqual(await encode(one({}), null), plain);
});

// The module judges the form and the names it is handed for itself, as
// if index.js had let anything through: a field out of range or a name
// with a NUL in it is refused as the caller's argument.
test('the module refuses a form or a name JavaScript would not hand it', async () => {
  const { default: create, wasmBinary } = await import('../package/mirvane.mjs');
  const m = await create({ print: () => {}, printErr: () => {}, wasmBinary: Buffer.from(wasmBinary, 'base64') });
  const text = m._mirvane_layout();
  const layout = JSON.parse(m.UTF8ToString(text));
  m._mirvane_free(text);
  const put = (bytes) => {
    const at = m._malloc(Math.max(1, bytes.length));
    m.HEAPU8.set(bytes, at);
    return at;
  };
  const made = (name, fields) => {
    const form = m._malloc(layout.form.size);
    m.HEAPU8.fill(0, form, form + layout.form.size);
    for (const [field, value] of Object.entries({ mode: -1, ...fields }))
      m.HEAP32[(form + layout.form[field]) >>> 2] = value;
    const table = m._malloc(20);
    const words = [put(name), name.length, 1, 1, put([0, 0, 0, 255])];
    words.forEach((word, i) => (m.HEAPU32[(table >>> 2) + i] = word));
    const encoded = m._mirvane_encode(1, table, table + 4, table + 8, table + 12, table + 16, form);
    const at = (field) => m.HEAP32[(encoded + layout.encoded[field]) >>> 2];
    const out = {
      outcome: at('outcome'),
      argument: at('argument'),
      message: at('outcome') === 0 ? '' : m.UTF8ToString(at('message')),
    };
    m._mirvane_free_encoded(encoded);
    return out;
  };
  const name = [...new TextEncoder().encode('x')];
  assert.equal(made(name, {}).outcome, 0);
  for (const [bytes, fields, words] of [
    [name, { palette: 7 }, 'palette'],
    [name, { dither: 2 }, 'dither'],
    [name, { pixels: 2 }, 'pixels'],
    [name, { pixels: -1 }, 'pixels'],
    [name, { mode: -5 }, 'mode'],
    [name, { mode: 3 }, 'mode 3'],
    [name, { x_dpi: 90 }, 'dots per inch'],
    [name, { depth: 5 }, 'depth'],
    [[0x61, 0, 0x62], {}, 'name'],
    [[], {}, 'name'],
  ]) {
    const got = made(bytes, fields);
    assert.notEqual(got.outcome, 0, JSON.stringify(fields));
    assert.notEqual(got.argument, 0, JSON.stringify(fields));
    assert.ok(got.message.includes(words), `${JSON.stringify(fields)}: ${got.message}`);
  }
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
  new DataView(parts[1].buffer, parts[1].byteOffset).setUint32(
    40,
    ((31 << 27) | (90 << 14) | (90 << 1) | 1) >>> 0,
    true,
  );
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
    if (alone instanceof Error) {
      assert.equal(each[k].constructor, alone.constructor, `${index}: ${each[k]}`);
      assert.deepEqual([each[k].code, each[k].message], [alone.code, alone.message]);
    } else {
      assert.deepEqual(
        [each[k].width, each[k].height, each[k].pixelShape],
        [alone.width, alone.height, alone.pixelShape],
      );
      assert.ok(Buffer.from(each[k].rgba).equals(Buffer.from(alone.rgba)), `sprite ${index}`);
      // The same pixels, whichever writes the PNG.
      const [made, written] = [await encodePNG(each[k]), await toPNG(file, index)].map(rgbaOfPNG);
      assert.ok(sameRGBA(made.rgba, written.rgba) && sameRGBA(made.rgba, alone.rgba), `PNG of sprite ${index}`);
    }
  }
  assert.deepEqual(
    each.map((e) => (e instanceof Error ? (e.code ?? e.name) : e.height)),
    [2, 1, 'not_sprite', 'RangeError', 1],
  );
});

// The tarball, installed into an empty project, decodes a sprite with the
// README's three lines.
test(
  'the packed package installs and decodes',
  { skip: !process.env.MIRVANE_TARBALL || !fixtures ? 'needs the tarball and the fixtures' : false },
  () => {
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
  },
);

// One sprite file of one 4-bit sprite, 8 x 2 pixels, in `mode`.
function oneSprite(mode = 27) {
  const file = new Uint8Array(12 + 44 + 8);
  const view = new DataView(file.buffer);
  [1, 16, 16 + 52, 52].forEach((v, i) => view.setUint32(i * 4, v, true));
  file.set(new TextEncoder().encode('one'), 16);
  [0, 1, 0, 31, 44, 44, mode].forEach((v, i) => view.setUint32(28 + i * 4, v, true));
  for (let i = 56; i < file.length; i++) file[i] = (i * 37) & 0xff;
  return file;
}

// Files with one fault each, as users hand them over.
function faults() {
  const withWord = (at, v) => {
    const f = oneSprite();
    new DataView(f.buffer).setUint32(at, v, true);
    return f;
  };
  const head = (...bytes) =>
    Uint8Array.from(bytes.flatMap((b) => (typeof b === 'string' ? [...b].map((c) => c.charCodeAt(0)) : [b])));
  return [
    ['cut short', oneSprite().slice(0, 60)],
    ['cut in its header', oneSprite().slice(0, 30)],
    ['three bytes', new Uint8Array(3)],
    ['empty', new Uint8Array(0)],
    ['next_offset below a header', withWord(12, 20)],
    ['first offset past the end', withWord(4, 4000)],
    ['unknown mode', oneSprite(99)],
    ['a PNG image', head(0x89, 'PNG\r\n', 0x1a, '\n', 0, 0, 0, 13, 'IHDR', 0, 0, 0, 1, 0, 0, 0, 1, 8, 6, 0, 0, 0)],
    ['a JPEG image', head(0xff, 0xd8, 0xff, 0xe0, 0, 16, 'JFIF', 0, 1, 1, 0, 0, 1, 0, 1, 0, 0)],
    ['a GIF image', head('GIF89a', 1, 0, 1, 0, 0x80, 0, 0, 0, 0, 0, 255, 255, 255, ';')],
    ['a WebP image', head('RIFF', 26, 0, 0, 0, 'WEBPVP8L', 13, 0, 0, 0, 0x2f, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0)],
  ];
}

// What the command line says of `bytes` as a file: its code and its words
// after the file's name.
function nativeRefusal(bytes) {
  const dir = mkdtempSync(join(tmpdir(), 'mirvane-'));
  try {
    const file = join(dir, 'in');
    writeFileSync(file, bytes);
    const r = spawnSync(join(native, 'riscos-sprite'), ['convert', '--space', 'rgba32', file, join(dir, 'x.bits')]);
    const said = r.stderr.toString().trim();
    return { status: r.status, words: said.startsWith(`${file}: `) ? said.slice(file.length + 2) : said };
  } finally {
    rmSync(dir, { recursive: true, force: true });
  }
}

async function refusalOf(bytes, index = 0) {
  return decode(bytes, index).then(
    () => null,
    (e) => e,
  );
}

test("refusals are the command line's words", async (t) => {
  // A file of another image format is told as identify tells it (below).
  for (const [fault, bytes] of faults().filter(([f]) => !f.startsWith('a '))) {
    const error = await refusalOf(bytes);
    assert.ok(error instanceof SpriteError, `${fault}: ${error}`);
    // "sprite 0 NAME: " where the file lists it, "sprite 0: " where not.
    const label = /^sprite 0( [^:]*)?: /.exec(error.message);
    assert.ok(label, `${fault}: ${error.message}`);
    const words = error.message.slice(label[0].length);
    if (fault === 'cut short') assert.equal(words, 'truncated: the file ends at byte 60 but the sprite needs 64 bytes');
    if (!native) continue;
    const said = nativeRefusal(bytes);
    assert.equal(said.status, 1, `${fault}: the command line failed so`);
    assert.equal(words, said.words, fault);
    assert.equal(error.code, words.startsWith('truncated:') ? 'truncated' : 'not_sprite', fault);
  }
  if (!native) t.skip('no native riscos-sprite to compare the words with');
});

// One answer for a file of another format, whatever is asked of it: a
// whole PNG image too, whose bytes read as a sprite header would break
// another rule first.
test('a file of another image format is named, listed or decoded', async () => {
  const whole = ['a PNG image', pngOf(1, 1, new Uint8Array(4))];
  for (const [fault, bytes] of [...faults().filter(([f]) => f.startsWith('a ')), whole]) {
    for (const [asked, answer] of [
      ['identify', identify(bytes)],
      ['decode', decode(bytes)],
      ['toPNG', toPNG(bytes)],
      ['open', open(bytes).then((file) => file.decode(0))],
    ]) {
      await assert.rejects(
        answer,
        (e) => e instanceof SpriteError && e.code === 'not_sprite' && e.message === `${fault}, not a sprite file`,
        `${asked} of ${fault}`,
      );
    }
  }
});

test('an index the file has no sprite at is a RangeError naming the count', async () => {
  const one = oneSprite();
  for (const index of [1, -1, 2 ** 32, 2 ** 32 - 1, Number.NaN, 1.5, Infinity, '0']) {
    const error = await refusalOf(one, index);
    assert.ok(error instanceof RangeError, `${String(index)}: ${error}`);
    assert.equal(error.message, `sprite index ${String(index)} is out of range: the file has 1 sprite`);
  }
  // A file whose list breaks off after its first sprite: the second is
  // read as far as it goes and found cut, the third is out of range.
  const two = new Uint8Array(12 + 52 + 52);
  two.set(oneSprite().subarray(12), 12);
  two.set(oneSprite().subarray(12), 12 + 52);
  [3, 16, 16 + 52 + 52].forEach((v, i) => new DataView(two.buffer).setUint32(i * 4, v, true));
  for (const [end, needs] of [
    [112, 116],
    [100, 108], // in its header
  ]) {
    const cut = two.slice(0, end);
    assert.equal((await decode(cut, 0)).width, 8);
    const second = await refusalOf(cut, 1);
    assert.ok(second instanceof SpriteError, String(second));
    assert.equal(second.code, 'truncated');
    assert.equal(
      second.message,
      `sprite 1: truncated: the file ends at byte ${end} but the sprite needs ${needs} bytes`,
    );
  }
  const cut = two.slice(0, 112);
  const third = await refusalOf(cut, 2);
  assert.ok(third instanceof RangeError, String(third));
  assert.equal(third.message, 'sprite index 2 is out of range: the file lists 1 sprite, then breaks off');
});

test('a SpriteError crosses structuredClone and a worker with its code', async () => {
  const error = await refusalOf(oneSprite().slice(0, 60));
  assert.equal(error.name, 'SpriteError');
  const clone = structuredClone(error);
  const again = SpriteError.from(clone);
  assert.ok(again instanceof SpriteError);
  assert.deepEqual([again.code, again.message], [error.code, error.message]);
  const { MessageChannel } = await import('node:worker_threads');
  const channel = new MessageChannel();
  const received = new Promise((resolve) => channel.port2.once('message', resolve));
  channel.port1.postMessage(error);
  const posted = SpriteError.from(await received);
  channel.port1.close();
  assert.deepEqual([posted.code, posted.message], [error.code, error.message]);
  assert.equal(SpriteError.from(new Error('other')), null);
});

test('decoded pixels are a Uint8ClampedArray over a buffer of their own', async () => {
  const image = await decode(oneSprite(), 0);
  assert.ok(image.rgba instanceof Uint8ClampedArray);
  assert.equal(image.rgba.byteOffset, 0);
  assert.equal(image.rgba.buffer.byteLength, image.width * image.height * 4);
  const shared = new SharedArrayBuffer(oneSprite().length);
  new Uint8Array(shared).set(oneSprite());
  assert.deepEqual((await decode(new Uint8Array(shared), 0)).rgba, image.rgba);
  assert.deepEqual((await decode(shared, 0)).rgba, image.rgba);
});

// One buffer for every sprite of a file: each written over its first bytes,
// the rest left as it was; one too small, or not of bytes, is refused and
// left untouched.
test("decode writes into a buffer of the caller's", async () => {
  const pixels = (width, height, seed) =>
    Uint8ClampedArray.from({ length: width * height * 4 }, (_, i) => (i % 4 === 3 ? 255 : (i * seed) & 255));
  const pictures = [
    { name: 'wide', width: 5, height: 3, rgba: pixels(5, 3, 7) },
    { name: 'small', width: 2, height: 2, rgba: pixels(2, 2, 11) },
  ];
  const bytes = await encode(pictures);
  const file = await open(bytes);
  try {
    for (const backing of [ArrayBuffer, SharedArrayBuffer]) {
      const into = new Uint8ClampedArray(new backing(5 * 3 * 4 + 4)).fill(9);
      for (const [index, picture] of pictures.entries()) {
        const image = file.decode(index, { into });
        assert.equal(image.rgba.buffer, into.buffer);
        assert.deepEqual(
          [image.width, image.height, image.rgba.length],
          [picture.width, picture.height, picture.rgba.length],
        );
        assert.deepEqual(Array.from(image.rgba), Array.from(picture.rgba));
        assert.deepEqual(Array.from(into.subarray(-4)), [9, 9, 9, 9]);
      }
    }
    const again = await decode(bytes, 1, { into: new Uint8Array(16) });
    assert.deepEqual(Array.from(again.rgba), Array.from(pictures[1].rgba));

    const small = new Uint8Array(59).fill(3);
    assert.throws(() => file.decode(0, { into: small }), {
      name: 'RangeError',
      message: 'into holds 59 bytes, but sprite 0 needs 60 (5 x 3 x 4)',
    });
    assert.ok(small.every((byte) => byte === 3));
    for (const into of [new Uint16Array(60), new ArrayBuffer(60), [0]]) {
      assert.throws(() => file.decode(0, { into }), { name: 'TypeError' });
      await assert.rejects(decode(bytes, 0, { into }), { name: 'TypeError' });
    }
  } finally {
    file.close();
  }
});

// The types against a small usage file, as a TypeScript user with the
// DOM's types compiles it, under both module resolutions, and with the
// lib that names Disposable.
const tsc = join(repository, 'web/node_modules/.bin/tsc');
for (const resolution of ['nodenext', 'bundler', 'disposable']) {
  test(
    `the types compile under --strict with ${resolution} resolution`,
    { skip: !existsSync(tsc) ? 'needs typescript (npm ci in web/)' : false },
    () => {
      const r = spawnSync(tsc, [
        '--noEmit',
        '--strict',
        '-p',
        join(repository, `web/test/types/tsconfig.${resolution}.json`),
      ]);
      assert.equal(r.status, 0, r.stdout.toString() + r.stderr.toString());
    },
  );
}

// A plain `npm pack` of the package ships what its files name, and refuses
// to pack without the built module rather than ship a package that cannot
// load.
test('npm pack ships the module and refuses without it', () => {
  const dir = mkdtempSync(join(tmpdir(), 'mirvane-pack-'));
  try {
    const source = join(repository, 'web/package');
    for (const name of ['package.json', 'index.js', 'index.d.ts', 'README.md', 'CHANGELOG.md', 'LICENSE'])
      writeFileSync(join(dir, name), readFileSync(join(source, name)));
    const without = spawnSync('npm', ['pack', '--dry-run', '--json'], { cwd: dir });
    assert.notEqual(without.status, 0, 'packed without mirvane.mjs');
    assert.match(without.stderr.toString(), /mirvane\.mjs is missing/);
    writeFileSync(join(dir, 'mirvane.mjs'), 'export default null;\n');
    const halfway = spawnSync('npm', ['pack', '--dry-run', '--json'], { cwd: dir });
    assert.notEqual(halfway.status, 0, 'packed without mirvane.wasm');
    assert.match(halfway.stderr.toString(), /mirvane\.wasm is missing/);
    writeFileSync(join(dir, 'mirvane.wasm'), new Uint8Array(8));
    const packed = spawnSync('npm', ['pack', '--dry-run', '--json'], { cwd: dir });
    assert.equal(packed.status, 0, packed.stderr.toString());
    const files = JSON.parse(packed.stdout.toString())[0].files.map((f) => f.path);
    assert.deepEqual(files.sort(), [
      'CHANGELOG.md',
      'LICENSE',
      'README.md',
      'index.d.ts',
      'index.js',
      'mirvane.mjs',
      'mirvane.wasm',
      'package.json',
    ]);
    const manifest = JSON.parse(readFileSync(join(source, 'package.json'), 'utf8'));
    assert.equal(manifest.exports['./package.json'], './package.json');
    assert.equal(manifest.exports['./mirvane.wasm'], './mirvane.wasm');
    // No address stands in for one the project does not have.
    assert.doesNotMatch(JSON.stringify(manifest), /placeholder|\.invalid/);
  } finally {
    rmSync(dir, { recursive: true, force: true });
  }
});

// The package with its module wrapped so that every call into it is
// counted: index.js beside a mirvane.mjs that hands out the real module
// (as `module` too, the modules made as `created`), each of its functions
// counted.
async function countedPackage() {
  const dir = mkdtempSync(join(tmpdir(), 'mirvane-counted-'));
  writeFileSync(join(dir, 'index.js'), readFileSync(join(repository, 'web/package/index.js')));
  const real = JSON.stringify(join(repository, 'web/package/mirvane.mjs'));
  writeFileSync(
    join(dir, 'mirvane.mjs'),
    [
      `import create from ${real};`,
      `export { wasmBinary } from ${real};`,
      'export const calls = {};',
      'export let module;',
      'export let created = 0;',
      'export default async (options) => {',
      '  const m = await create(options);',
      '  module = m;',
      '  created++;',
      "  for (const name of Object.keys(m).filter((k) => k.startsWith('_mirvane'))) {",
      // The module replaces a function by its export at the first call:
      // the replacement is kept beneath the count.
      '    let f = m[name];',
      '    calls[name] = 0;',
      '    const counted = (...args) => (calls[name]++, f(...args));',
      '    Object.defineProperty(m, name, { get: () => counted, set: (g) => (f = g) });',
      '  }',
      '  return m;',
      '};',
    ].join('\n'),
  );
  const pkg = await import(join(dir, 'index.js'));
  const wrapper = await import(join(dir, 'mirvane.mjs'));
  rmSync(dir, { recursive: true, force: true });
  return { pkg, calls: wrapper.calls, wrapper };
}

// The rows go into the result as they come, and what a call took of the
// module's memory, which never shrinks, serves the next: decoding a large
// sprite and making its PNG again and again grows it no further than the
// first time did (it grew by an image more, where what the add-on keeps
// for the process split it), and it never holds two images. The result's
// buffer is its own, to transfer.
test('the module holds no image of its own and grows only at the first decode', async () => {
  const { pkg, wrapper } = await countedPackage();
  const bytes = spriteFile({ width: 4096, height: 4096, bpp: 1, fill: 0x0f });
  const first = await pkg.decode(bytes, 0);
  await pkg.toPNG(bytes, 0);
  const grown = wrapper.module.HEAPU8.length;
  for (let i = 0; i < 3; i++) {
    assert.ok(Buffer.from((await pkg.decode(bytes, 0)).rgba).equals(Buffer.from(first.rgba)));
    await pkg.toPNG(bytes, 0);
  }
  assert.equal(wrapper.module.HEAPU8.length, grown, 'grown again');
  assert.ok(grown < 2 * first.rgba.length, `${grown} bytes of module memory for an image of ${first.rgba.length}`);
  const moved = structuredClone(first.rgba.buffer, { transfer: [first.rgba.buffer] });
  assert.deepEqual([first.rgba.byteLength, moved.byteLength], [0, 4096 * 4096 * 4]);
});

// Its memory never shrinks, so a module grown large that no file has been
// open in for a few seconds is let go, and made again at the next call
// from the code compiled for the first; an open file keeps its module as
// long as it is open, and a module that met only small sprites stays. The
// test moves the clock on itself: a minute passes at once, however busy
// the machine, and nothing else happens meanwhile.
test('a large module no file has been open in for a while is let go', { timeout: 60000 }, async (t) => {
  const compile = WebAssembly.compile;
  let compiles = 0;
  WebAssembly.compile = (...args) => (compiles++, compile(...args));
  t.after(() => (WebAssembly.compile = compile));
  const { pkg, wrapper } = await countedPackage();
  t.mock.timers.enable({ apis: ['setTimeout'] });
  const aMinute = () => t.mock.timers.tick(60000);
  const small = oneSprite();
  await pkg.decode(small, 0);
  aMinute();
  const large = spriteFile({ width: 4096, height: 4096, bpp: 1, fill: 0x0f });
  const want = (await pkg.decode(large, 0)).rgba;
  assert.equal(wrapper.created, 1, 'a small module let go');
  const file = await pkg.open(large);
  aMinute();
  assert.ok(Buffer.from(file.decode(0).rgba).equals(Buffer.from(want)));
  assert.equal(wrapper.created, 1, 'let go while a file was open');
  file.close();
  aMinute();
  assert.ok(Buffer.from((await pkg.decode(large, 0)).rgba).equals(Buffer.from(want)));
  assert.equal(wrapper.created, 2, 'not let go once idle');
  assert.equal(compiles, 1, 'compiled again');
});

// The wait before a large module is let go keeps no process alive: once a
// program's last call has returned, no timer of the package's holds its
// event loop, and it ends. (One still running after a minute is stopped,
// failing the test.)
test('a program ends without waiting for its module to be let go', () => {
  const file = join(mkdtempSync(join(tmpdir(), 'mirvane-exit-')), 'large.spr');
  writeFileSync(file, spriteFile({ width: 4096, height: 4096, bpp: 1, fill: 0x0f }));
  const index = new URL('../package/index.js', import.meta.url).href;
  const program = `const { decode } = await import(${JSON.stringify(index)});
    const { readFileSync } = await import('node:fs');
    await decode(readFileSync(${JSON.stringify(file)}), 0);
    console.log(JSON.stringify(process.getActiveResourcesInfo()));`;
  const run = spawnSync(process.execPath, ['--input-type=module', '-e', program], {
    encoding: 'utf8',
    timeout: 60000,
  });
  rmSync(dirname(file), { recursive: true, force: true });
  assert.equal(run.status, 0, run.error?.message ?? run.stderr);
  assert.ok(!JSON.parse(run.stdout).includes('Timeout'), `what held it once done: ${run.stdout}`);
});

// `count` 4-bit sprites of 8 x 2 pixels, sprite k's first pixel word k.
function manySprites(count) {
  const sprite = oneSprite().subarray(12);
  const file = new Uint8Array(12 + count * sprite.length);
  const view = new DataView(file.buffer);
  [count, 16, 16 + count * sprite.length].forEach((v, i) => view.setUint32(i * 4, v, true));
  for (let k = 0; k < count; k++) {
    file.set(sprite, 12 + k * sprite.length);
    view.setUint32(12 + k * sprite.length + 44, k, true);
  }
  return file;
}

// open() keeps a copy, whatever holds the bytes: a Node Buffer's slice()
// would share them. A one-call form reads them where they lie and lets
// go of them.
test('an opened file is a copy of the bytes, a Buffer and a shared view alike', async () => {
  const want = await decode(oneSprite(), 0);
  const shared = new Uint8Array(new SharedArrayBuffer(oneSprite().length));
  shared.set(oneSprite());
  for (const bytes of [oneSprite(), Buffer.from(oneSprite()), shared]) {
    const file = await open(bytes);
    bytes.fill(0);
    assert.deepEqual(file.decode(0), want, bytes.constructor.name);
    file.close();
  }
});

test('an opened file of 5,000 sprites is listed once and each sprite decoded once', async () => {
  const { pkg, calls } = await countedPackage();
  const bytes = manySprites(5000);
  const file = await pkg.open(bytes);
  bytes.fill(0); // copied in: the caller's bytes are its own again
  assert.equal(file.sprites.length, 5000);
  assert.equal(file.sprites, file.sprites, 'listed at the first ask, then kept');
  // Pixel 0 is the low nibble of the sprite's first word, k's: its colour
  // as a one-sprite file of that word gives it.
  const colours = [];
  for (let v = 0; v < 16; v++) {
    const one = oneSprite();
    new DataView(one.buffer).setUint32(56, v, true);
    colours.push((await decode(one, 0)).rgba.slice(0, 4));
  }
  for (let k = 0; k < 5000; k++) {
    const image = file.decode(k);
    assert.equal(image.width, 8);
    assert.deepEqual(image.rgba.subarray(0, 4), colours[k & 15], `sprite ${k}`);
  }
  assert.equal((await file.toPNG(4999)).subarray(1, 4).toString(), '80,78,71');
  assert.throws(() => file.decode(5000), RangeError);
  file.close();
  file.close();
  assert.throws(() => file.decode(0), TypeError);
  assert.deepEqual(
    Object.fromEntries(Object.entries(calls).filter(([, n]) => n > 0)),
    {
      _mirvane_layout: 1,
      _mirvane_load: 1,
      _mirvane_open: 1,
      _mirvane_list: 1,
      _mirvane_count: 5002,
      _mirvane_decode: 5001,
      _mirvane_free: 2,
      _mirvane_free_decoded: 5001,
      _mirvane_close: 1,
    },
    'calls into the module',
  );
});

test('open takes a Blob and is disposed of by using', async () => {
  const blob = new Blob([oneSprite()]);
  const file = await open(blob);
  assert.equal(file.decode(0).width, 8);
  assert.equal((await decode(blob, 0)).width, 8);
  assert.equal((await identify(blob))[0].name, 'one');
  if (typeof Symbol.dispose === 'symbol') {
    file[Symbol.dispose]();
    assert.throws(() => file.decode(0), TypeError);
  } else {
    file.close();
  }
});

// Names as RISC OS shows them, bytes 0x80-0xFF in its Latin-1, and the
// same names made safe for a file as `convert --all` writes its outputs.
test('names in RISC OS Latin-1 and as file names', { skip: !native }, async () => {
  const names = [
    [0xa3, 0x61, 0x8c],
    [0x2e, 0x83],
    [0x61, 0x2f, 0x62],
  ];
  const size = 44 + 4;
  const file = new Uint8Array(12 + size * names.length);
  const view = new DataView(file.buffer);
  [names.length, 16, 16 + size * names.length].forEach((v, i) => view.setUint32(i * 4, v, true));
  names.forEach((name, k) => {
    const at = 12 + k * size;
    view.setUint32(at, size, true);
    file.set(name, at + 4);
    [0, 0, 0, 31, 44, 44, 0].forEach((v, i) => view.setUint32(at + 16 + i * 4, v, true));
  });
  const sprites = await identify(file);
  assert.deepEqual(
    sprites.map((s) => s.name),
    ['£a…', '.<83>', 'a/b'],
  );
  const dir = mkdtempSync(join(tmpdir(), 'mirvane-'));
  try {
    writeFileSync(join(dir, 'Names,ff9'), file);
    mkdirSync(join(dir, 'out'));
    spawnSync(join(native, 'riscos-sprite'), ['convert', '--all', '-d', join(dir, 'out'), join(dir, 'Names,ff9')]);
    const written = readdirSync(join(dir, 'out')).sort();
    assert.deepEqual(
      sprites.map((s) => `Names-${s.index}-${s.fileName}.png`),
      written,
    );
    assert.deepEqual(written, ['Names-0-_a_.png', 'Names-1-_._.png', 'Names-2-a_b.png']);
  } finally {
    rmSync(dir, { recursive: true, force: true });
  }
});
