# SPDX-License-Identifier: MIT
"""Every real sprite of the shared collection through Pillow: the pixels
`riscos-sprite convert --all` gives, and saves that read back exactly."""

import os

import numpy
import pytest
from PIL import Image, ImageSequence

import mirvane
from conftest import real_sprite_files

FILES = real_sprite_files()


@pytest.mark.skipif(not FILES, reason="no shared sprites (MIRVANE_SHARED_DIR)")
@pytest.mark.parametrize("path", FILES, ids=lambda p: os.path.basename(p) if isinstance(p, str) else str(p))
def test_pillow_reads_what_the_command_line_gives(tmp_path, cli, path):
    cli("convert", "--all", "--space", "rgba32", "-d", tmp_path, path, check=False)
    with mirvane.open(path) as sprites:
        readable = [i for i in range(len(sprites)) if sprites[i].refusal is None]
        names = {i: sprites.png_name(i, path) for i in readable}
    if not readable:
        with pytest.raises(mirvane.SpriteError):
            Image.open(path).load()
        return
    with Image.open(path) as image:
        for i in readable:
            image.seek(i)
            with Image.open(tmp_path / names[i]) as png:
                expected = numpy.asarray(png.convert("RGBA"))
            assert numpy.array_equal(numpy.asarray(image.convert("RGBA")), expected), i
            assert image.info["dpi"] == sprites_dpi(path, i)
            image.save(tmp_path / "again.spr")
            with Image.open(tmp_path / "again.spr") as again:
                assert again.size == image.size and again.info["dpi"] == image.info["dpi"]
                assert numpy.array_equal(numpy.asarray(again.convert("RGBA")), expected), i


def sprites_dpi(path, index):
    with mirvane.open(path) as sprites:
        return sprites[index].dpi


@pytest.mark.skipif(not FILES, reason="no shared sprites (MIRVANE_SHARED_DIR)")
def test_every_frame_of_every_file_loads():
    for path in FILES:
        with mirvane.open(path) as sprites:
            good = all(s.refusal is None for s in sprites) and len(sprites) > 0
        if not good:
            continue
        with Image.open(path) as image:
            for frame in ImageSequence.Iterator(image):
                frame.load()
