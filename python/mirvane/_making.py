# SPDX-License-Identifier: MIT
"""Pictures made into sprite files, and sprite files changed, as
`riscos-sprite create`, `add`, `remove` and `rename` make and change them."""

import ctypes
import os

from . import _native as native
from ._core import UnsupportedError, _call, _take_bytes


class Picture:
    """A picture to make a sprite of: `name`, `width`, `height` and `rgba`
    (rows of R, G, B, A, not premultiplied: any buffer); `dpi` (x, y) when
    known, else None for square pixels; an indexed picture's own colours as
    `palette`, a list of (r, g, b) kept in its order."""

    def __init__(self, name, width, height, rgba, dpi=None, palette=None):
        self.name = name
        self.width = int(width)
        self.height = int(height)
        self.rgba = rgba
        self.dpi = dpi
        self.palette = palette

    @classmethod
    def of(cls, item, name=None):
        """A Picture of a Picture, a Pillow image, a NumPy array of shape
        (height, width, 4), (height, width, 3) or (height, width), or a
        mapping with the fields above."""
        if isinstance(item, Picture):
            return item if name is None else cls(name, item.width, item.height, item.rgba, item.dpi, item.palette)
        if isinstance(item, dict):
            fields = dict(item)
            if name is not None:
                fields["name"] = name
            return cls(**fields)
        if hasattr(item, "getbands") and hasattr(item, "convert"):
            return _from_pillow(item, name)
        if hasattr(item, "shape") and hasattr(item, "dtype"):
            return _from_array(item, name)
        raise TypeError(f"cannot make a sprite of {type(item).__name__}")


def _from_pillow(image, name):
    palette = None
    if image.mode == "P":
        flat = image.getpalette() or []
        palette = [tuple(flat[k: k + 3]) for k in range(0, len(flat) - 2, 3)]
    rgba = image if image.mode == "RGBA" else image.convert("RGBA")
    dpi = image.info.get("dpi")
    return Picture(name or image.info.get("name") or "sprite", image.width, image.height, rgba.tobytes(),
                   dpi=tuple(dpi) if dpi else None, palette=palette)


def _from_array(array, name):
    import numpy

    a = numpy.asarray(array)
    if a.dtype != numpy.uint8:
        raise UnsupportedError("a picture's array holds bytes (uint8)", "not bytes")
    if a.ndim == 2:
        a = numpy.stack([a, a, a, numpy.full_like(a, 255)], axis=-1)
    elif a.ndim == 3 and a.shape[2] == 3:
        a = numpy.concatenate([a, numpy.full(a.shape[:2] + (1,), 255, numpy.uint8)], axis=-1)
    elif not (a.ndim == 3 and a.shape[2] == 4):
        raise UnsupportedError(f"a picture's array has shape (height, width[, 3 or 4]), not {a.shape}", "bad shape")
    return Picture(name or "sprite", a.shape[1], a.shape[0], numpy.ascontiguousarray(a))


_PIXELS = {"keep-shape": native.PIXELS_KEEP_SHAPE, "as-is": native.PIXELS_AS_IS}


def _form(depth=0, mode=None, dpi=None, palette=None, dither=False, alpha=False, pixels=None):
    """The C form of `riscos-sprite create`'s options."""
    lib = native.library()
    form = native.Form()
    lib.mirvane_form_init(ctypes.byref(form))
    form.depth = int(depth or 0)
    form.mode = -1 if mode is None else int(mode)
    if dpi is not None:
        x, y = (dpi, dpi) if isinstance(dpi, (int, float)) else dpi
        form.x_dpi, form.y_dpi = int(round(x)), int(round(y))
    form.dither = int(bool(dither))
    form.alpha = int(bool(alpha))
    if pixels is None:
        pixels = "keep-shape"
    if not isinstance(pixels, str) or pixels not in _PIXELS:
        raise UnsupportedError(f"options: pixels is 'as-is' or 'keep-shape', not {pixels!r}", "bad pixels")
    form.pixels = _PIXELS[pixels]
    if palette is None or palette == "own":
        pass
    elif palette == "default":
        form.palette = native.PALETTE_DEFAULT
    elif isinstance(palette, (str, os.PathLike)):
        with open(palette, "rb") as f:
            data = f.read()
        _call(lib.mirvane_form_palette_from, ctypes.byref(form), data, len(data))
    elif isinstance(palette, (bytes, bytearray, memoryview)):
        data = bytes(palette)
        _call(lib.mirvane_form_palette_from, ctypes.byref(form), data, len(data))
    else:
        colours = [tuple(c) for c in palette]
        if not 1 <= len(colours) <= 256:
            raise UnsupportedError("options: a palette holds 1 to 256 colours", "bad palette")
        form.palette = native.PALETTE_GIVEN
        form.palette_entries = len(colours)
        for k, (r, g, b) in enumerate(colours):
            form.palette_rgb[k * 3: k * 3 + 3] = (r, g, b)
    _call(lib.mirvane_form_check, ctypes.byref(form))
    return form


