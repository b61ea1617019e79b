// SPDX-License-Identifier: MIT
// What users of other image packages expect of this one: an indexed
// sprite's colour numbers and palette beside its RGBA, and its mode word;
// encode() with a palette of the caller's, as `create --palette FILE`
// makes it; add, remove and rename as the command line's edits write the
// file, byte for byte; names in RISC OS Latin-1 both ways; and the
// WebAssembly taken from where the caller says.
import assert from 'node:assert/strict';
import { spawnSync } from 'node:child_process';
import { mkdtempSync, readFileSync, rmSync, writeFileSync } from 'node:fs';
import { createServer } from 'node:http';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { test } from 'node:test';

import { SpriteError, add, decode, encode, identify, open, remove, rename } from '../package/index.js';
import { filesIn, fixtures, native, realSprites, repository } from './inputs.mjs';
import { pngOf } from './png.mjs';

// A 7 x 5 picture of `colours` colours, a few pixels transparent.
function picture(colours, name = 'pic') {
  const width = 7;
  const height = 5;
  const rgba = new Uint8Array(width * height * 4);
  for (let i = 0; i < width * height; i++) {
    if (i % 11 === 4) continue;
    const k = i % colours;
    rgba.set([(k * 53) & 255, (255 - k * 29) & 255, (k * 97) & 255, 255], i * 4);
  }
  return { name, width, height, rgba };
}

// The command line run in `dir`; its output files read back by name.
function cli(dir, ...args) {
  const r = spawnSync(join(native, 'riscos-sprite'), args, { cwd: dir });
  assert.equal(r.status, 0, `${args.join(' ')}: ${r.stderr}`);
}

test('an indexed sprite gives its colour numbers, its palette and its mode word', async () => {
  let checked = 0;
  const files = [
    ...filesIn(join(fixtures ?? '', 'sprite')),
    ...filesIn(join(fixtures ?? '', 'sprite_file')),
    ...filesIn(realSprites),
  ];
  for (const path of files) {
    const bytes = readFileSync(path);
    let file;
    let sprites;
    try {
      file = await open(bytes);
      sprites = file.sprites;
    } catch (error) {
      assert.ok(error instanceof SpriteError, `${path}: ${error}`);
      file?.close();
      continue;
    }
    for (const sprite of sprites.filter((s) => !s.error)) {
      const image = file.decode(sprite.index, { indices: true });
      const plain = file.decode(sprite.index);
      assert.deepEqual(image.rgba, plain.rgba, `${path}[${sprite.index}]: the same RGBA`);
      assert.equal(image.bpp, sprite.bpp, `${path}[${sprite.index}] bpp`);
      assert.equal(plain.mode, image.mode);
      if (sprite.bpp > 8) {
        assert.equal(image.indices, null);
        assert.equal(image.palette, null);
        continue;
      }
      assert.equal(image.palette.length, 3 * 2 ** sprite.bpp, `${path}[${sprite.index}] palette`);
      assert.equal(image.indices.length, image.width * image.height);
      // Every pixel that shows is the colour its number names.
      for (let i = 0; i < image.width * image.height; i++) {
        if (image.rgba[i * 4 + 3] === 0) continue;
        const k = image.indices[i] * 3;
        assert.deepEqual(
          [...image.palette.subarray(k, k + 3)],
          [...image.rgba.subarray(i * 4, i * 4 + 3)],
          `${path}[${sprite.index}] pixel ${i}`,
        );
      }
      checked++;
    }
    file.close();
  }
  assert.ok(!fixtures || checked >= 10, `only ${checked} indexed sprites`);

  // The numbers as they were made: a palette of the caller's, in its order.
  const colours = [
    [0, 0, 0],
    [255, 0, 0],
    [0, 255, 0],
    [0, 0, 255],
  ];
  const rgba = Uint8Array.from([1, 3, 2, 0, 3, 1].flatMap((k) => [...colours[k], 255]));
  const made = await encode([{ name: 'four', width: 3, height: 2, rgba }], { palette: colours });
  const back = await decode(made, 0, { indices: true });
  assert.deepEqual([...back.indices], [1, 3, 2, 0, 3, 1]);
  assert.deepEqual([...back.palette], colours.flat());
  assert.equal(back.bpp, 2);
  // A new-format sprite's mode word: its type in bits 27-30, 90 dpi.
  assert.equal(back.mode >>> 27, 2);
  assert.equal((back.mode >>> 1) & 0x1fff, 90);
  assert.equal((await decode(await encode([picture(3)], { mode: 12 }))).mode, 12);
});

