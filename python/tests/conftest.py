# SPDX-License-Identifier: MIT
"""What the package's tests share: the command line to hold it against,
the shared folder of real sprite files, and small sprite files made by
the package itself."""

import os
import shutil
import struct
import subprocess

import numpy
import pytest

import mirvane

HERE = os.path.dirname(os.path.abspath(__file__))


def shared_sprites():
    shared = os.environ.get("MIRVANE_SHARED_DIR") or os.path.join(HERE, "..", "..", "..", "shared")
    return os.path.join(shared, "sprites")


def real_sprite_files():
    folder = shared_sprites()
    if not os.path.exists(os.path.join(folder, "MANIFEST.tsv")):
        return []
    return sorted(os.path.join(folder, f) for f in os.listdir(folder) if f != "MANIFEST.tsv")


@pytest.fixture
def cli():
    """The riscos-sprite command, or a skip without one."""
    found = os.environ.get("MIRVANE_RISCOS_SPRITE") or shutil.which("riscos-sprite")
    if not found:
        pytest.skip("no riscos-sprite command (MIRVANE_RISCOS_SPRITE)")

    def run(*args, check=True):
        done = subprocess.run([found, *map(str, args)], capture_output=True, text=True)
        if check:
            assert done.returncode == 0, done.stderr
        return done

    return run


def gradient(width, height, colours=None):
    """An RGBA picture, of `colours` colours when given."""
    y, x = numpy.mgrid[0:height, 0:width]
    rgba = numpy.empty((height, width, 4), numpy.uint8)
    values = (x * 7 + y * 13) % (colours or 256)
    rgba[..., 0] = values * 3
    rgba[..., 1] = 255 - values
    rgba[..., 2] = (values * 5) % 256
    rgba[..., 3] = 255
    return rgba


@pytest.fixture
def files(tmp_path):
    """Sprite files of several kinds, made by the package."""
    masked = gradient(9, 5, 6)
    masked[0, 0, 3] = 0
    made = {
        "indexed": mirvane.encode([("grad", gradient(12, 4, 40))]),
        "masked": mirvane.encode([("icon", masked)], mode=12),
        "full": mirvane.encode([("photo", gradient(7, 3))], depth=32),
        "grey": mirvane.encode([("grey", numpy.stack([gradient(5, 5, 4)[..., 1]] * 3 + [gradient(5, 5)[..., 3]], -1))]),
        "many": mirvane.encode([("one", gradient(4, 4, 2)), ("two", gradient(6, 2)), ("three", masked)]),
        "deep": mirvane.encode([("deep", gradient(6, 2))], depth=32),
    }
    paths = {}
    for name, data in made.items():
        paths[name] = tmp_path / f"{name},ff9"
        paths[name].write_bytes(data)
    return paths


def sprite_bytes(mode=28, width_words=1, height_lines=0, palette=b"", image=None, next_offset=None, name=b"bad"):
    """One sprite file written plainly, for what the package refuses."""
    image = image if image is not None else bytes(4 * (width_words + 1) * (height_lines + 1))
    body = struct.pack("<7I", width_words, height_lines, 0, 31, 44 + len(palette), 44 + len(palette), mode)
    size = 4 + 12 + len(body) + len(palette) + len(image)
    sprite = struct.pack("<I", size if next_offset is None else next_offset) + name.ljust(12, b"\0") + body
    return struct.pack("<3I", 1, 16, 16 + size) + sprite + palette + image


def open_descriptors():
    return len(os.listdir("/proc/self/fd"))
