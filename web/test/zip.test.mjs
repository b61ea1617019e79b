// SPDX-License-Identifier: MIT
// The page's zip writer, read back by Python's zipfile: more entries than
// the classic end record counts, entries past its 4 GiB offsets (made to
// start early through the writer's limits), repeated names kept apart.
import assert from 'node:assert/strict';
import { spawnSync } from 'node:child_process';
import { mkdtempSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { test } from 'node:test';

import { zip } from '../page/zip.js';

const python = spawnSync('python3', ['-c', 'import zipfile'], { stdio: 'ignore' }).status === 0;
const skip = python ? false : 'needs python3 to read the archives back';

// What zipfile reads of `archive`: every entry's name and bytes as hex,
// after checking every entry's CRC.
async function readBack(archive) {
  const dir = mkdtempSync(join(tmpdir(), 'mirvane-zip-'));
  try {
    const file = join(dir, 'a.zip');
    writeFileSync(file, new Uint8Array(await archive.arrayBuffer()));
    const script = [
      'import json, sys, zipfile',
      'z = zipfile.ZipFile(sys.argv[1])',
      'assert z.testzip() is None',
      'print(json.dumps([[i.filename, z.read(i).hex()] for i in z.infolist()]))',
    ].join('\n');
    const r = spawnSync('python3', ['-c', script, file], { maxBuffer: 1 << 28 });
    assert.equal(r.status, 0, r.stderr.toString());
    return JSON.parse(r.stdout.toString());
  } finally {
    rmSync(dir, { recursive: true, force: true });
  }
}

// The count of entries the archive's end records give: the classic one's,
// or where it says so, its ZIP64 record's.
async function recordedCount(archive) {
  const bytes = new Uint8Array(await archive.arrayBuffer());
  const view = new DataView(bytes.buffer);
  const end = bytes.length - 22;
  assert.equal(view.getUint32(end, true), 0x06054b50);
  const classic = view.getUint16(end + 10, true);
  if (classic !== 0xffff) return classic;
  assert.equal(view.getUint32(end - 20, true), 0x07064b50, 'the ZIP64 locator');
  const record = Number(view.getBigUint64(end - 20 + 8, true));
  assert.equal(view.getUint32(record, true), 0x06064b50, 'the ZIP64 end record');
  return Number(view.getBigUint64(record + 32, true));
}

const entry = (name, ...bytes) => ({ name, bytes: Uint8Array.from(bytes) });

test('more entries than the classic end record counts', { skip, timeout: 120000 }, async () => {
  const count = 70000;
  const entries = Array.from({ length: count }, (_, k) => entry(`s-${k}.png`, k & 0xff, (k >> 8) & 0xff));
  const archive = await zip(entries);
  assert.equal(await recordedCount(archive), count);
  const read = await readBack(archive);
  assert.equal(read.length, count);
  for (const k of [0, 65535, 65536, count - 1]) {
    const hex = [k & 0xff, (k >> 8) & 0xff].map((b) => b.toString(16).padStart(2, '0')).join('');
    assert.deepEqual(read[k], [`s-${k}.png`, hex]);
  }
});

test('entries that start past the offsets the classic records hold', { skip }, async () => {
  const entries = ['a', 'b', 'c', 'd'].map((n, k) => entry(`${n}.png`, ...Array(40).fill(k)));
  const read = await readBack(await zip(entries, { limits: { entries: 0xffff, bytes: 100 } }));
  assert.deepEqual(
    read.map(([name, hex]) => [name, hex.length / 2, hex.slice(0, 2)]),
    [
      ['a.png', 40, '00'],
      ['b.png', 40, '01'],
      ['c.png', 40, '02'],
      ['d.png', 40, '03'],
    ],
  );
});

test('a name given twice is kept apart, as are names differing in case', { skip }, async () => {
  const names = ['Sprites-0-a.png', 'sprites-0-A.png', 'Sprites-0-a.png', 'Sprites-0-a (2).png', 'noext', 'noext'];
  const read = await readBack(await zip(names.map((n, k) => entry(n, k))));
  assert.deepEqual(
    read.map(([name]) => name),
    ['Sprites-0-a.png', 'sprites-0-A (2).png', 'Sprites-0-a (3).png', 'Sprites-0-a (2) (2).png', 'noext', 'noext (2)'],
  );
  assert.deepEqual(
    read.map(([, hex]) => hex),
    ['00', '01', '02', '03', '04', '05'],
  );
});

test('an entry of 4 GiB is refused, saying so', async () => {
  await assert.rejects(
    zip([{ name: 'huge.png', bytes: { length: 2 ** 32 } }]),
    /huge\.png: 4294967296 bytes are too many/,
  );
});