test("encode with a palette of the caller's writes what create --palette FILE writes", { skip: !native }, async () => {
  const dir = mkdtempSync(join(tmpdir(), 'mirvane-palette-'));
  try {
    const colours = [
      [255, 255, 255],
      [200, 20, 20],
      [20, 200, 20],
      [20, 20, 200],
      [0, 0, 0],
    ];
    // A RISC OS palette file: VDU 19, colour, 16, red, green, blue.
    writeFileSync(join(dir, 'pal'), Uint8Array.from(colours.flatMap((c, n) => [19, n, 16, ...c])));
    const pic = picture(12);
    writeFileSync(join(dir, 'pic.png'), pngOf(pic.width, pic.height, pic.rgba));
    for (const [flags, options] of [
      [[], {}],
      [['--dither'], { dither: true }],
      [['--depth', '8'], { depth: 8 }],
    ]) {
      cli(dir, 'create', '--palette', 'pal', ...flags, 'out,ff9', 'pic.png');
      const want = readFileSync(join(dir, 'out,ff9'));
      rmSync(join(dir, 'out,ff9'));
      for (const palette of [colours, Uint8Array.from(colours.flat())]) {
        const got = await encode([pic], { palette, ...options });
        assert.deepEqual(Buffer.from(got), want, `${flags.join(' ')} ${palette.constructor.name}`);
      }
    }
  } finally {
    rmSync(dir, { recursive: true, force: true });
  }
  for (const [palette, kind, words] of [
    [[], RangeError, '1 to 256'],
    [new Uint8Array(257 * 3), RangeError, '1 to 256'],
    [new Uint8Array(4), RangeError, '3 (red, green, blue)'],
    [[[0, 0]], TypeError, 'palette[0]'],
    [[[0, 0, 256]], RangeError, 'palette[0][2]'],
    [[['0', 0, 0]], TypeError, 'palette[0][0]'],
    [{ length: 3 }, TypeError, 'option palette'],
  ]) {
    await assert.rejects(
      encode([picture(2)], { palette }),
      (e) => e instanceof kind && e.message.includes(words) && !e.message.includes('--'),
      words,
    );
  }
  await assert.rejects(
    encode([picture(2)], {
      palette: [
        [1, 2, 3],
        [4, 5, 6],
        [7, 8, 9],
      ],
      depth: 1,
    }),
    (e) => e instanceof RangeError && e.message.includes('3 colours, more than the 2'),
  );
});

