// SPDX-License-Identifier: MIT
// What a TypeScript user writes against the package, with the DOM's types:
// it must compile under --strict with either module resolution, and with
// the lib that names Disposable.
import {
  SpriteError,
  add,
  decode,
  encode,
  encodePNG,
  identify,
  init,
  open,
  remove,
  rename,
  toPNG,
  type SpriteInfo,
} from 'riscos-sprite';

export async function show(bytes: Uint8Array, canvas: HTMLCanvasElement, picked: File): Promise<Blob> {
  const sprites: SpriteInfo[] = await identify(bytes);
  for (const sprite of sprites) {
    if (sprite.error) {
      const why: string = sprite.error.message;
      console.log(sprite.index, why);
      continue;
    }
    // No `!`: a sprite without `error` has its size.
    const area: number = sprite.width * sprite.height * sprite.pixelShape.y;
    console.log(sprite.name, area, sprite.bpp, sprite.mask);
  }
  const { width, height, rgba, pixelShape } = await decode(bytes, 0, {});
  const picture = new ImageData(rgba, width, height);
  canvas.width = width * pixelShape.x;
  canvas.height = height * pixelShape.y;
  canvas.getContext('2d')?.putImageData(picture, 0, 0);
  postMessage(rgba.buffer, { transfer: [rgba.buffer] });
  try {
    await decode(new ArrayBuffer(8), 1);
  } catch (error) {
    const again = SpriteError.from(error);
    if (again) console.log(again.code satisfies 'not_sprite' | 'truncated' | string);
  }
  const file = await open(picked);
  try {
    const first: ImageData = new ImageData(file.decode(0).rgba, file.sprites[0]?.error ? 1 : width);
    console.log(first.width, file.sprites.length);
    // Every sprite drawn through one reused buffer.
    const reused = new Uint8ClampedArray(width * height * 4);
    for (const sprite of file.sprites) {
      if (sprite.error || sprite.width * sprite.height * 4 > reused.length) continue;
      const drawn = file.decode(sprite.index, { into: reused });
      canvas.getContext('2d')?.putImageData(new ImageData(drawn.rgba, drawn.width, drawn.height), 0, 0);
    }
    const shared = await decode(bytes, 0, { into: new Uint8Array(new SharedArrayBuffer(width * height * 4)) });
    const sharedPixels: Uint8ClampedArray<SharedArrayBuffer> = shared.rgba;
    // @ts-expect-error: pixels go into bytes only
    await decode(bytes, 0, { into: new Uint16Array(4) });
    console.log(sharedPixels.length, (await encodePNG(shared)).length);
    return new Blob([await file.toPNG(0)], { type: 'image/png' });
  } finally {
    file.close();
  }
}

export async function png(bytes: ArrayBuffer): Promise<Blob> {
  return new Blob([await toPNG(bytes)], { type: 'image/png' });
}

// A file closed at the end of its block, and a sprite file made into a Blob.
export async function listed(bytes: Uint8Array): Promise<Blob> {
  using file = await open(bytes);
  const names: string[] = file.sprites.map((s) => s.name);
  const rgba = new Uint8Array(4);
  return new Blob([await encode([{ name: names[0] ?? 'x', width: 1, height: 1, rgba }], { depth: 8 })], {
    type: 'image/x-riscos-sprite',
  });
}

// An indexed sprite's numbers and palette, made again with that palette,
// edited, and the WebAssembly from where the page serves it.
export async function remade(bytes: Uint8Array, wasm: URL): Promise<Uint8Array<ArrayBuffer>> {
  await init(wasm);
  const { width, height, rgba, indices, palette, mode, bpp } = await decode(bytes, 0, { indices: true });
  console.log(mode, bpp, indices?.length);
  const made = await encode([{ name: 'again', width, height, rgba }], {
    palette: palette ?? [[0, 0, 0]],
    dither: true,
  });
  const added = await add(made, [{ name: 'more', width, height, rgba }], {
    mode: 12,
    palette: 'default',
    pixels: 'as-is',
  });
  const both = await add(added, bytes);
  return rename(await remove(both, ['more']), 'again', 'once');
}
