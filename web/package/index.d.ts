// SPDX-License-Identifier: MIT
// The package's types; TypeScript 5.7 or later (typed arrays over a named
// buffer type). A SpriteFile is Disposable, whatever lib the program names.
/// <reference lib="esnext.disposable" />

/** Why a file or sprite cannot be read, as the command line names it. */
export type SpriteErrorCode = 'not_sprite' | 'truncated' | 'unsupported' | 'no_memory' | 'too_large' | 'unreadable';

/**
 * A file or sprite that cannot be read, with the command line's words as
 * its message. structuredClone and postMessage keep the message and
 * `cause.code`; `SpriteError.from()` makes a SpriteError of the clone.
 */
export class SpriteError extends Error {
  constructor(code: SpriteErrorCode, message: string);
  readonly name: 'SpriteError';
  readonly code: SpriteErrorCode;
  readonly cause: { code: SpriteErrorCode };
  /** A SpriteError again from a clone of one; null for any other error. */
  static from(error: unknown): SpriteError | null;
}

/** How one pixel lies on the screen it was made for. */
export interface PixelShape {
  /** Screen pixels across that show one pixel at its true proportions. */
  x: number;
  /** Screen pixels down. */
  y: number;
}

/** A sprite the file lists and that can be decoded. */
export interface ReadableSprite {
  index: number;
  /** The name as RISC OS shows it (bytes 0x80-0xFF in RISC OS Latin-1). */
  name: string;
  /** The name made safe for a file, as `riscos-sprite convert --all` names its outputs. */
  fileName: string;
  width: number;
  height: number;
  bpp: number;
  mask: boolean;
  pixelShape: PixelShape;
  error?: undefined;
}

/** A sprite the file lists but that cannot be decoded, and why. */
export interface RefusedSprite {
  index: number;
  name: string;
  /** The name made safe for a file, as `riscos-sprite convert --all` names its outputs. */
  fileName: string;
  error: { code: SpriteErrorCode; message: string };
}

/** One sprite of a file; test `error` to tell which. */
export type SpriteInfo = ReadableSprite | RefusedSprite;

export interface DecodedSprite<Buffer extends ArrayBufferLike = ArrayBuffer> {
  width: number;
  height: number;
  /**
   * width x height x 4 bytes: red, green, blue, alpha, not premultiplied,
   * over a buffer of its own: `new ImageData(rgba, width, height)` and
   * `postMessage(rgba.buffer, [rgba.buffer])` take it as it is. Decoded
   * `into` a buffer of the caller's, the first bytes of that one.
   */
  rgba: Uint8ClampedArray<Buffer>;
  pixelShape: PixelShape & {
    /** Dots per inch across and down, 0 where unknown. */
    xDpi: number;
    yDpi: number;
    /** Pixels a metre, as PNG's pHYs records them; 0 for square pixels. */
    xPerMetre: number;
    yPerMetre: number;
  };
}

/**
 * Where decode() writes the pixels instead of a buffer of their own: at
 * least width x height x 4 bytes (too few is a RangeError), written once
 * the sprite has been read. Reusing one buffer saves making and touching a
 * new one for each sprite.
 */
export interface DecodeInto<Buffer extends ArrayBufferLike> {
  into: Uint8ClampedArray<Buffer> | Uint8Array<Buffer>;
}

/**
 * A sprite file's bytes, never kept or changed: read where they lie during
 * a one-call form, copied by open().
 */
export type SpriteBytes = ArrayBufferView | ArrayBuffer | SharedArrayBuffer | Blob;

/**
 * A sprite file opened once and walked once, for any number of decodings;
 * `close()` (or `using`, where the runtime has Symbol.dispose) lets go of
 * it. A closed file throws TypeError.
 */
export interface SpriteFile {
  /**
   * Every sprite the file lists, in order, listed at the first ask; `[]`
   * for a file of no sprites. Throws SpriteError when the bytes are no
   * sprite file at all.
   */
  readonly sprites: SpriteInfo[];
  /** Sprite `index` (0 by default) as RGBA; see decode(). */
  decode(index?: number, options?: { into?: null }): DecodedSprite;
  decode<Buffer extends ArrayBufferLike>(index: number, options: DecodeInto<Buffer>): DecodedSprite<Buffer>;
  /** Sprite `index` as an RGBA PNG image; see toPNG(). */
  toPNG(index?: number): Promise<Uint8Array<ArrayBuffer>>;
  /** Gives the file's memory back; also its [Symbol.dispose]. */
  close(): void;
  /**
   * close(), for `using file = await open(bytes)`: defined where the
   * runtime has Symbol.dispose (Node 20 and later, current browsers).
   */
  [Symbol.dispose](): void;
}

/**
 * Opens a sprite file: its bytes, copied so that later changes to them do
 * not reach it, or a Blob or File (read whole, not copied again).
 */
export function open(source: SpriteBytes): Promise<SpriteFile>;

/**
 * Every sprite the file lists, in order; `[]` for a file of no sprites.
 * Throws SpriteError when the bytes are no sprite file at all.
 */
export function identify(bytes: SpriteBytes): Promise<SpriteInfo[]>;
/**
 * Sprite `index` (0 by default) as RGBA. Throws SpriteError when it cannot
 * be read, RangeError when the file has no sprite at `index`.
 */
export function decode(bytes: SpriteBytes, index?: number, options?: { into?: null }): Promise<DecodedSprite>;
export function decode<Buffer extends ArrayBufferLike>(
  bytes: SpriteBytes,
  index: number,
  options: DecodeInto<Buffer>,
): Promise<DecodedSprite<Buffer>>;
/**
 * Sprite `index` as an RGBA PNG image, with pHYs for pixels not square: the
 * bytes `riscos-sprite convert --space rgba32` writes.
 */
export function toPNG(bytes: SpriteBytes, index?: number): Promise<Uint8Array<ArrayBuffer>>;
/**
 * The sprites `indices` of one file, each as decode() gives it or the
 * SpriteError or RangeError it would throw, the file opened and walked once for all.
 */
export function decodeEach(
  bytes: SpriteBytes,
  indices: Iterable<number>,
): Promise<Array<DecodedSprite | SpriteError | RangeError>>;
/**
 * A decoded sprite as an RGBA PNG image, with pHYs for pixels not square,
 * by the writer toPNG uses. Throws TypeError when `rgba` is not
 * width x height x 4 bytes.
 */
export function encodePNG(image: DecodedSprite<ArrayBufferLike>): Promise<Uint8Array<ArrayBuffer>>;

/** A picture to make a sprite of. */
export interface SpritePicture {
  /** At most 12 printable characters without spaces; kept in lower case. */
  name: string;
  /** Whole numbers from 1. */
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

/**
 * The pictures as the bytes of a sprite file. Throws TypeError for an
 * argument of the wrong type (an option not listed in EncodeOptions, a
 * width that is not a number), RangeError for a value no sprite takes (a
 * width of 2.5, a depth of 3, mode 12 with dpi, a name of 13 characters,
 * two of one name), each naming it; SpriteError when a picture cannot be
 * made as asked (more colours than the depth holds).
 */
export function encode(sprites: Iterable<SpritePicture>, options?: EncodeOptions): Promise<Uint8Array<ArrayBuffer>>;