test('add, remove and rename write what the command line writes', { skip: !native }, async () => {
  const dir = mkdtempSync(join(tmpdir(), 'mirvane-edits-'));
  try {
    const pictures = [picture(2, 'one'), picture(5, 'two'), picture(40, 'three')];
    pictures.forEach((p) => writeFileSync(join(dir, `${p.name}.png`), pngOf(p.width, p.height, p.rgba)));
    cli(dir, 'create', 'base,ff9', 'one.png', 'two.png');
    const base = readFileSync(join(dir, 'base,ff9'));
    const edited = (name) => {
      const bytes = readFileSync(join(dir, name));
      writeFileSync(join(dir, name), base);
      return bytes;
    };
    writeFileSync(join(dir, 'e,ff9'), base);
    cli(dir, 'add', '--mode', '28', 'e,ff9', 'three.png');
    assert.deepEqual(Buffer.from(await add(base, [pictures[2]], { mode: 28 })), edited('e,ff9'), 'add');
    // One of a name the file holds takes its place.
    cli(dir, 'add', '--name', 'ONE', 'e,ff9', 'three.png');
    assert.deepEqual(Buffer.from(await add(base, [{ ...pictures[2], name: 'ONE' }])), edited('e,ff9'), 'replace');
    // The sprites of another file, copied as they stand.
    cli(dir, 'create', 'other,ff9', 'three.png');
    const other = readFileSync(join(dir, 'other,ff9'));
    cli(dir, 'add', 'e,ff9', 'other,ff9');
    assert.deepEqual(Buffer.from(await add(base, other)), edited('e,ff9'), 'add a file');
    assert.deepEqual(Buffer.from(await add(base, new Blob([other]))), Buffer.from(await add(base, other)), 'a Blob');
    cli(dir, 'remove', 'e,ff9', 'ONE');
    assert.deepEqual(Buffer.from(await remove(base, 'ONE')), edited('e,ff9'), 'remove');
    cli(dir, 'remove', 'e,ff9', 'one', 'two');
    assert.deepEqual(Buffer.from(await remove(base, ['one', 'two'])), edited('e,ff9'), 'remove all');
    cli(dir, 'rename', 'e,ff9', 'two', 'Deux');
    assert.deepEqual(Buffer.from(await rename(base, 'two', 'Deux')), edited('e,ff9'), 'rename');
  } finally {
    rmSync(dir, { recursive: true, force: true });
  }
});

test('edits keep every other sprite byte for byte and refuse what would lose', async () => {
  const base = await encode([picture(2, 'one'), picture(5, 'two'), picture(300, 'three')]);
  const spritesOf = (bytes) => {
    const view = new DataView(bytes.buffer, bytes.byteOffset, bytes.byteLength);
    const out = new Map();
    for (let at = 12, n = 0; n < view.getUint32(0, true); n++) {
      const size = view.getUint32(at, true);
      const name = String.fromCharCode(...bytes.subarray(at + 4, at + 16)).replace(/\0.*/, '');
      out.set(name, Buffer.from(bytes.subarray(at, at + size)));
      at += size;
    }
    return out;
  };
  const before = spritesOf(base);
  const renamed = spritesOf(await rename(base, 'TWO', 'deux'));
  assert.deepEqual([...renamed.keys()], ['one', 'deux', 'three']);
  assert.deepEqual(renamed.get('one'), before.get('one'));
  assert.deepEqual(renamed.get('three'), before.get('three'));
  const removed = spritesOf(await remove(base, 'two'));
  assert.deepEqual(
    [...removed.entries()],
    [...before.entries()].filter(([name]) => name !== 'two'),
  );

  const tail = new Uint8Array(base.length + 3);
  tail.set(base);
  for (const [edit, kind, words] of [
    [() => remove(base, 'four'), RangeError, 'names[0]: the file holds no sprite named four; nothing was removed'],
    [() => remove(base, ['one', 'four']), RangeError, 'names[1]'],
    [() => remove(base, 5), TypeError, 'names must be'],
    [() => rename(base, 'one', 'TWO'), RangeError, 'to: the file holds another sprite named two'],
    [() => rename(base, 'four', 'five'), RangeError, 'from: the file holds no sprite named four'],
    [() => rename(base, 'one', 'much_too_long'), RangeError, 'at most 12'],
    [() => rename(base, 'one', 7), TypeError, 'to must be a string'],
    [() => add(base, [picture(2, 'x'), picture(2, 'X')]), RangeError, 'sprites[1].name'],
    [() => add(base, [picture(2, 'x')], { depth: 3 }), RangeError, 'depth'],
    [() => add(tail, [picture(2, 'x')]), SpriteError, '3 bytes follow its last sprite'],
    [() => add(pngOf(1, 1, new Uint8Array(4)), [picture(2, 'x')]), SpriteError, 'a PNG image'],
    [() => add(base, new Uint8Array(12)), SpriteError, 'the sprites added: not a sprite'],
  ]) {
    await assert.rejects(edit(), (e) => e instanceof kind && e.message.includes(words), words);
  }
  // A file of no sprites is a file to add to; removing every sprite leaves one.
  const empty = await remove(base, ['one', 'two', 'three']);
  assert.equal(empty.length, 12);
  assert.deepEqual(
    (await identify(await add(empty, [picture(2, 'x')]))).map((s) => s.name),
    ['x'],
  );
  // Renaming a sprite to its own name in another case keeps its place.
  assert.deepEqual(
    (await identify(await rename(base, 'one', 'ONE'))).map((s) => s.name),
    ['one', 'two', 'three'],
  );
});

