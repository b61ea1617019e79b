# SPDX-License-Identifier: MIT
"""Sprite files converted to PNG images by the thousand: convert() does
one file and is what a Dask bag maps over; convert_many() runs it in a
pool of processes."""

import concurrent.futures
import multiprocessing
import os

from ._core import SpriteError
from ._core import open as open_sprites


class Converted:
    """What convert() did with one file: the PNGs it wrote, and the
    command line's words for every sprite (or the file) it could not."""

    __slots__ = ("source", "outputs", "errors")

    def __init__(self, source, outputs=None, errors=None):
        self.source = source
        self.outputs = outputs or []
        self.errors = errors or []

    @property
    def ok(self):
        return not self.errors

    def __reduce__(self):
        return (Converted, (self.source, self.outputs, self.errors))

    def __repr__(self):
        return f"<Converted {self.source}: {len(self.outputs)} written, {len(self.errors)} failed>"


def convert(path, out_dir, *, root=None, all_sprites=True, max_memory=1 << 30):
    """Every sprite of the file at `path` as a PNG in `out_dir`, named as
    `riscos-sprite convert --all` names them ("X-INDEX-NAME.png"; with
    `all_sprites` false the first sprite alone, "X.png"); with `root`, in
    the folder of `out_dir` that stands where the file's stands below
    `root`. Each PNG appears whole or not at all. Never raises for a bad
    file: its words are in the result."""
    path = os.fspath(path)
    out = os.fspath(out_dir)
    if root is not None:
        folder = os.path.relpath(os.path.dirname(os.path.abspath(path)), os.path.abspath(root))
        if folder != os.curdir:
            out = os.path.join(out, folder)
    done = Converted(path)
    try:
        os.makedirs(out, exist_ok=True)
        with open_sprites(path, max_memory=max_memory) as sprites:
            count = len(sprites) if all_sprites else min(1, len(sprites))
            if count == 0:
                done.errors.append(str(sprites.info(0).refusal or sprites.error))
            for index in range(count):
                target = os.path.join(out, sprites.png_name(index, path, all_sprites))
                try:
                    sprites.write_png(index, target)
                    done.outputs.append(target)
                except SpriteError as error:
                    done.errors.append(str(error))
            if all_sprites and sprites.error is not None and count > 0:
                done.errors.append(str(sprites.error))
    except (SpriteError, OSError) as error:
        done.errors.append(str(error))
    return done


def _convert_one(job):
    path, out_dir, root, all_sprites = job
    return convert(path, out_dir, root=root, all_sprites=all_sprites)


def convert_many(paths, out_dir, *, root=None, all_sprites=True, processes=None, chunksize=16, progress=None):
    """convert() of every path in a pool of `processes` processes (the
    machine's cores by default), in order. `progress`, when given, is
    called with each result as it comes (a tqdm bar's update, say).
    The pool starts its processes afresh (spawn), so that none inherits
    another's threads."""
    jobs = [(os.fspath(p), os.fspath(out_dir), root, all_sprites) for p in paths]
    results = []
    context = multiprocessing.get_context("spawn")
    with concurrent.futures.ProcessPoolExecutor(max_workers=processes, mp_context=context) as pool:
        for result in pool.map(_convert_one, jobs, chunksize=chunksize):
            results.append(result)
            if progress is not None:
                progress(result)
    return results
