// SPDX-License-Identifier: MIT
// A zip archive of stored (uncompressed) entries, as "Download all" makes
// it: PNG images are compressed already. fflate writes the records, their
// CRCs and, past 65,535 entries or 4 GiB, the ZIP64 records every current
// unzip reads; each name is given once, a repeat kept apart as
// "name (2).png".
import { Zip, ZipPassThrough } from 'fflate';

// The largest size one entry may have here: the browser cannot hold more
// in one piece, and a larger one would need ZIP64 sizes in its local
// record, which a streamed entry does not carry.
const max32 = 0xffffffff;

// `name`, or the first of "stem (2).ext", "stem (3).ext", ... not yet in
// `taken`, which holds names folded to lower case: the systems most
// archives are unpacked on do not tell case apart.
function distinct(name, taken) {
  const dot = name.lastIndexOf('.');
  const stem = dot > 0 ? name.slice(0, dot) : name;
  const ending = dot > 0 ? name.slice(dot) : '';
  let candidate = name;
  for (let k = 2; taken.has(candidate.toLowerCase()); k++) candidate = `${stem} (${k})${ending}`;
  taken.add(candidate.toLowerCase());
  return candidate;
}

// The archive's bytes as the parts of a Blob: small pieces copied
// together, so that a Blob of many thousands of entries is made of a few
// parts, not of three for each.
class BlobPieces {
  constructor() {
    this.done = [];
    this.chunk = new Uint8Array(4 << 20);
    this.used = 0;
  }
  push(bytes) {
    if (bytes.length > this.chunk.length / 4) {
      this.flush();
      this.done.push(bytes);
      return;
    }
    if (this.used + bytes.length > this.chunk.length) this.flush();
    this.chunk.set(bytes, this.used);
    this.used += bytes.length;
  }
  flush() {
    if (this.used === 0) return;
    this.done.push(this.chunk.slice(0, this.used));
    this.used = 0;
  }
  all() {
    this.flush();
    return this.done;
  }
}

// The entries' time: now, or the earliest a zip record holds where the
// clock says earlier.
function stamp() {
  const now = new Date();
  return now.getFullYear() < 1980 ? new Date(1980, 0, 1) : now;
}

/**
 * A zip of `entries` ({ name, bytes }), each stored as it is, in order.
 * Names must be single safe file names; the caller makes them so.
 */
export async function zip(entries) {
  const taken = new Set();
  const pieces = new BlobPieces();
  let failed = null;
  const archive = new Zip((error, chunk) => {
    if (error) failed ??= error;
    else pieces.push(chunk);
  });
  const mtime = stamp();
  let since = performance.now();
  for (const { name, bytes } of entries) {
    if (bytes.length >= max32) throw new RangeError(`${name}: ${bytes.length} bytes are too many for one zip entry`);
    const entry = new ZipPassThrough(distinct(name, taken));
    entry.mtime = mtime;
    archive.add(entry);
    entry.push(bytes, true);
    if (failed) throw failed;
    // The page stays responsive while a large archive is put together.
    if (performance.now() - since > 50) {
      await new Promise((resolve) => setTimeout(resolve, 0));
      since = performance.now();
    }
  }
  archive.end();
  if (failed) throw failed;
  return new Blob(pieces.all(), { type: 'application/zip' });
}
