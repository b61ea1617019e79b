// SPDX-License-Identifier: MIT
// A zip archive of stored (uncompressed) entries, as "Download all" makes
// it: PNG images are compressed already. Past 65,534 entries or 4 GiB it
// carries ZIP64 records, which every current unzip reads; each name is
// given once, a repeat kept apart as "name (2).png".

const table = new Uint32Array(256).map((_, n) => {
  let c = n;
  for (let k = 0; k < 8; k++) c = c & 1 ? 0xedb88320 ^ (c >>> 1) : c >>> 1;
  return c >>> 0;
});

function crc32(bytes) {
  let c = 0xffffffff;
  for (let i = 0; i < bytes.length; i++) c = table[(c ^ bytes[i]) & 0xff] ^ (c >>> 8);
  return (c ^ 0xffffffff) >>> 0;
}

// The largest values the classic records hold; the all-ones value itself
// says "in the ZIP64 record".
const max16 = 0xffff;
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

// MS-DOS time and date of `when`, as zip records hold them.
function dosTime(when) {
  const time = (when.getHours() << 11) | (when.getMinutes() << 5) | (when.getSeconds() >> 1);
  const date = ((Math.max(1980, when.getFullYear()) - 1980) << 9) | ((when.getMonth() + 1) << 5) | when.getDate();
  return { time, date };
}

/**
 * A zip of `entries` ({ name, bytes }), each stored as it is, in order.
 * Names must be single safe file names; the caller makes them so. With
 * `limits` ({ entries, bytes }) ZIP64 records start below the format's
 * own limits, so that a test can see them without gigabytes.
 */
export async function zip(entries, { limits = { entries: max16, bytes: max32 } } = {}) {
  const encoder = new TextEncoder();
  const { time, date } = dosTime(new Date());
  const taken = new Set();
  const parts = new BlobPieces();
  const central = new BlobPieces();
  let size = 0; // of the central directory
  let offset = 0;
  let since = performance.now();
  let zip64 = entries.length >= limits.entries;
  for (const { name, bytes } of entries) {
    if (bytes.length >= max32) throw new RangeError(`${name}: ${bytes.length} bytes are too many for one zip entry`);
    const encoded = encoder.encode(distinct(name, taken));
    const sum = crc32(bytes);
    const far = offset >= limits.bytes;
    zip64 ||= far;
    const local = new DataView(new ArrayBuffer(30));
    local.setUint32(0, 0x04034b50, true);
    local.setUint16(4, 20, true);
    local.setUint16(6, 0x0800, true); // names in UTF-8
    local.setUint16(10, time, true);
    local.setUint16(12, date, true);
    local.setUint32(14, sum, true);
    local.setUint32(18, bytes.length, true);
    local.setUint32(22, bytes.length, true);
    local.setUint16(26, encoded.length, true);
    parts.push(new Uint8Array(local.buffer));
    parts.push(encoded);
    parts.push(bytes);
    // Where the entry starts too far in, its offset is in an extra field.
    const entry = new DataView(new ArrayBuffer(46 + (far ? 12 : 0)));
    entry.setUint32(0, 0x02014b50, true);
    entry.setUint16(4, far ? 45 : 20, true);
    entry.setUint16(6, far ? 45 : 20, true);
    entry.setUint16(8, 0x0800, true);
    entry.setUint16(12, time, true);
    entry.setUint16(14, date, true);
    entry.setUint32(16, sum, true);
    entry.setUint32(20, bytes.length, true);
    entry.setUint32(24, bytes.length, true);
    entry.setUint16(28, encoded.length, true);
    entry.setUint16(30, far ? 12 : 0, true);
    entry.setUint32(42, far ? max32 : offset, true);
    central.push(new Uint8Array(entry.buffer, 0, 46));
    central.push(encoded);
    size += 46 + encoded.length;
    if (far) {
      const extra = new DataView(entry.buffer, 46);
      extra.setUint16(0, 0x0001, true);
      extra.setUint16(2, 8, true);
      extra.setBigUint64(4, BigInt(offset), true);
      central.push(new Uint8Array(entry.buffer, 46));
      size += 12;
    }
    offset += 30 + encoded.length + bytes.length;
    // The page stays responsive while a large archive is put together.
    if (performance.now() - since > 50) {
      await new Promise((resolve) => setTimeout(resolve, 0));
      since = performance.now();
    }
  }
  zip64 ||= offset >= limits.bytes || size >= limits.bytes;
  const tail = [];
  if (zip64) {
    const record = new DataView(new ArrayBuffer(56 + 20));
    record.setUint32(0, 0x06064b50, true);
    record.setBigUint64(4, 44n, true); // what follows this field
    record.setUint16(12, 45, true);
    record.setUint16(14, 45, true);
    record.setBigUint64(24, BigInt(entries.length), true);
    record.setBigUint64(32, BigInt(entries.length), true);
    record.setBigUint64(40, BigInt(size), true);
    record.setBigUint64(48, BigInt(offset), true);
    // The locator: where the ZIP64 record is.
    record.setUint32(56, 0x07064b50, true);
    record.setBigUint64(56 + 8, BigInt(offset + size), true);
    record.setUint32(56 + 16, 1, true);
    tail.push(new Uint8Array(record.buffer));
  }
  const end = new DataView(new ArrayBuffer(22));
  end.setUint32(0, 0x06054b50, true);
  end.setUint16(8, zip64 ? max16 : entries.length, true);
  end.setUint16(10, zip64 ? max16 : entries.length, true);
  end.setUint32(12, zip64 ? max32 : size, true);
  end.setUint32(16, zip64 ? max32 : offset, true);
  tail.push(new Uint8Array(end.buffer));
  return new Blob([...parts.all(), ...central.all(), ...tail], { type: 'application/zip' });
}
