// SPDX-License-Identifier: MIT
// The package as a host of the read table in tests/read, which every host
// of the project is held to (tools/read_cases.h): each row's sprite listed
// with its size, decoded alone and among the others of its file through
// decodeEach, and written as a PNG, each showing what the table says an
// RGBA host shows.
import assert from 'node:assert/strict';
import { readFileSync } from 'node:fs';
import { test } from 'node:test';

import { decode, decodeEach, identify, toPNG } from '../package/index.js';
import { rgbaOfPNG, sameRGBA } from './png.mjs';

const table = new URL('../../tests/read/', import.meta.url);

// A PAM image of 8-bit RGB_ALPHA.
function pam(name) {
  const bytes = readFileSync(new URL(name, table));
  const end = bytes.indexOf('ENDHDR\n');
  assert.ok(end > 0, `${name}: no PAM header`);
  const fields = Object.fromEntries(
    bytes
      .subarray(0, end)
      .toString('latin1')
      .split('\n')
      .slice(1)
      .filter((line) => line.length > 0)
      .map((line) => line.split(' ')),
  );
  assert.deepEqual([fields.DEPTH, fields.MAXVAL, fields.TUPLTYPE], ['4', '255', 'RGB_ALPHA'], name);
  const rgba = bytes.subarray(end + 'ENDHDR\n'.length);
  assert.equal(rgba.length, fields.WIDTH * fields.HEIGHT * 4, name);
  return { width: Number(fields.WIDTH), height: Number(fields.HEIGHT), rgba };
}

// cases.tsv's rows by their file: the sprite, its label and the picture
// of the rgba column, the one this host's kind shows.
function tableRows() {
  const [head, ...lines] = readFileSync(new URL('cases.tsv', table), 'latin1').trimEnd().split('\n');
  const columns = head.split('\t');
  const files = new Map();
  for (const line of lines) {
    const cells = Object.fromEntries(line.split('\t').map((cell, i) => [columns[i], cell]));
    if (!files.has(cells.file)) files.set(cells.file, []);
    files.get(cells.file).push({ sprite: Number(cells.sprite), label: cells.label, want: pam(cells.rgba) });
  }
  return files;
}

test('every row of the read table shows as an RGBA host shows it', { timeout: 300000 }, async () => {
  const files = tableRows();
  assert.ok(files.size > 0, 'no files in the table');
  for (const [file, rows] of files) {
    const bytes = readFileSync(new URL(file, table));
    const listed = await identify(bytes);
    const each = await decodeEach(
      bytes,
      rows.map((row) => row.sprite),
    );
    for (const [k, row] of rows.entries()) {
      const what = `${file}[${row.sprite}] ${row.label}`;
      const sprite = listed[row.sprite];
      assert.equal(sprite.error, undefined, `${what}: ${sprite.error?.message}`);
      assert.deepEqual([sprite.width, sprite.height], [row.want.width, row.want.height], what);
      assert.ok(!(each[k] instanceof Error), `${what}: ${each[k]?.message}`);
      assert.ok(sameRGBA(each[k].rgba, row.want.rgba), `${what}: pixels through decodeEach`);
      const alone = await decode(bytes, row.sprite);
      assert.ok(sameRGBA(alone.rgba, row.want.rgba), `${what}: pixels`);
      const png = rgbaOfPNG(await toPNG(bytes, row.sprite));
      assert.deepEqual([png.width, png.height], [row.want.width, row.want.height], `${what}: PNG size`);
      assert.ok(sameRGBA(png.rgba, row.want.rgba), `${what}: PNG rows`);
    }
  }
});
