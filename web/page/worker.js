// SPDX-License-Identifier: MIT
// The page's reader, off its thread: a sprite file read (telling how far),
// opened once, listed, and every sprite decoded in order, the pixels of a
// few at a time posted with their buffers handed over. The page ends the
// worker to stop it; nothing here waits on the page.
//
// Messages in: first { module }, the package's URL (a worker has no
// import map), loaded at once; then { job, file }, the file as a Blob.
// Out, each with its job:
//   { kind: 'reading', done, total }  bytes read so far
//   { kind: 'listed', sprites }       the file's sprites, as the package lists them
//   { kind: 'refused', error }        no sprite file: { code, message }
//   { kind: 'decoded', items }        [{ index, image } or { index, error }]
//   { kind: 'done' }
//   { kind: 'failed', message }       what went wrong otherwise

// How often, at most, progress is told; and how long, or how many bytes of
// pixels, decoded sprites are gathered before they are posted together.
const tell_ms = 40;
const gather_ms = 25;
const gather_bytes = 16 << 20;

// The whole of `file`, `progress` told of every part read.
async function readAll(file, progress) {
  const bytes = new Uint8Array(file.size);
  const reader = file.stream().getReader();
  let at = 0;
  for (;;) {
    const { done, value } = await reader.read();
    if (done) break;
    if (at + value.length > bytes.length) throw new Error('the file grew while it was read');
    bytes.set(value, at);
    at += value.length;
    progress(at);
  }
  return bytes.subarray(0, at);
}

function errorOf(error) {
  return { code: error.code ?? 'unreadable', message: error.message };
}

let loaded = null;

async function run({ job, file }) {
  const post = (message, transfer = []) => postMessage({ job, ...message }, transfer);
  const { open, SpriteError } = await loaded;
  let told = 0;
  const tell = (done) => {
    if (performance.now() - told < tell_ms && done < file.size) return;
    told = performance.now();
    post({ kind: 'reading', done, total: file.size });
  };
  // The bytes read are let go once the package has its copy.
  const opened = await open(await readAll(file, tell));
  try {
    let sprites;
    try {
      sprites = opened.sprites;
    } catch (error) {
      if (!(error instanceof SpriteError)) throw error;
      post({ kind: 'refused', error: errorOf(error) });
      return;
    }
    post({ kind: 'listed', sprites });
    let items = [];
    let transfer = [];
    let held = 0;
    let since = performance.now();
    const send = () => {
      post({ kind: 'decoded', items }, transfer);
      items = [];
      transfer = [];
      held = 0;
      since = performance.now();
    };
    for (const sprite of sprites) {
      if (sprite.error) {
        items.push({ index: sprite.index, error: sprite.error });
      } else {
        try {
          const image = opened.decode(sprite.index);
          items.push({ index: sprite.index, image });
          transfer.push(image.rgba.buffer);
          held += image.rgba.byteLength;
        } catch (error) {
          if (!(error instanceof SpriteError || error instanceof RangeError)) throw error;
          items.push({ index: sprite.index, error: errorOf(error) });
        }
      }
      if (held >= gather_bytes || performance.now() - since >= gather_ms) send();
    }
    if (items.length > 0) send();
    post({ kind: 'done' });
  } finally {
    opened.close();
  }
}

onmessage = (event) => {
  if (event.data.module) {
    loaded = import(event.data.module);
    return;
  }
  run(event.data).catch((error) =>
    postMessage({ job: event.data.job, kind: 'failed', message: error?.message ?? String(error) }),
  );
};
