# SPDX-License-Identifier: MIT
"""open(), the sprites' facts, decode() into Python's own buffers and
NumPy arrays, and bad input refused as exceptions in the host's words."""

import numpy
import pytest

import mirvane
from conftest import gradient, open_descriptors, sprite_bytes


def test_lists_the_sprites_and_their_facts(files):
    with mirvane.open(files["many"]) as f:
        assert len(f) == 3
        assert [s.name for s in f] == ["one", "two", "three"]
        one, two, three = f.sprites
        assert (one.size, one.depth, one.mask) == ((4, 4), 1, "none")
        assert (two.size, two.depth) == ((6, 2), 4)
        assert three.mask == "one_bit" and three.refusal is None
        assert one.dpi == (90.0, 90.0) and one.pixel_shape == (1, 1)
        assert f.error is None
    with mirvane.open(files["masked"]) as f:
        icon = f[0]
        assert icon.screen_mode == 12 and icon.mask == "same_depth"
        assert icon.dpi == (90.0, 45.0) and icon.pixel_shape == (1, 2)
        # Rows dropped to keep the picture's shape at mode 12's pixels.
        assert icon.size == (9, 3)


def test_decode_writes_into_the_callers_buffers(files):
    with mirvane.open(files["full"]) as f:
        expected = gradient(7, 3)
        as_bytes = f.decode(0)
        assert isinstance(as_bytes, bytearray) and bytes(as_bytes) == expected.tobytes()
        array = f.decode(0, array=True)
        assert array.shape == (3, 7, 4) and array.dtype == numpy.uint8
        assert numpy.array_equal(array, expected)
        # Into an array the caller keeps: the same memory comes back.
        out = numpy.zeros((3, 7, 4), numpy.uint8)
        assert f.decode(0, out=out) is out
        assert numpy.array_equal(out, expected)
        view = memoryview(bytearray(7 * 3 * 4))
        f.decode(0, out=view)
        assert bytes(view) == expected.tobytes()
        with pytest.raises(mirvane.UnsupportedError, match="the buffer holds 10 bytes"):
            f.decode(0, out=bytearray(10))
        with pytest.raises(mirvane.UnsupportedError):
            f.decode(0, out=bytes(84))


def test_bytes_and_paths_read_alike(files):
    data = files["many"].read_bytes()
    with mirvane.open(files["many"]) as by_path, mirvane.open(data) as by_bytes, \
            mirvane.open(bytearray(data)) as by_buffer:
        for i in range(3):
            assert by_path.decode(i) == by_bytes.decode(i) == by_buffer.decode(i)
            assert by_path.png(i) == by_bytes.png(i)


def test_indices_and_palette_give_the_colours(files):
    with mirvane.open(files["indexed"]) as f:
        sprite = f[0]
        assert sprite.depth == 8 and sprite.colours == 256
        palette = numpy.array(f.palette(0), numpy.uint8)
        indices = f.indices(0, array=True)
        assert numpy.array_equal(palette[indices], f.decode(0, array=True)[..., :3])
    with mirvane.open(files["full"]) as f, pytest.raises(mirvane.UnsupportedError, match="32 bits a pixel"):
        f.indices(0)


def test_pngs_and_refusals_in_the_command_lines_words(tmp_path, files, cli):
    with mirvane.open(files["masked"]) as f:
        png = tmp_path / "icon.png"
        f.write_png(0, png)
        cli("convert", "--space", "rgba32", files["masked"], tmp_path / "cli.png")
        assert png.read_bytes() == (tmp_path / "cli.png").read_bytes() == f.png(0)
    bad = tmp_path / "bad,ff9"
    bad.write_bytes(sprite_bytes(mode=3))
    told = cli("convert", "--all", "-d", tmp_path, bad, check=False)
    with mirvane.open(bad) as f:
        refusal = f[0].refusal
        assert isinstance(refusal, mirvane.NotSpriteError)
        assert refusal.code == "not_sprite" and refusal.brief == "text mode 3"
        assert str(refusal) + "\n" == told.stderr
        with pytest.raises(mirvane.NotSpriteError, match="mode 3 has no pixels"):
            f.decode(0)


@pytest.mark.parametrize("what, data, kind, words", [
    ("truncated", sprite_bytes(width_words=3, height_lines=3)[:-9], mirvane.TruncatedError, "truncated"),
    ("hostile size", sprite_bytes(mode=18, width_words=1023, height_lines=32766, image=b"",
                                  next_offset=44 + 4 * 1024 * 32767), mirvane.TooLargeError, "would need"),
    ("another format", b"GIF89a" + bytes(60), mirvane.NotSpriteError, "a GIF image"),
    ("empty", b"", mirvane.NotSpriteError, ""),
    ("short next_offset", sprite_bytes(next_offset=20), mirvane.NotSpriteError, ""),
])
def test_bad_input_is_an_exception_with_nothing_left_open(tmp_path, what, data, kind, words):
    path = tmp_path / "bad,ff9"
    path.write_bytes(data)
    before = open_descriptors()
    for source in (path, data):
        with pytest.raises(kind, match=words) as raised:
            with mirvane.open(source, max_memory=64 << 20) as f:
                f.decode(0)
        assert raised.value.code == kind.code
    assert open_descriptors() == before


def test_a_missing_file_is_unreadable(tmp_path):
    with pytest.raises(mirvane.UnreadableError, match="No such file") as raised:
        mirvane.open(tmp_path / "none,ff9")
    assert isinstance(raised.value, OSError)


def test_decode_is_the_same_from_many_threads(files):
    import concurrent.futures

    with mirvane.open(files["many"]) as f:
        first = [f.decode(i) for i in range(3)]
        with concurrent.futures.ThreadPoolExecutor(6) as pool:
            got = list(pool.map(lambda k: f.decode(k % 3), range(24)))
        assert all(g == first[k % 3] for k, g in enumerate(got))


def test_errors_survive_pickling():
    import pickle

    error = mirvane.TruncatedError("x: truncated: the file ends", "truncated")
    again = pickle.loads(pickle.dumps(error))
    assert type(again) is mirvane.TruncatedError and str(again) == str(error) and again.brief == "truncated"


def test_the_library_is_the_packages_version():
    from mirvane import _native

    assert _native.library().mirvane_version().decode() == mirvane.__version__