test('names in RISC OS Latin-1 go through encode as identify gives them', async () => {
  const made = await encode([
    { ...picture(2), name: '£a…' },
    { ...picture(2), name: 'ŵé€' },
  ]);
  assert.deepEqual([...made.subarray(16, 19)], [0xa3, 0x61, 0x8c]);
  assert.deepEqual(
    (await identify(made)).map((s) => s.name),
    ['£a…', 'ŵé€'],
  );
  assert.deepEqual(
    (await identify(await rename(made, '£A…', 'naïve'))).map((s) => s.name),
    ['naïve', 'ŵé€'],
  );
  for (const name of ['a😀', 'a b', 'a\u00a0b', 'a\u0007', 'Ā', '']) {
    await assert.rejects(
      encode([{ ...picture(2), name }]),
      (e) => e instanceof RangeError && e.message.startsWith('sprites[0].name: '),
      JSON.stringify(name),
    );
  }
});

// The package imported afresh, as a program loads it: no module made yet.
async function freshPackage() {
  const dir = mkdtempSync(join(tmpdir(), 'mirvane-fresh-'));
  writeFileSync(join(dir, 'index.js'), readFileSync(join(repository, 'web/package/index.js')));
  writeFileSync(
    join(dir, 'mirvane.mjs'),
    `export { default, wasmBinary } from ${JSON.stringify(join(repository, 'web/package/mirvane.mjs'))};\n`,
  );
  const pkg = await import(join(dir, 'index.js'));
  rmSync(dir, { recursive: true, force: true });
  return pkg;
}

test('init takes the WebAssembly from a URL, a Response, a module or bytes', async () => {
  const wasm = readFileSync(join(repository, 'web/package/mirvane.wasm'));
  const file = await encode([picture(3)]);
  const requests = [];
  const server = await new Promise((resolve) => {
    const s = createServer((request, response) => {
      requests.push(request.url);
      if (request.url === '/mirvane.wasm') response.writeHead(200, { 'content-type': 'application/wasm' }).end(wasm);
      else if (request.url === '/plain.wasm') response.writeHead(200).end(wasm);
      else response.writeHead(404, 'Not Found').end();
    });
    s.listen(0, '127.0.0.1', () => resolve(s));
  });
  const at = (path) => `http://127.0.0.1:${server.address().port}${path}`;
  try {
    for (const [what, source] of [
      ['a URL served as WebAssembly', at('/mirvane.wasm')],
      ['a URL served as bytes', new URL(at('/plain.wasm'))],
      ['a Response', () => fetch(at('/mirvane.wasm'))],
      ['a WebAssembly.Module', () => WebAssembly.compile(wasm)],
      ['bytes', wasm],
    ]) {
      const pkg = await freshPackage();
      await pkg.init(typeof source === 'function' ? await source() : source);
      assert.deepEqual(
        (await pkg.identify(file)).map((s) => s.name),
        ['pic'],
        what,
      );
    }
    assert.deepEqual(requests, ['/mirvane.wasm', '/plain.wasm', '/mirvane.wasm']);

    // The code given is the code used: one with nothing in it cannot serve.
    const pkg = await freshPackage();
    await pkg.init(Uint8Array.of(0, 0x61, 0x73, 0x6d, 1, 0, 0, 0));
    await assert.rejects(pkg.identify(file));
    const missing = await freshPackage();
    await assert.rejects(
      missing.init(at('/missing.wasm')),
      (e) => e instanceof missing.SpriteError && e.code === 'unreadable' && e.message.includes('404'),
    );
    await assert.rejects(missing.init(5), TypeError);
    // Without init(), or after init() of nothing, the package's own copy.
    await missing.init();
    assert.equal((await missing.identify(file)).length, 1);
  } finally {
    server.close();
  }
});
