// SPDX-License-Identifier: MIT
// The npm package against the native build: every fixture, and every real
// sprite when the shared folder is there (skipped, saying so, when not),
// decodes to the bytes `riscos-sprite convert --all --space rgba32` writes;
// hostile files are refused with the reason the native host gives; a claim
// past the memory ceiling fails as out of memory, and the module goes on
// working.
import assert from 'node:assert/strict';
import { execFileSync, spawnSync } from 'node:child_process';
import { existsSync, mkdirSync, mkdtempSync, readdirSync, readFileSync, rmSync, statSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { basename, join } from 'node:path';
import { test } from 'node:test';
import { inflateSync } from 'node:zlib';

import { SpriteError, decode, encode, identify, toPNG } from '../package/index.js';
import { pngOf } from './png.mjs';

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

// A PNG of 8-bit RGB or RGBA, as the native host writes one, as RGBA:
// alpha as the file gives it, 255 without an alpha channel.
function rgbaOfPNG(png) {
  const view = new DataView(png.buffer, png.byteOffset, png.byteLength);
  let width = 0;
  let height = 0;
  let channels = 0;
  const data = [];
  for (let at = 8; at < png.length; ) {
    const length = view.getUint32(at);
    const type = Buffer.from(png.subarray(at + 4, at + 8)).toString('latin1');
    const body = png.subarray(at + 8, at + 8 + length);
    if (type === 'IHDR') {
      width = view.getUint32(at + 8);
      height = view.getUint32(at + 12);
      assert.equal(body[8], 8, 'bit depth');
      channels = { 2: 3, 6: 4 }[body[9]];
      assert.ok(channels, `colour type ${body[9]}`);
    }
    if (type === 'IDAT') data.push(body);
    at += 12 + length;
  }
  const raw = inflateSync(Buffer.concat(data));
  const stride = width * channels;
  const rows = [];
  let previous = new Uint8Array(stride);
  for (let y = 0; y < height; y++) {
    const filter = raw[y * (stride + 1)];
    const row = Uint8Array.from(raw.subarray(y * (stride + 1) + 1, (y + 1) * (stride + 1)));
    for (let x = 0; x < stride; x++) {
      const a = x >= channels ? row[x - channels] : 0;
      const b = previous[x];
      const c = x >= channels ? previous[x - channels] : 0;
      const p = a + b - c;
      const paeth = Math.abs(p - a) <= Math.abs(p - b) && Math.abs(p - a) <= Math.abs(p - c) ? a : Math.abs(p - b) <= Math.abs(p - c) ? b : c;
      row[x] = (row[x] + [0, a, b, (a + b) >> 1, paeth][filter]) & 255;
    }
    rows.push(row);
    previous = row;
  }
  const rgba = new Uint8Array(width * height * 4);
  rows.forEach((row, y) => {
    for (let x = 0; x < width; x++) {
      const out = (y * width + x) * 4;
      rgba.set([row[x * channels], row[x * channels + 1], row[x * channels + 2], channels === 4 ? row[x * channels + 3] : 255], out);
    }
  });
  return { width, height, rgba };
}

// Whether two RGBA images show the same: every byte, but no colour of a
// pixel of alpha 0, which no one sees.
function sameRGBA(got, want) {
  if (got.length !== want.length) return false;
  for (let i = 0; i < want.length; i += 4) {
    if (got[i + 3] !== want[i + 3]) return false;
    if (want[i + 3] === 0) continue;
    if (got[i] !== want[i] || got[i + 1] !== want[i + 1] || got[i + 2] !== want[i + 2]) return false;
  }
  return true;
}

// What the native host writes for every sprite of `file`, by index.
function nativeSprites(file) {
  const dir = mkdtempSync(join(tmpdir(), 'mirvane-'));
  try {
    spawnSync(join(native, 'riscos-sprite'), ['convert', '--all', '--space', 'rgba32', '-d', dir, file]);
    // Named BASE-INDEX-NAME.png, BASE the file's name without ,ff9 or .spr.
    const base = basename(file).replace(/(,ff9|\.spr)$/i, '');
    const out = new Map();
    for (const name of readdirSync(dir)) {
      const index = Number.parseInt(name.slice(base.length + 1), 10);
      out.set(index, rgbaOfPNG(readFileSync(join(dir, name))));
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

// New-format sprites with one-bit and alpha masks, beside the RGBA each
// must give, written from the format's rules.
test('new-format masks decode as the format says', { skip: !fixtures }, async () => {
  const files = filesIn(join(fixtures, 'masks')).filter((path) => path.endsWith('.spr'));
  assert.ok(files.length >= 90, `only ${files.length} fixtures`);
  for (const file of files) {
    const bytes = readFileSync(file);
    const [sprite] = await identify(bytes);
    assert.equal(sprite.error, undefined, `${file}: ${sprite.error?.message}`);
    const got = await decode(bytes, 0);
    assert.deepEqual([got.width, got.height], [sprite.width, sprite.height], file);
    const want = readFileSync(file.replace(/\.spr$/, '.rgba'));
    assert.ok(sameRGBA(got.rgba, want), `${file}: pixels`);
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

// A 1-bit sprite of 16384 x 16384 pixels with all its words: 32 MiB of
// file, a gigabyte of RGBA, past the module's ceiling.
function gigabyteClaim() {
  const words = 512 * 16384;
  const file = new Uint8Array(12 + 44 + words * 4);
  const view = new DataView(file.buffer);
  const fields = [1, 16, 16 + 44 + words * 4, 44 + words * 4];
  fields.forEach((v, i) => view.setUint32(i * 4, v, true));
  file.set(new TextEncoder().encode('huge'), 16);
  [511, 16383, 0, 31, 44, 44, 0].forEach((v, i) => view.setUint32(28 + i * 4, v, true));
  return file;
}

test('a claim past the memory ceiling fails as out of memory', async () => {
  const error = await decode(gigabyteClaim(), 0).then(
    () => null,
    (e) => e,
  );
  assert.ok(error instanceof SpriteError, String(error));
  assert.equal(error.code, 'no_memory');
  // The module is whole after it.
  const small = gigabyteClaim().slice(0, 12 + 44 + 4);
  const view = new DataView(small.buffer);
  [1, 16, 16 + 48, 48].forEach((v, i) => view.setUint32(i * 4, v, true));
  [0, 0].forEach((v, i) => view.setUint32(28 + i * 4, v, true));
  const image = await decode(small, 0);
  assert.equal(image.width, 32);
  assert.equal(image.height, 1);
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
  ];
  const dir = mkdtempSync(join(tmpdir(), 'mirvane-encode-'));
  try {
    for (const [options, colours] of cases) {
      const picture = testPicture(colours);
      writeFileSync(join(dir, 'pic.png'), pngOf(picture.width, picture.height, picture.rgba));
      const args = ['create'];
      for (const [key, value] of Object.entries(options)) {
        args.push(`--${key}`);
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
  const file = await encode([{ name: 'One', ...a }, { name: 'two', ...b }], { mode: 28 });
  const sprites = await identify(file);
  assert.deepEqual(sprites.map((s) => [s.name, s.width, s.height, s.bpp]), [['one', 33, 9, 8], ['two', 33, 9, 8]]);
  const back = await decode(file, 1);
  assert.deepEqual([...back.rgba.subarray(0, 8)], [...b.rgba.subarray(0, 8)]);
  const refused = [
    [[{ name: 'x', ...testPicture(40) }], { depth: 4 }, 'unsupported', 'more than the 16'],
    [[{ name: 'much_too_long', ...a }], {}, 'unsupported', 'at most 12'],
    [[{ name: 'x', ...a }, { name: 'X', ...a }], {}, 'unsupported', 'two sprites of one name'],
    [[{ name: 'x', ...a }], { depth: 3 }, 'unsupported', 'depth'],
    [[{ name: 'x', ...a }], { mode: 12, alpha: true }, 'unsupported', 'alpha'],
  ];
  for (const [pictures, options, code, words] of refused) {
    await assert.rejects(encode(pictures, options), (e) => e instanceof SpriteError && e.code === code && e.message.includes(words), JSON.stringify(options));
  }
  await assert.rejects(encode([{ name: 'x', width: 2, height: 2, rgba: new Uint8Array(3) }]), TypeError);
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

// Names as RISC OS shows them, bytes 0x80-0xFF in its Latin-1, and the
// same names made safe for a file as `convert --all` writes its outputs.
test('names in RISC OS Latin-1 and as file names', { skip: !native }, async () => {
  const names = [[0xa3, 0x61, 0x8c], [0x2e, 0x83], [0x61, 0x2f, 0x62]];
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
