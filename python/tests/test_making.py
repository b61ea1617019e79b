# SPDX-License-Identifier: MIT
"""encode() and SpriteArea as `riscos-sprite create`, `add`, `remove` and
`rename` make and change files."""

import numpy
import pytest
from PIL import Image

import mirvane
from conftest import gradient


@pytest.mark.parametrize("options, flags", [
    ({}, []),
    ({"depth": 8, "palette": "default", "dither": True}, ["--depth", "8", "--palette", "default", "--dither"]),
    ({"mode": 12, "palette": "default"}, ["--mode", "12", "--palette", "default"]),
    ({"alpha": True, "dpi": (180, 90)}, ["--alpha-mask", "--dpi", "180x90"]),
    ({"mode": 12, "palette": "default", "pixels": "as-is"}, ["--pixels", "as-is", "--mode", "12", "--palette", "default"]),
])
def test_encode_is_what_create_writes(tmp_path, cli, options, flags):
    picture = gradient(10, 6)
    picture[2, 3, 3] = 40
    png = tmp_path / "tile.png"
    Image.fromarray(picture, "RGBA").save(png)
    # encode() keeps a picture's shape and its alpha in a mask, as create
    # does when told so.
    cli("create", "--pixels", "keep-shape", *flags, tmp_path / "cli,ff9", png)
    assert mirvane.encode([("tile", picture)], **options) == (tmp_path / "cli,ff9").read_bytes()


def test_a_palette_file_is_taken_as_create_takes_it(tmp_path, cli):
    colours = [(0, 0, 0), (255, 0, 0), (0, 255, 0), (0, 0, 255)]
    palette_file = mirvane.encode([("pal", numpy.array([[c + (255,) for c in colours]], numpy.uint8))])
    (tmp_path / "pal,ff9").write_bytes(palette_file)
    picture = gradient(8, 8)
    Image.fromarray(picture, "RGBA").save(tmp_path / "p.png")
    cli("create", "--palette", tmp_path / "pal,ff9", tmp_path / "cli,ff9", tmp_path / "p.png")
    expected = (tmp_path / "cli,ff9").read_bytes()
    assert mirvane.encode([("p", picture)], palette=tmp_path / "pal,ff9") == expected
    assert mirvane.encode([("p", picture)], palette=palette_file) == expected


@pytest.mark.parametrize("options, height", [
    ({"mode": 12}, 9),
    ({"mode": 12, "pixels": None}, 9),
    ({"mode": 12, "pixels": "keep-shape"}, 9),
    ({"mode": 12, "pixels": "as-is"}, 17),
    ({"dpi": (90, 45), "pixels": "as-is"}, 17),
])
def test_pixels_keep_their_shape_unless_taken_as_they_are(options, height):
    icon = numpy.full((17, 34, 4), 255, numpy.uint8)
    with mirvane.open(mirvane.encode([("icon", icon)], **options)) as made:
        assert (made[0].width, made[0].height) == (34, height)


@pytest.mark.parametrize("pixels", ["asis", "As-Is", True, 1])
def test_pixels_are_as_is_or_keep_shape(pixels):
    with pytest.raises(mirvane.UnsupportedError, match="options: pixels is 'as-is' or 'keep-shape'"):
        mirvane.encode([("x", gradient(2, 2))], pixels=pixels)


def test_encode_refuses_what_a_sprite_cannot_hold():
    with pytest.raises(mirvane.UnsupportedError, match="more than the 2 that 1 bit a pixel holds"):
        mirvane.encode([("four", gradient(4, 1, 4))], depth=1)
    with pytest.raises(mirvane.UnsupportedError, match="a depth is 1, 2, 4, 8, 16 or 32"):
        mirvane.encode([("x", gradient(2, 2))], depth=3)
    with pytest.raises(mirvane.UnsupportedError, match="two sprites of one name"):
        mirvane.encode([("x", gradient(2, 2)), ("X", gradient(2, 2))])
    with pytest.raises(mirvane.UnsupportedError, match="printable ASCII"):
        mirvane.encode([("a b", gradient(2, 2))])


def test_area_changes_as_the_command_line_does(tmp_path, files, cli):
    path = tmp_path / "edit,ff9"
    path.write_bytes(files["many"].read_bytes())
    Image.fromarray(gradient(3, 3), "RGBA").save(tmp_path / "two.png")
    cli("add", path, tmp_path / "two.png")
    cli("rename", path, "ONE", "first")
    cli("remove", path, "three")
    with mirvane.SpriteArea(files["many"]) as area:
        assert area.add(gradient(3, 3), name="two") is True
        area.rename("ONE", "first")
        area.remove("three")
        assert area.names == ["first", "two"]
        assert area.bytes() == path.read_bytes()
        with pytest.raises(mirvane.UnsupportedError, match="holds no sprite named nothing"):
            area.remove("nothing")
        area.save(tmp_path / "saved,ff9")
    assert (tmp_path / "saved,ff9").read_bytes() == path.read_bytes()
    with pytest.raises(mirvane.UnreadableError, match="1 byte follows its last sprite"):
        mirvane.SpriteArea(files["many"].read_bytes() + b"\0")
