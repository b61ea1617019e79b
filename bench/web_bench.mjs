// SPDX-License-Identifier: MIT
// The package against a plain JavaScript decoder and the native build, side
// by side in one run on one core (the script runs itself, and the native
// programs, under `taskset -c CORE`):
// - decode() of a 4096 x 4096 8-bit sprite, into a new image each time and
//   into one image reused, against a plain JavaScript decoder of that one
//   case doing the same; against the host library's decoding of the same
//   file in memory, likewise, in a native process (decode_in_process); and
//   against the add-on's own translation, cold (the first of a process)
//   and warm (the ones after it, its buffers kept); beside them, the first
//   write to a fresh buffer of the image's size, which every decoder of a
//   new image pays before it computes anything;
// - toPNG() against `riscos-sprite convert --space rgba32`, which writes the
//   same RGBA PNG, and the native command's own choice (an indexed PNG);
// - the resident set of a fresh Node process after ten decodes, and the
//   least and most after any of them, against the image, with a new image
//   each time and into one image reused.
// Medians of five runs.
// Usage: node bench/web_bench.mjs NATIVE_BIN_DIR [CORE]   (the default build's
// bin: riscos-sprite, translate_cold and decode_in_process; scripts/web
// puts the module in web/package)
import { spawnSync } from "node:child_process";
import { mkdtempSync, rmSync, writeFileSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { performance } from "node:perf_hooks";

const native = process.argv[2];
const core = process.argv[3] ?? "2";
const script = new URL(import.meta.url).pathname;
if (!native) {
  console.error("usage: node bench/web_bench.mjs NATIVE_BIN_DIR [CORE]");
  process.exit(2);
}
if (!process.env.MIRVANE_BENCH_PINNED) {
  const run = spawnSync(
    "taskset",
    ["-c", core, process.execPath, script, ...process.argv.slice(2)],
    {
      stdio: "inherit",
      env: { ...process.env, MIRVANE_BENCH_PINNED: "1" },
    },
  );
  process.exit(run.status ?? 1);
}

const { decode, toPNG } = await import("../web/package/index.js");

// A one-sprite file of `width` x `height` pixels: mode 28 (8 bits) with a
// palette of 256 entries, or mode 18 (1 bit) with none; smooth bands, like
// a drawn picture rather than noise.
function sprite(width, height, bpp) {
  const rowWords = (width * bpp) / 32;
  const words = rowWords * height;
  const entries = bpp === 8 ? 256 : 0;
  const palette = entries * 8;
  const size = 44 + palette + words * 4;
  const file = new Uint8Array(12 + size);
  const v = new DataView(file.buffer);
  [1, 16, 16 + size, size].forEach((x, i) => v.setUint32(i * 4, x, true));
  file.set(new TextEncoder().encode("bench"), 16);
  [
    rowWords - 1,
    height - 1,
    0,
    31,
    44 + palette,
    44 + palette,
    bpp === 8 ? 28 : 18,
  ].forEach((x, i) => v.setUint32(28 + i * 4, x, true));
  for (let i = 0; i < entries; i++)
    v.setUint32(
      56 + i * 8,
      ((i << 8) | ((255 - i) << 16) | ((i * 7) << 24)) >>> 0,
      true,
    );
  const image = 12 + 44 + palette;
  const perByte = 8 / bpp;
  for (let y = 0; y < height; y++)
    for (let x = 0; x < width; x += perByte) {
      const band = ((x >> 6) + (y >> 6)) & 255;
      file[image + y * rowWords * 4 + x / perByte] =
        bpp === 8 ? band : band & 1 ? 0xf0 : 0x0f;
    }
  return file;
}

// What someone would write for this one case: an 8-bit sprite, no mask,
// whole words a row, its palette's entries (0xBBGGRR00) looked up per pixel;
// into a new image or, as decode() can, one of the caller's.
function plainDecode(bytes, into = null) {
  const v = new DataView(bytes.buffer, bytes.byteOffset, bytes.byteLength);
  const at = v.getUint32(4, true) - 4;
  const width = (v.getUint32(at + 16, true) + 1) * 4;
  const height = v.getUint32(at + 20, true) + 1;
  const image = at + v.getUint32(at + 32, true);
  const rgba = into ?? new Uint8ClampedArray(width * height * 4);
  for (let i = 0; i < width * height; i++) {
    const entry = v.getUint32(at + 44 + bytes[image + i] * 8, true);
    rgba[i * 4] = (entry >>> 8) & 255;
    rgba[i * 4 + 1] = (entry >>> 16) & 255;
    rgba[i * 4 + 2] = entry >>> 24;
    rgba[i * 4 + 3] = 255;
  }
  return { width, height, rgba };
}

// What any decoder of a new image pays before it computes anything: the
// first write to each page of a fresh buffer of the image's size.
function freshBuffer(bytes) {
  const out = new Uint8Array(bytes);
  for (let at = 0; at < bytes; at += 4096) out[at] = 1;
  return out;
}

const median = (values) =>
  values.sort((a, b) => a - b)[Math.floor(values.length / 2)];

async function timed(body, runs = 5) {
  await body(); // compiled and warmed once
  const times = [];
  for (let i = 0; i < runs; i++) {
    const start = performance.now();
    await body();
    times.push(performance.now() - start);
  }
  return median(times);
}

function command(args) {
  const times = [];
  for (let i = 0; i < 6; i++) {
    const start = performance.now();
    const run = spawnSync(join(native, "riscos-sprite"), args);
    if (run.status !== 0)
      throw new Error(`riscos-sprite ${args.join(" ")}: ${run.stderr}`);
    if (i > 0) times.push(performance.now() - start);
  }
  return median(times);
}

// translate_cold's cold and warm medians, in ms, of `kase`.
function nativeTranslation(kase) {
  const run = spawnSync(
    join(native, "translate_cold"),
    ["--runs", "5", "--idle", "0.2", kase],
    { encoding: "utf8" },
  );
  const row = run.stdout
    .split("\n")
    .find((line) => line.startsWith(`| ${kase} |`));
  if (!row) throw new Error(`translate_cold ${kase}: ${run.stderr}`);
  const [, , , cold, warm] = row
    .split("|")
    .map((cell) => Number.parseFloat(cell));
  return { cold, warm };
}

// decode_in_process's median, in ms, on `file`, each call into a new image
// or, `reuse`, all into one.
function nativeDecoding(file, reuse) {
  const run = spawnSync(
    join(native, "decode_in_process"),
    ["--runs", "5", ...(reuse ? ["--reuse"] : []), file],
    { encoding: "utf8" },
  );
  if (run.status !== 0) throw new Error(`decode_in_process: ${run.stderr}`);
  return Number.parseFloat(run.stdout);
}

// The resident set of a fresh Node process, in MiB, with the module loaded
// and after ten decodes of `file`, nothing of them kept, or each into one
// buffer of `intoBytes` when that is given.
function residentAfterDecodes(file, intoBytes = 0) {
  const child = `
    const { decode } = await import(${JSON.stringify(new URL("../web/package/index.js", import.meta.url).href)});
    const { readFileSync } = await import('node:fs');
    const bytes = readFileSync(${JSON.stringify(file)});
    await decode(new Uint8Array(64), 0).catch(() => {});
    const bare = process.memoryUsage().rss;
    const into = ${intoBytes} > 0 ? new Uint8ClampedArray(${intoBytes}) : null;
    const each = [];
    for (let i = 0; i < 10; i++) {
      await decode(bytes, 0, { into });
      each.push(process.memoryUsage().rss);
    }
    console.log(JSON.stringify({ bare, each }));`;
  const run = spawnSync(
    process.execPath,
    ["--input-type=module", "-e", child],
    { encoding: "utf8" },
  );
  if (run.status !== 0) throw new Error(run.stderr);
  const { bare, each } = JSON.parse(run.stdout);
  const mib = each.map((bytes) => bytes / 2 ** 20);
  return {
    bare: bare / 2 ** 20,
    after: mib.at(-1),
    least: Math.min(...mib),
    most: Math.max(...mib),
  };
}

const ms = (t) => `${t.toFixed(1)} ms`;
const times = (a, b) => `${(a / b).toFixed(2)}x`;
const work = mkdtempSync(join(tmpdir(), "mirvane-bench-"));
try {
  const eight = sprite(4096, 4096, 8);
  const one = sprite(4096, 3328, 1);
  const eightFile = join(work, "eight.spr");
  const oneFile = join(work, "one.spr");
  writeFileSync(eightFile, eight);
  writeFileSync(oneFile, one);

  const web = await decode(eight, 0);
  const plain = plainDecode(eight);
  if (!Buffer.from(web.rgba.buffer).equals(Buffer.from(plain.rgba.buffer)))
    throw new Error("the plain decoder and decode() disagree");
  const into = new Uint8ClampedArray(web.rgba.length);
  const decodeTime = await timed(() => decode(eight, 0));
  const decodeInto = await timed(() => decode(eight, 0, { into }));
  const plainTime = await timed(() => plainDecode(eight));
  const plainInto = await timed(() => plainDecode(eight, into));
  const floor = await timed(() => freshBuffer(web.rgba.length));
  const translation = nativeTranslation("8bpp_pal256/RGBA32");
  const decoding = nativeDecoding(eightFile, false);
  const reusing = nativeDecoding(eightFile, true);

  console.log(`One core (${core}); medians of five runs.\n`);
  console.log(
    "| 4096 x 4096, 8 bits, to RGBA | each image new | decode() against it | one image reused | decode() against it |",
  );
  console.log("|---|---:|---:|---:|---:|");
  console.log(`| decode() | ${ms(decodeTime)} | | ${ms(decodeInto)} | |`);
  console.log(
    `| plain JavaScript decoder | ${ms(plainTime)} | ${times(plainTime, decodeTime)} faster | ${ms(plainInto)} | ${times(plainInto, decodeInto)} faster |`,
  );
  console.log(
    `| native decoding, in process | ${ms(decoding)} | ${times(decodeTime, decoding)} | ${ms(reusing)} | ${times(decodeInto, reusing)} |`,
  );
  console.log(
    `| native translation: first of a process; warm, its buffers kept | ${ms(translation.cold)} | ${times(decodeTime, translation.cold)} | ${ms(translation.warm)} | ${times(decodeInto, translation.warm)} |`,
  );
  console.log(
    `| a fresh 64 MiB buffer, each page written once | ${ms(floor)} | | | |`,
  );

  console.log(
    "\n| to PNG | toPNG() | riscos-sprite convert --space rgba32 | ratio | convert (indexed) |",
  );
  console.log("|---|---:|---:|---:|---:|");
  for (const [name, bytes, file] of [
    ["4096 x 4096, 8 bits", eight, eightFile],
    ["4096 x 3328, 1 bit", one, oneFile],
  ]) {
    const png = await timed(() => toPNG(bytes, 0));
    const same = command([
      "convert",
      "--space",
      "rgba32",
      file,
      join(work, "out.png"),
    ]);
    const own = command(["convert", file, join(work, "out.png")]);
    console.log(
      `| ${name} | ${ms(png)} | ${ms(same)} | ${times(png, same)} | ${ms(own)} |`,
    );
  }

  const image = web.rgba.length / 2 ** 20;
  const rss = residentAfterDecodes(eightFile);
  const reusedRss = residentAfterDecodes(eightFile, web.rgba.length);
  console.log(
    "\n| resident set, fresh Node | MiB | against the image (64 MiB) |",
  );
  console.log("|---|---:|---:|");
  console.log(
    `| module loaded | ${rss.bare.toFixed(0)} | ${times(rss.bare, image)} |`,
  );
  console.log(
    `| after ten decodes | ${rss.after.toFixed(0)} | ${times(rss.after, image)} |`,
  );
  // Nothing of a decoding is kept; how many of its images are still held
  // is for the collector to say, so the figure differs by one image from
  // one decoding to the next.
  console.log(
    `| after each decode, least and most | ${rss.least.toFixed(0)} to ${rss.most.toFixed(0)} | ${times(rss.least, image)} to ${times(rss.most, image)} |`,
  );
  console.log(
    `| after ten decodes into one buffer; least and most after each | ${reusedRss.after.toFixed(0)}; ${reusedRss.least.toFixed(0)} to ${reusedRss.most.toFixed(0)} | ${times(reusedRss.after, image)}; ${times(reusedRss.least, image)} to ${times(reusedRss.most, image)} |`,
  );
} finally {
  rmSync(work, { recursive: true, force: true });
}
