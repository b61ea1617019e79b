# SPDX-License-Identifier: MIT
"""The Pillow plugin: opened by content, a frame a sprite in the mode it
holds, lazy loads, and saves that read back exactly."""

import io

import numpy
import pytest
from PIL import Image, ImageSequence

import mirvane
from conftest import gradient, open_descriptors, sprite_bytes


def test_opens_by_content_whatever_the_name(tmp_path, files):
    plain = tmp_path / "no-extension"
    plain.write_bytes(files["many"].read_bytes())
    with Image.open(plain) as image:
        assert image.format == "RISCOS_SPRITE"
        assert image.get_format_mimetype() == "image/x-riscos-sprite"
    # Ten sprites start like a PCX image: still a sprite file.
    ten = mirvane.encode([(f"s{k}", gradient(3, 2, 2)) for k in range(10)])
    assert ten[0] == 10
    with Image.open(io.BytesIO(ten)) as image:
        assert image.format == "RISCOS_SPRITE" and image.n_frames == 10
    # What is not a sprite file is left to the other plugins.
    png = io.BytesIO()
    Image.new("RGB", (2, 2)).save(png, "PNG")
    with Image.open(png) as image:
        assert image.format == "PNG"


@pytest.mark.parametrize("kind, mode", [("indexed", "P"), ("masked", "RGBA"), ("full", "RGB"), ("grey", "L")])
def test_mode_as_the_sprite_holds_it(files, kind, mode):
    with Image.open(files[kind]) as image, mirvane.open(files[kind]) as sprites:
        assert image.mode == mode
        assert image.size == sprites[0].size
        assert image.info["dpi"] == sprites[0].dpi
        assert numpy.array_equal(numpy.asarray(image.convert("RGBA")), sprites.decode(0, array=True))


def test_one_bit_sprites_are_mode_1(tmp_path):
    black_white = numpy.zeros((4, 8, 4), numpy.uint8)
    black_white[..., 3] = 255
    black_white[1::2, ::3, :3] = 255
    data = mirvane.encode([("bw", black_white)], depth=1, palette="default")
    with Image.open(io.BytesIO(data)) as image:
        assert image.mode == "1"
        assert numpy.array_equal(numpy.asarray(image.convert("RGBA")), black_white)


def test_frames_are_the_sprites(files):
    with Image.open(files["many"]) as image, mirvane.open(files["many"]) as sprites:
        assert image.n_frames == 3 and image.is_animated
        for k, frame in enumerate(ImageSequence.Iterator(image)):
            assert frame.tell() == k
            assert frame.info["name"] == sprites[k].name
            assert frame.size == sprites[k].size
            assert frame.convert("RGBA").tobytes() == bytes(sprites.decode(k))
        image.seek(1)
        assert image.mode == "P" and image.size == (6, 2)
        with pytest.raises(EOFError):
            image.seek(3)


def test_load_is_lazy_and_reads_in_place(files):
    with Image.open(files["masked"]) as image:
        assert image.im is None
        image.load()
        assert image.im is not None
        # A write copies what was mapped, as Pillow does for read-only images.
        image.putpixel((0, 0), (1, 2, 3, 4))
        assert image.getpixel((0, 0)) == (1, 2, 3, 4)


@pytest.mark.parametrize("kind", ["indexed", "masked", "full", "grey", "many"])
def test_saves_read_back_exactly(tmp_path, files, kind):
    with Image.open(files[kind]) as image:
        frames = [frame.copy() for frame in ImageSequence.Iterator(image)]
        image.save(tmp_path / "again.spr", save_all=True)
    with Image.open(tmp_path / "again.spr") as again:
        assert again.n_frames == len(frames)
        for frame, back in zip(frames, ImageSequence.Iterator(again)):
            # The smallest form that holds it exactly: few colours in full
            # colour come back indexed.
            assert back.mode == frame.mode or frame.mode == "RGB"
            assert back.size == frame.size
            assert back.info["dpi"] == frame.info["dpi"]
            assert back.convert("RGBA").tobytes() == frame.convert("RGBA").tobytes()
            if frame.mode == "P":
                assert back.tobytes() == frame.tobytes() and back.getpalette() == frame.getpalette()


@pytest.mark.parametrize("options, height", [({}, 9), ({"pixels": "keep-shape"}, 9), ({"pixels": "as-is"}, 17)])
def test_save_keeps_the_shape_unless_told_pixels_as_is(tmp_path, options, height):
    Image.new("RGB", (34, 17), "white").save(tmp_path / "icon.spr", mode=12, **options)
    with Image.open(tmp_path / "icon.spr") as back:
        assert back.size == (34, height)


def test_save_refuses_pixels_of_neither_kind(tmp_path):
    with pytest.raises(mirvane.UnsupportedError, match="pixels is 'as-is' or 'keep-shape'"):
        Image.new("RGB", (4, 4)).save(tmp_path / "x.spr", pixels="square")


def test_save_takes_the_writers_options(tmp_path, cli):
    picture = Image.fromarray(gradient(16, 8), "RGBA")
    picture.save(tmp_path / "p.png")
    picture.save(tmp_path / "icon.spr", mode=12, palette="default", dither=True)
    cli("create", "--pixels", "keep-shape", "--mode", "12", "--palette", "default", "--dither",
        tmp_path / "cli,ff9", tmp_path / "p.png")
    # The sprite is named after the file, as create names it after its PNG.
    with mirvane.open(tmp_path / "icon.spr") as made:
        assert made[0].name == "icon" and made[0].screen_mode == 12
    made = (tmp_path / "icon.spr").read_bytes()
    expected = (tmp_path / "cli,ff9").read_bytes().replace(b"p\0\0\0", b"icon")
    assert made == expected
    translucent = gradient(16, 8)
    translucent[0, :, 3] = 100
    Image.fromarray(translucent, "RGBA").save(tmp_path / "deep.spr", depth=32, alpha=True, name="deep")
    with mirvane.open(tmp_path / "deep.spr") as deep:
        assert deep[0].name == "deep" and deep[0].depth == 32 and deep[0].mask == "alpha"
    extra = Image.fromarray(gradient(4, 4), "RGBA")
    picture.save(tmp_path / "two.spr", save_all=True, append_images=[extra], name=["first", "second"])
    with mirvane.open(tmp_path / "two.spr") as two:
        assert [s.name for s in two] == ["first", "second"]


def test_bad_files_raise_with_nothing_left_open(tmp_path):
    cut = tmp_path / "cut,ff9"
    cut.write_bytes(sprite_bytes(width_words=3, height_lines=3)[:-9])
    text = tmp_path / "text,ff9"
    text.write_bytes(sprite_bytes(mode=3))
    before = open_descriptors()
    with pytest.raises(mirvane.TruncatedError, match="truncated"):
        with Image.open(cut) as image:
            image.load()
    with pytest.raises(mirvane.NotSpriteError, match="text mode"):
        Image.open(text)
    assert open_descriptors() == before


def test_loaded_single_sprites_let_their_file_go(files):
    before = open_descriptors()
    image = Image.open(files["full"])
    image.load()
    assert open_descriptors() == before
    image.close()
    multi = Image.open(files["many"])
    multi.seek(2)
    multi.load()
    multi.close()
    assert open_descriptors() == before
