# SPDX-License-Identifier: MIT
"""Sprite files read, decoded and made through the C interface."""

import ctypes
import os

from . import _native as native

_MASKS = ("none", "same_depth", "one_bit", "alpha")


class SpriteError(OSError):
    """What went wrong, as the host says it: `code` ("not_sprite",
    "truncated", ...), `message` ("NAME: reason", the command line's words)
    and `brief` (the reason in a few words)."""

    code = "unknown"

    def __init__(self, message, brief="", code=None):
        super().__init__(message)
        self.message = message
        self.brief = brief
        if code is not None:
            self.code = code

    def __str__(self):
        return self.message

    def __reduce__(self):
        return (type(self), (self.message, self.brief, self.code))


class UnreadableError(SpriteError):
    code = "unreadable"


class NotSpriteError(SpriteError):
    code = "not_sprite"


class TruncatedError(SpriteError):
    code = "truncated"


class UnsupportedError(SpriteError, ValueError):
    code = "unsupported"


class OutOfMemoryError(SpriteError, MemoryError):
    code = "no_memory"


class TooLargeError(SpriteError):
    code = "too_large"


class WriteFailedError(SpriteError):
    code = "write_failed"


_ERRORS = [None, UnreadableError, NotSpriteError, TruncatedError, UnsupportedError, OutOfMemoryError,
           TooLargeError, WriteFailedError]


def _error_of(code, record):
    lib = native.library()
    message = lib.mirvane_error_message(record).decode("utf-8", "replace") if record else ""
    brief = lib.mirvane_error_brief(record).decode("utf-8", "replace") if record else ""
    if record:
        lib.mirvane_error_free(record)
    kind = _ERRORS[code] if 0 < code < len(_ERRORS) else SpriteError
    return kind(message or lib.mirvane_code_name(code).decode(), brief)


def _call(function, *arguments):
    """Calls `function` with a record for its error last; raises it."""
    record = ctypes.c_void_p()
    code = function(*arguments, ctypes.byref(record))
    if code != 0:
        raise _error_of(code, record.value)


def _text(value):
    return os.fsencode(value) if isinstance(value, os.PathLike) or isinstance(value, str) else value


def _writable(buffer, needed):
    """The address of a writable, contiguous buffer Python owns, and its
    size; refused when it is smaller than `needed`."""
    view = memoryview(buffer)
    if view.readonly or not view.c_contiguous:
        raise UnsupportedError("the buffer is not writable and contiguous", "bad buffer")
    size = view.nbytes
    if size < needed:
        raise UnsupportedError(f"the buffer holds {size} bytes; the sprite needs {needed}", "buffer too small")
    if size == 0:
        return None, 0
    return ctypes.addressof(ctypes.c_uint8.from_buffer(view.cast("B"))), size


class Sprite:
    """One sprite of a file as its header gives it. `refusal` is the
    SpriteError the add-on refuses it with, else None; the other facts are
    known only of a sprite it reads."""

    __slots__ = ("index", "name", "raw_name", "file_name", "offset", "bytes", "width", "height", "depth",
                 "mask", "mode", "screen_mode", "colours", "palette_entries", "dpi", "pixel_shape", "refusal")

    def __init__(self, record, refusal):
        self.index = record.index
        self.raw_name = record.name
        self.name = record.printable.decode("utf-8", "replace")
        self.file_name = record.file_name.decode("ascii", "replace")
        self.offset = record.offset
        self.bytes = record.size
        self.width = record.width
        self.height = record.height
        self.depth = record.depth
        self.mask = _MASKS[record.mask] if record.mask < len(_MASKS) else "none"
        self.mode = record.mode
        self.screen_mode = record.screen_mode if record.screen_mode >= 0 else None
        self.colours = record.colours
        self.palette_entries = record.palette_entries
        self.dpi = (record.x_dpi, record.y_dpi)
        self.pixel_shape = (record.x_factor, record.y_factor)
        self.refusal = refusal

    @property
    def size(self):
        return (self.width, self.height)

    def __repr__(self):
        if self.refusal is not None:
            return f"<Sprite {self.index} {self.name!r}: {self.refusal.brief or self.refusal.code}>"
        return (f"<Sprite {self.index} {self.name!r} {self.width}x{self.height} {self.depth}bpp"
                f"{'' if self.mask == 'none' else ' ' + self.mask + ' mask'}>")


