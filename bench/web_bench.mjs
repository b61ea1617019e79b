// SPDX-License-Identifier: MIT
// The WebAssembly build against the native one: 4096 x 4096 sprites decoded
// in Node (the SIMD build, one thread) and by the native command pinned to
// one core (`taskset -c 2`), medians of five runs. The native figure is a
// whole process (start, read, translate, write to /dev/null); the Node one
// is decode() alone (Identify, Translate and the RGBA copy out).
// Usage: node bench/web_bench.mjs NATIVE_BIN_DIR
import { spawnSync } from 'node:child_process';
import { mkdtempSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { performance } from 'node:perf_hooks';

import { decode } from '../web/package/index.js';

const native = process.argv[2];
const side = 4096;

// mode word, bits a pixel, palette entries, masked
const kinds = [
  ['1bpp', 18, 1, 0, false],
  ['4bpp_mask', 27, 4, 0, true],
  ['8bpp_pal256', 28, 8, 256, false],
  ['32bpp', (6 << 27) | (90 << 14) | (90 << 1) | 1, 32, 0, false],
];

function sprite(mode, bpp, entries, masked) {
  const rowWords = (side * bpp) / 32;
  const words = rowWords * side;
  const palette = entries * 8;
  const size = 44 + palette + words * 4 * (masked ? 2 : 1);
  const file = new Uint8Array(12 + size);
  const v = new DataView(file.buffer);
  [1, 16, 16 + size, size].forEach((x, i) => v.setUint32(i * 4, x, true));
  file.set(new TextEncoder().encode('bench'), 16);
  [rowWords - 1, side - 1, 0, 31, 44 + palette, masked ? 44 + palette + words * 4 : 44 + palette, mode >>> 0].forEach(
    (x, i) => v.setUint32(28 + i * 4, x, true),
  );
  for (let i = 0; i < entries; i++) v.setUint32(56 + i * 8, ((i << 8) | ((255 - i) << 16) | ((i * 7) << 24)) >>> 0, true);
  const image = 12 + 44 + palette;
  for (let w = 0; w < words; w++) {
    const y = Math.floor(w / rowWords);
    v.setUint32(image + w * 4, (Math.imul(y >> 6, 0x01010101) ^ Math.imul(w % rowWords >> 4, 0x00ff00ff)) >>> 0, true);
    if (masked) v.setUint32(image + (words + w) * 4, (w & 63) === 0 ? 0x0000ffff : 0xffffffff, true);
  }
  return file;
}

const median = (values) => values.sort((a, b) => a - b)[Math.floor(values.length / 2)];
const work = mkdtempSync(join(tmpdir(), 'mirvane-bench-'));
console.log('| 4096 x 4096 to RGBA | Node, WebAssembly SIMD | native, one core | ratio |');
console.log('|---|---:|---:|---:|');
try {
  for (const [name, mode, bpp, entries, masked] of kinds) {
    const bytes = sprite(mode, bpp, entries, masked);
    const file = join(work, `${name}.spr`);
    writeFileSync(file, bytes);
    await decode(bytes, 0); // the module, once
    const web = [];
    for (let i = 0; i < 5; i++) {
      const start = performance.now();
      await decode(bytes, 0);
      web.push(performance.now() - start);
    }
    const own = [];
    for (let i = 0; i < 5; i++) {
      const start = performance.now();
      spawnSync('taskset', ['-c', '2', join(native, 'riscos-sprite'), 'convert', '--space', 'rgba32', file, '/dev/null']);
      own.push(performance.now() - start);
    }
    const w = median(web);
    const n = median(own);
    console.log(`| ${name} | ${w.toFixed(1)} ms | ${n.toFixed(1)} ms | ${(w / n).toFixed(2)} |`);
  }
} finally {
  rmSync(work, { recursive: true, force: true });
}
