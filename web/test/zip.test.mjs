// SPDX-License-Identifier: MIT
// The page's zip writer, read back by Python's zipfile and here, every
// entry's CRC checked against node:zlib's: more entries than the classic
// end record counts, repeated names kept apart.
import assert from 'node:assert/strict';
import { spawnSync } from 'node:child_process';
import { mkdtempSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { test } from 'node:test';
import { crc32 } from 'node:zlib';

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

// The entries of `archive` as its central directory lists them, through
// its ZIP64 record where the classic end record says so, each entry's CRC
// checked against its stored bytes; and whether ZIP64 was needed.
async function entriesOf(archive) {
  const bytes = new Uint8Array(await archive.arrayBuffer());
  const view = new DataView(bytes.buffer);
  const end = bytes.length - 22;
  assert.equal(view.getUint32(end, true), 0x06054b50);
  let count = view.getUint16(end + 10, true);
  let at = view.getUint32(end + 16, true);
  const zip64 = count === 0xffff;
  if (zip64) {
    assert.equal(view.getUint32(end - 20, true), 0x07064b50, 'the ZIP64 locator');
    const record = Number(view.getBigUint64(end - 20 + 8, true));
    assert.equal(view.getUint32(record, true), 0x06064b50, 'the ZIP64 end record');
    count = Number(view.getBigUint64(record + 32, true));
    at = Number(view.getBigUint64(record + 48, true));
  }
  const entries = [];
  for (let k = 0; k < count; k++) {
    assert.equal(view.getUint32(at, true), 0x02014b50, `central record ${k}`);
    const sum = view.getUint32(at + 16, true);
    const size = view.getUint32(at + 24, true);
    const nameLength = view.getUint16(at + 28, true);
    const name = new TextDecoder().decode(bytes.subarray(at + 46, at + 46 + nameLength));
    const local = view.getUint32(at + 42, true);
    assert.equal(view.getUint16(at + 10, true), 0, `${name}: stored`);
    assert.equal(view.getUint32(local, true), 0x04034b50, `${name}: its local record`);
    const data = local + 30 + view.getUint16(local + 26, true) + view.getUint16(local + 28, true);
    assert.equal(crc32(bytes.subarray(data, data + size)), sum, `${name}: CRC`);
    entries.push({ name, size });
    at += 46 + nameLength + view.getUint16(at + 30, true) + view.getUint16(at + 32, true);
  }
  return { entries, zip64 };
}

const entry = (name, ...bytes) => ({ name, bytes: Uint8Array.from(bytes) });

test('more entries than the classic end record counts', { skip, timeout: 120000 }, async () => {
  const count = 70000;
  const entries = Array.from({ length: count }, (_, k) => entry(`s-${k}.png`, k & 0xff, (k >> 8) & 0xff));
  // One entry larger than the pieces the archive is gathered in.
  entries[1].bytes = Uint8Array.from({ length: 3 << 20 }, (_, i) => (i * 7919) >>> 5);
  const archive = await zip(entries);
  const listed = await entriesOf(archive);
  assert.ok(listed.zip64, 'ZIP64 end records');
  assert.equal(listed.entries.length, count);
  const read = await readBack(archive);
  assert.equal(read.length, count);
  for (const k of [0, 65535, 65536, count - 1]) {
    const hex = [k & 0xff, (k >> 8) & 0xff].map((b) => b.toString(16).padStart(2, '0')).join('');
    assert.deepEqual(read[k], [`s-${k}.png`, hex]);
  }
});

test('a name given twice is kept apart, as are names differing in case', { skip }, async () => {
  const names = ['Sprites-0-a.png', 'sprites-0-A.png', 'Sprites-0-a.png', 'Sprites-0-a (2).png', 'noext', 'noext'];
  const archive = await zip(names.map((n, k) => entry(n, k)));
  const listed = await entriesOf(archive);
  assert.equal(listed.zip64, false);
  const read = await readBack(archive);
  assert.deepEqual(
    listed.entries.map(({ name }) => name),
    read.map(([name]) => name),
  );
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
