# SPDX-License-Identifier: MIT
"""RISC OS sprite files in Pillow: Image.open() by content, a frame for
each sprite, and save() as `riscos-sprite create` makes files."""

import os

from PIL import Image, ImageFile, ImagePalette, ImageSequence

from ._core import UnsupportedError
from ._core import open as open_sprites
from ._core import sprite_name_from
from ._making import Picture, encode

FORMAT = "RISCOS_SPRITE"
DESCRIPTION = "RISC OS sprite"
MIME_TYPE = "image/x-riscos-sprite"
EXTENSIONS = [".spr"]

# As the MIME rule has it: the first sprite at offset 16, the bits of a
# row's first and last words below 32, the image from 44 (after the
# header) to 2092 (past the largest palette). The first word counts the
# sprites and may be anything. Pillow hands an opener's check 16 bytes:
# the first offset is checked there, the rest once the file is open.
_RULE_BYTES = 48


def _word(data, at):
    return int.from_bytes(data[at: at + 4], "little")


def _accept(prefix):
    return len(prefix) >= 8 and _word(prefix, 4) == 16


def matches(head):
    """Whether the first 48 bytes of a file are a sprite file's, by the
    MIME type's rule."""
    return (len(head) >= _RULE_BYTES and _word(head, 4) == 16 and _word(head, 36) < 32 and _word(head, 40) < 32
            and 44 <= _word(head, 44) <= 2092)


def _set_mode(image, mode):
    # Pillow 10.1 and later keep the mode in _mode.
    if isinstance(getattr(type(image), "mode", None), property):
        image._mode = mode
    else:
        image.mode = mode


def _mode_of(sprite, palette):
    if sprite.mask != "none":
        return "RGBA"
    if sprite.depth > 8:
        return "RGB"
    if sprite.depth == 1 and sorted(palette) == [(0, 0, 0), (255, 255, 255)]:
        return "1"
    if all(r == g == b for r, g, b in palette):
        return "L"
    return "P"


class SpriteImageFile(ImageFile.ImageFile):
    """A sprite file: each sprite a frame, decoded when it is loaded."""

    format = FORMAT
    format_description = DESCRIPTION
    _close_exclusive_fp_after_loading = False

    def _open(self):
        head = self.fp.read(_RULE_BYTES)
        if not matches(head):
            raise SyntaxError("not a RISC OS sprite file")
        name = self.filename if isinstance(self.filename, (str, bytes, os.PathLike)) else None
        if name and os.path.isfile(name):
            self._sprites = open_sprites(name)
        else:
            self.fp.seek(0)
            self._sprites = open_sprites(self.fp.read(), label=os.fsdecode(name) if name else None)
        # A first sprite the list breaks at is still the file as the
        # add-on reads it: its load() says what is wrong with it.
        first = self._sprites.info(0)
        if first.refusal is not None:
            self._sprites.close()
            raise first.refusal
        self.n_frames = max(1, len(self._sprites))
        self.is_animated = self.n_frames > 1
        self._frame = -1
        self._loaded_frame = -1
        self._select(0)

    def _select(self, frame):
        sprite = self._sprites.info(frame)
        if sprite.refusal is not None:
            raise sprite.refusal
        palette = self._sprites.palette(frame) if sprite.depth <= 8 else []
        mode = _mode_of(sprite, palette)
        self._frame = frame
        self._sprite = sprite
        self._colours = palette
        self._size = sprite.size
        _set_mode(self, mode)
        self.im = None
        self.info = {"dpi": sprite.dpi, "name": sprite.name}
        self.palette = None
        if mode == "P":
            flat = bytes(v for colour in palette for v in colour)
            self.palette = ImagePalette.raw("RGB", flat)
        # Nothing for Pillow's decoders: load() decodes through the add-on.
        self.tile = []

    def seek(self, frame):
        if not self._seek_check(frame):
            return
        self._select(frame)

    def tell(self):
        return self._frame

    def load(self):
        if self._loaded_frame != self._frame or self.im is None:
            self._decode()
        return Image.Image.load(self)

    def _decode(self):
        sprite, mode, size = self._sprite, self.mode, self.size
        if mode in ("RGBA", "RGB"):
            rgba = self._sprites.decode(self._frame)
            if mode == "RGBA":
                # Pillow reads the decoded bytes where they are.
                image = Image.frombuffer("RGBA", size, rgba, "raw", "RGBA", 0, 1)
            else:
                image = Image.frombytes("RGB", size, bytes(rgba), "raw", "RGBX")
        else:
            indices = self._sprites.indices(self._frame)
            if mode == "P":
                image = Image.frombuffer("P", size, indices, "raw", "P", 0, 1)
            else:
                levels = bytes(r for r, _, _ in self._colours) + bytes(256 - len(self._colours))
                image = Image.frombuffer("L", size, indices.translate(levels), "raw", "L", 0, 1)
                if mode == "1":
                    image = image.convert("1", dither=Image.NONE)
        self.im = image.im
        self.readonly = image.readonly
        if self.palette is not None:
            self.palette.dirty = 1
        self._loaded_frame = self._frame
        del sprite
        if self.n_frames == 1:
            self._let_go()

    def _let_go(self):
        """Closes the file: the sprites' and, when it opened it, Pillow's."""
        if getattr(self, "_sprites", None) is not None:
            self._sprites.close()
        if getattr(self, "_exclusive_fp", False) and getattr(self, "fp", None) is not None:
            self.fp.close()
            self.fp = None

    def close(self):
        if getattr(self, "_sprites", None) is not None:
            self._sprites.close()
        super().close()

    def __exit__(self, *args):
        if getattr(self, "_sprites", None) is not None:
            self._sprites.close()
        return super().__exit__(*args)