class _Pictures:
    """C records of pictures, with what they point to kept alive."""

    def __init__(self, pictures):
        self.keep = []
        self.records = (native.Picture * max(1, len(pictures)))()
        for record, p in zip(self.records, pictures):
            rgba = p.rgba if isinstance(p.rgba, bytes) else bytes(memoryview(p.rgba).cast("B"))
            if len(rgba) < p.width * p.height * 4:
                raise UnsupportedError(f"{p.name}: the picture holds {len(rgba)} bytes, not "
                                       f"{p.width} x {p.height} x 4", "too few bytes")
            name = p.name.encode("utf-8") if isinstance(p.name, str) else bytes(p.name)
            self.keep += [rgba, name]
            record.name = name
            record.width, record.height = p.width, p.height
            record.rgba = ctypes.cast(ctypes.c_char_p(rgba), ctypes.c_void_p)
            if p.dpi:
                record.x_density, record.y_density = float(p.dpi[0]), float(p.dpi[1])
                record.per_inch = 1
            if p.palette:
                flat = bytes(v for colour in p.palette[:256] for v in colour[:3])
                self.keep.append(flat)
                record.palette_entries = len(flat) // 3
                record.palette_rgb = ctypes.cast(ctypes.c_char_p(flat), ctypes.c_void_p)


def encode(pictures, *, depth=0, mode=None, dpi=None, palette=None, dither=False, alpha=False,
           pixels=None):
    """The bytes of a sprite file of `pictures` (Pictures, Pillow images,
    NumPy arrays, or (name, picture) pairs), byte for byte what
    `riscos-sprite create --pixels keep-shape` writes of them: `depth` 1,
    2, 4, 8, 16 or 32 (0: the smallest exact), `mode` an old screen mode,
    `dpi` the new format's (x, y), `palette` "default", a palette or
    sprite file (a path or its bytes) or a list of (r, g, b), `dither`,
    `alpha` for an 8-bit alpha mask, and `pixels`: "keep-shape" (or None,
    the default) drops or repeats rows so that the picture keeps its shape
    in the sprite's pixels, "as-is" makes each of its pixels one of the
    sprite's."""
    made = [Picture.of(p[1], p[0]) if isinstance(p, tuple) else Picture.of(p) for p in pictures]
    form = _form(depth, mode, dpi, palette, dither, alpha, pixels)
    records = _Pictures(made)
    lib = native.library()
    out = ctypes.c_void_p()
    _call(lib.mirvane_encode, records.records, len(made), ctypes.byref(form), ctypes.byref(out))
    return _take_bytes(lib, out.value)


class SpriteArea(native.Handle):
    """A sprite file being made or changed, every sprite kept copied as it
    stands: `add()` pictures, `add_sprites()` of other files, `remove()`,
    `rename()`, then `bytes()` or `save()` (whole or not at all)."""

    FREE = "mirvane_area_free"

    def __init__(self, source=None):
        lib = native.library()
        self._lib = lib
        handle = ctypes.c_void_p()
        if source is None:
            _call(lib.mirvane_area_new, ctypes.byref(handle))
        elif isinstance(source, (str, os.PathLike)):
            _call(lib.mirvane_area_read_file, os.fsencode(source), ctypes.byref(handle))
        else:
            data = bytes(source)
            _call(lib.mirvane_area_read, data, len(data), ctypes.byref(handle))
        self._handle = handle.value

    def __len__(self):
        return self._lib.mirvane_area_count(self._handle)

    @property
    def names(self):
        out = ctypes.create_string_buffer(native.PRINTABLE_BYTES)
        names = []
        for i in range(len(self)):
            self._lib.mirvane_area_name(self._handle, i, out)
            names.append(out.value.decode("utf-8", "replace"))
        return names

    def add(self, picture, name=None, **options):
        """The picture as a sprite in the form `options` give (as
        encode()'s), in place of the one of its name or after the others;
        True when it replaced one."""
        made = Picture.of(picture, name)
        form = _form(**options)
        records = _Pictures([made])
        replaced = ctypes.c_int()
        _call(self._lib.mirvane_area_add, self._handle, records.records, ctypes.byref(form), ctypes.byref(replaced))
        return bool(replaced.value)

    def add_sprites(self, data):
        """Every sprite of a sprite file's bytes, copied as it is; how many
        replaced one of their name."""
        data = bytes(data)
        replaced = ctypes.c_uint32()
        _call(self._lib.mirvane_area_add_sprites, self._handle, data, len(data), ctypes.byref(replaced))
        return replaced.value

    def remove(self, name):
        _call(self._lib.mirvane_area_remove, self._handle, name.encode("utf-8"))

    def rename(self, old, new):
        _call(self._lib.mirvane_area_rename, self._handle, old.encode("utf-8"), new.encode("utf-8"))

    def bytes(self):
        out = ctypes.c_void_p()
        _call(self._lib.mirvane_area_bytes, self._handle, ctypes.byref(out))
        return _take_bytes(self._lib, out.value)

    def save(self, path):
        _call(self._lib.mirvane_area_write, self._handle, os.fsencode(path))
