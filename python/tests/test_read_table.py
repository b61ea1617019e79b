# SPDX-License-Identifier: MIT
"""The package as a host of the read table in tests/read, which every host
of the project is held to (tools/read_cases.h): each row's sprite decoded
by the package and read through Pillow, showing what the table says an
RGBA host shows."""

import os

import numpy
import pytest
from PIL import Image

import mirvane
from conftest import HERE

TABLE = os.path.join(HERE, "..", "..", "tests", "read")


def pam(name):
    """A PAM image of 8-bit RGB_ALPHA, as rows of RGBA pixels."""
    with open(os.path.join(TABLE, name), "rb") as f:
        data = f.read()
    end = data.index(b"ENDHDR\n")
    fields = dict(line.split(" ", 1) for line in data[:end].decode("ascii").splitlines()[1:])
    assert (fields["DEPTH"], fields["MAXVAL"], fields["TUPLTYPE"]) == ("4", "255", "RGB_ALPHA"), name
    width, height = int(fields["WIDTH"]), int(fields["HEIGHT"])
    return numpy.frombuffer(data[end + len(b"ENDHDR\n"):], numpy.uint8).reshape(height, width, 4)


def table_rows():
    """cases.tsv's rows by their file: the sprite, its label and the
    picture of the rgba column, the one this host's kind shows."""
    with open(os.path.join(TABLE, "cases.tsv"), encoding="latin-1") as f:
        head, *lines = f.read().splitlines()
    columns = head.split("\t")
    files = {}
    for line in lines:
        cells = dict(zip(columns, line.split("\t")))
        files.setdefault(cells["file"], []).append((int(cells["sprite"]), cells["label"], cells["rgba"]))
    return files


FILES = table_rows()


def same_rgba(got, want):
    """Every byte alike, but the colour of a pixel of alpha 0: no one sees it."""
    if got.shape != want.shape:
        return False
    seen = want[..., 3] != 0
    return numpy.array_equal(got[..., 3], want[..., 3]) and numpy.array_equal(got[seen], want[seen])


@pytest.mark.parametrize("name", sorted(FILES))
def test_every_row_of_the_read_table(name):
    path = os.path.join(TABLE, name)
    with mirvane.open(path) as sprites, Image.open(path) as image:
        for sprite, label, picture in FILES[name]:
            what = f"{name}[{sprite}] {label}"
            want = pam(picture)
            assert sprites[sprite].refusal is None, what
            assert same_rgba(sprites.decode(sprite, array=True), want), what
            image.seek(sprite)
            assert same_rgba(numpy.asarray(image.convert("RGBA")), want), what + ", through Pillow"