_OPTIONS = ("depth", "mode", "dpi", "palette", "dither", "alpha", "pixels")


def _names(images, info, filename):
    given = info.get("name")
    if isinstance(given, (list, tuple)):
        names = list(given)
    else:
        names = [given] if given else []
    stem = os.path.basename(os.fsdecode(filename)) if filename else ""
    stem = stem.split(",")[0].rsplit(".", 1)[0] if stem else "sprite"
    base = sprite_name_from(stem)
    taken = {n.lower() for n in names if n}
    for k in range(len(names), len(images)):
        own = images[k].info.get("name")
        if own and own.lower() not in taken:
            names.append(own)
        else:
            tail = str(k) if k > 0 else ""
            candidate = base[: 12 - len(tail)] + tail
            names.append(candidate)
        taken.add(names[-1].lower())
    return names


def _frames(image, info, save_all):
    if not save_all:
        return [image]
    frames = [frame.copy() for frame in ImageSequence.Iterator(image)]
    frames += list(info.get("append_images", []))
    return frames


def _partly_transparent(image):
    if "A" not in image.getbands():
        return False
    counts = image.getchannel("A").histogram()
    return any(counts[1:255])


def _save(image, fp, filename, save_all=False):
    info = image.encoderinfo
    frames = _frames(image, info, save_all)
    names = _names(frames, info, filename)
    # The pictures' own dpi (info["dpi"]) give their pixels' shape; the
    # option states the new format's, as --dpi does.
    options = {key: info[key] for key in _OPTIONS if key in info}
    # What reads back exactly: alpha other than none or all as an alpha
    # mask, unless told otherwise (or an old screen mode, which has none).
    if "alpha" not in options and options.get("mode") is None:
        options["alpha"] = any(_partly_transparent(frame) for frame in frames)
    data = encode([Picture.of(frame, name) for frame, name in zip(frames, names)], **options)
    fp.write(data)


def _save_all(image, fp, filename):
    _save(image, fp, filename, save_all=True)


_registered = False


def register():
    """Registers the plugin with Pillow (done on import of mirvane): sprite
    files open by content, ahead of the plugins whose weaker checks of the
    first bytes would take some (10 sprites start like a PCX image)."""
    global _registered
    if _registered:
        return
    Image.register_open(FORMAT, SpriteImageFile, _accept)
    Image.register_save(FORMAT, _save)
    Image.register_save_all(FORMAT, _save_all)
    Image.register_extensions(FORMAT, EXTENSIONS)
    Image.register_mime(FORMAT, MIME_TYPE)
    Image.ID.remove(FORMAT)
    Image.ID.insert(0, FORMAT)
    _registered = True


__all__ = ["FORMAT", "SpriteImageFile", "matches", "register", "UnsupportedError"]