class SpriteFile(native.Handle):
    """A sprite file, listed once: `len()`, indexing and iteration give its
    Sprites; `decode()`, `indices()`, `palette()`, `png()` and `write_png()`
    take a sprite's index. Close it (or use `with`) to let the file go."""

    FREE = "mirvane_close"

    def __init__(self, handle, keep=None):
        self._handle = handle
        self._keep = keep  # the bytes a view reads, kept while it does
        self._lib = native.library()
        self._count = self._lib.mirvane_count(handle)
        record = ctypes.c_void_p()
        code = self._lib.mirvane_list_status(handle, ctypes.byref(record))
        self.error = _error_of(code, record.value) if code != 0 else None

    def close(self):
        super().close()
        self._keep = None

    @property
    def closed(self):
        return not self._handle

    def _open_handle(self):
        if not self._handle:
            raise ValueError("the sprite file is closed")
        return self._handle

    def __len__(self):
        return self._count

    def info(self, index=0):
        """Sprite `index`; past the listed ones, what the file answers for
        it (a truncated last sprite, or the file's refusal)."""
        record = native.Sprite()
        error = ctypes.c_void_p()
        code = self._lib.mirvane_sprite_info(self._open_handle(), index, ctypes.byref(record), ctypes.byref(error))
        return Sprite(record, _error_of(code, error.value) if code != 0 else None)

    def __getitem__(self, index):
        if index < 0:
            index += self._count
        if not 0 <= index < self._count:
            raise IndexError("no such sprite")
        return self.info(index)

    def __iter__(self):
        return (self.info(i) for i in range(self._count))

    @property
    def sprites(self):
        return list(self)

    def set_memory_budget(self, limit):
        """The most one decoding may take, in bytes (None: no limit)."""
        self._lib.mirvane_set_memory_budget(self._open_handle(), 0 if limit is None else int(limit))

    def _readable(self, index):
        sprite = self.info(index)
        if sprite.refusal is not None:
            raise sprite.refusal
        return sprite

    def decode(self, index=0, out=None, *, array=False):
        """Sprite `index` in full colour with its mask as alpha: rows of
        R, G, B, A. Written straight into `out` when given (any writable
        buffer of width * height * 4 bytes: a bytearray, a NumPy array),
        else into a new bytearray, or with `array` a NumPy array of shape
        (height, width, 4); no copy is made of it."""
        sprite = self._readable(index)
        needed = sprite.width * sprite.height * 4
        if out is None:
            out = _new_buffer((sprite.height, sprite.width, 4), needed, array)
        address, size = _writable(out, needed)
        _call(self._lib.mirvane_decode_rgba, self._open_handle(), index, address, 0, size)
        return out

    def indices(self, index=0, out=None, *, array=False):
        """A sprite of up to 8 bits as its palette indices, a byte a pixel,
        as decode() makes RGBA."""
        sprite = self._readable(index)
        needed = sprite.width * sprite.height
        if out is None:
            out = _new_buffer((sprite.height, sprite.width), needed, array)
        address, size = _writable(out, needed)
        _call(self._lib.mirvane_decode_indices, self._open_handle(), index, address, 0, size)
        return out

    def palette(self, index=0):
        """The colours of a sprite of up to 8 bits as (r, g, b), one for
        each index, as the add-on shows them."""
        rgb = (ctypes.c_uint8 * (256 * 3))()
        colours = ctypes.c_uint32()
        _call(self._lib.mirvane_palette, self._open_handle(), index, rgb, ctypes.byref(colours))
        flat = bytes(rgb)[: colours.value * 3]
        return [tuple(flat[k: k + 3]) for k in range(0, len(flat), 3)]

    def png(self, index=0):
        """Sprite `index` as an RGBA PNG image, pHYs for pixels that are
        not square."""
        made = ctypes.c_void_p()
        _call(self._lib.mirvane_png_bytes, self._open_handle(), index, ctypes.byref(made))
        return _take_bytes(self._lib, made.value)

    def write_png(self, index, path):
        """The PNG written to `path` as `riscos-sprite convert` writes it:
        whole or not at all."""
        _call(self._lib.mirvane_write_png, self._open_handle(), index, os.fsencode(path))

    def png_name(self, index, input_path, all_sprites=True):
        """The name `riscos-sprite convert` gives the PNG of sprite
        `index` of `input_path` ("X-INDEX-NAME.png", or "X.png" for the
        first alone)."""
        raw = os.fsencode(input_path)
        size = self._lib.mirvane_png_name(self._open_handle(), index, raw, int(all_sprites), None, 0)
        out = ctypes.create_string_buffer(size + 1)
        self._lib.mirvane_png_name(self._open_handle(), index, raw, int(all_sprites), out, size + 1)
        return os.fsdecode(out.value)

    def __repr__(self):
        return f"<SpriteFile of {self._count} sprites{'' if self._handle else ', closed'}>"


def _new_buffer(shape, size, array):
    if array:
        import numpy

        return numpy.empty(shape, dtype=numpy.uint8)
    return bytearray(size)


def _take_bytes(lib, made):
    try:
        return ctypes.string_at(lib.mirvane_bytes_data(made), lib.mirvane_bytes_size(made))
    finally:
        lib.mirvane_bytes_free(made)


def open(source, *, max_memory=1 << 30, label=None):  # noqa: A001 - the package's own open
    """A sprite file from a path (read where it lies) or from bytes (read
    where they are, or copied once for other buffers). `max_memory` bounds
    what one decoding may take, judged from the sprite's header (None: no
    limit); `label` is what messages name the file by."""
    lib = native.library()
    handle = ctypes.c_void_p()
    keep = None
    if isinstance(source, (str, os.PathLike)):
        _call(lib.mirvane_open, os.fsencode(source), ctypes.byref(handle))
    else:
        keep = source if isinstance(source, bytes) else bytes(memoryview(source).cast("B"))
        _call(lib.mirvane_open_view, ctypes.c_char_p(keep), len(keep), ctypes.byref(handle))
    file = SpriteFile(handle.value, keep)
    if label is not None:
        lib.mirvane_set_label(handle.value, label.encode("utf-8"))
    file.set_memory_budget(max_memory)
    return file


def decode(source, index=0, *, array=False):
    """Sprite `index` of a file or bytes in full colour (see SpriteFile.decode)."""
    with open(source) as file:
        return file.decode(index, array=array)


def sprite_name_from(text):
    """A name RISC OS holds, made from any text."""
    out = ctypes.create_string_buffer(native.NAME_BYTES)
    native.library().mirvane_sprite_name_from(text.encode("utf-8"), out)
    return out.value.decode("latin-1")
