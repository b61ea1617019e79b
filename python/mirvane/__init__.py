# SPDX-License-Identifier: MIT
"""RISC OS sprite files from Python, through the Mirvane translator add-on
and its host library: open(), decode(), encode(), convert() for archives,
and a Pillow plugin, registered on import (and by register())."""

from ._core import (OutOfMemoryError, NotSpriteError, Sprite, SpriteError, SpriteFile, TooLargeError,
                    TruncatedError, UnreadableError, UnsupportedError, WriteFailedError, decode, open,
                    sprite_name_from)
from ._making import Picture, SpriteArea, encode
from .batch import Converted, convert, convert_many

__version__ = "1.0.0"


def register():
    """Registers the Pillow plugin: Image.open() reads sprite files by
    content, save() writes them (format "RISCOS_SPRITE", or ".spr")."""
    from . import pillow

    pillow.register()


try:
    register()
except ImportError:  # no Pillow: the rest works without it
    pass

__all__ = ["Converted", "NotSpriteError", "OutOfMemoryError", "Picture", "Sprite", "SpriteArea", "SpriteError",
           "SpriteFile", "TooLargeError", "TruncatedError", "UnreadableError", "UnsupportedError",
           "WriteFailedError", "convert", "convert_many", "decode", "encode", "register", "sprite_name_from"]
