// SPDX-License-Identifier: MIT
/**
 * How the translator says why it refuses a file or a sprite: every code
 * the package gives. `too_large`: its header asks for more than the 1 GiB
 * a decoding may take; `no_memory`: the module's memory ran out.
 */
export type SpriteErrorCode =
  | 'not_sprite'
  | 'truncated'
  | 'unsupported'
  | 'no_memory'
  | 'too_large'
  | 'unreadable';

/** A file or sprite the translator refuses, or a lack of memory. */
export class SpriteError extends Error {
  readonly code: SpriteErrorCode;
}

/** How one pixel lies on the screen it was made for. */
export interface PixelShape {
  /** Screen pixels across that show one pixel at its true proportions. */
  x: number;
  /** Screen pixels down. */
  y: number;
  /** Dots per inch across and down, 0 where unknown. */
  xDpi: number;
  yDpi: number;
}

export interface SpriteInfo {
  index: number;
  /** The name as RISC OS shows it (bytes 0x80-0xFF in RISC OS Latin-1). */
  name: string;
  /** The name made safe for a file, as `riscos-sprite convert --all` names its outputs. */
  fileName: string;
  /** Absent where `error` says why the translator refuses the sprite. */
  width?: number;
  height?: number;
  bpp?: number;
  mask?: boolean;
  pixelShape?: { x: number; y: number };
  error?: { code: SpriteErrorCode; message: string };
}

export interface DecodedSprite {
  width: number;
  height: number;
  /** width x height x 4 bytes: red, green, blue, alpha, not premultiplied. */
  rgba: Uint8Array;
  pixelShape: PixelShape & { xPerMetre: number; yPerMetre: number };
}

type Bytes = Uint8Array | ArrayBuffer | ArrayBufferView;

/** Every sprite of a sprite file; throws SpriteError when it holds none. */
export function identify(bytes: Bytes): Promise<SpriteInfo[]>;
/** Sprite `index` (0 by default) as RGBA; throws SpriteError when refused. */
export function decode(bytes: Bytes, index?: number): Promise<DecodedSprite>;
/**
 * Sprites `indices` of one file, each decoded or the SpriteError `decode`
 * would throw, in the order asked; the file is read once for all.
 */
export function decodeEach(bytes: Bytes, indices: Iterable<number>): Promise<Array<DecodedSprite | SpriteError>>;
/** A decoded sprite as an RGBA PNG image, with pHYs for pixels not square. */
export function encodePNG(image: DecodedSprite): Promise<Uint8Array>;
/** Sprite `index` as an RGBA PNG image, with pHYs for pixels not square. */
export function toPNG(bytes: Bytes, index?: number): Promise<Uint8Array>;

/** A picture to make a sprite of. */
export interface SpritePicture {
  /** At most 12 printable characters without spaces; kept in lower case. */
  name: string;
  width: number;
  height: number;
  /** width x height x 4 bytes: red, green, blue, alpha, not premultiplied. */
  rgba: Uint8Array | ArrayBuffer | ArrayBufferView;
}

export interface EncodeOptions {
  /** Bits a pixel; by default the fewest that hold the picture exactly. */
  depth?: 1 | 2 | 4 | 8 | 16 | 32;
  /** An old screen mode (12, 20, 28, ...), for RISC OS 3.1. */
  mode?: number;
  /** The new format's dots per inch: 90, or "90x45". */
  dpi?: number | string;
  /** RISC OS's default colours of the depth, not written in the file. */
  palette?: 'default';
  /** Floyd-Steinberg dithering to the default palette. */
  dither?: boolean;
  /** An 8-bit alpha mask (RISC OS 5) instead of a one-bit one. */
  alpha?: boolean;
}

/** The pictures as the bytes of a sprite file; throws SpriteError when one cannot be made. */
export function encode(sprites: Iterable<SpritePicture>, options?: EncodeOptions): Promise<Uint8Array>;
