# SPDX-License-Identifier: MIT
"""The Python package beside the native build, on one core: decode() of a
4096 x 4096 8-bit sprite (a new array each time, and into one kept)
against the host library's in-process decode of the same file
(decode_in_process, medians of both alternated in one run), and the peak
memory of a Pillow load() of it in a fresh process against the RGBA image.

  python3 bench/python_bench.py NATIVE_BIN_DIR [CORE]
  (with the package importable: PYTHONPATH=build/default/python)"""

import os
import statistics
import subprocess
import sys
import tempfile
import time

import numpy

import mirvane

SIDE = 4096
IMAGE = SIDE * SIDE * 4


def sprite_file(path):
    y, x = numpy.mgrid[0:SIDE, 0:SIDE]
    values = ((x // 16 + y // 16) % 256).astype(numpy.uint8)
    palette = numpy.stack([numpy.arange(256), 255 - numpy.arange(256), (numpy.arange(256) * 7) % 256], -1)
    rgba = numpy.empty((SIDE, SIDE, 4), numpy.uint8)
    rgba[..., :3] = palette[values]
    rgba[..., 3] = 255
    with open(path, "wb") as f:
        f.write(mirvane.encode([("bench", rgba)], depth=8))


def python_decode_ms(path, reuse, runs):
    with mirvane.open(open(path, "rb").read()) as f:
        kept = numpy.empty((SIDE, SIDE, 4), numpy.uint8)
        times = []
        for i in range(runs + 1):
            start = time.perf_counter()
            f.decode(0, out=kept) if reuse else f.decode(0, array=True)
            if i > 0:
                times.append((time.perf_counter() - start) * 1000)
        return statistics.median(times)


def pillow_peak(path):
    """A fresh process's peak resident memory above what it held with
    Python, Pillow and the package loaded, over a load() of the sprite."""
    code = f"""
import mirvane
from PIL import Image
mirvane.open({path!r}).close()
def hwm():
    for line in open("/proc/self/status"):
        if line.startswith("VmHWM:"):
            return int(line.split()[1])
open("/proc/self/clear_refs", "w").write("5")
bare = hwm()
image = Image.open({path!r})
image.load()
print(hwm() - bare)
"""
    out = subprocess.run([sys.executable, "-c", code], capture_output=True, text=True, check=True)
    return int(out.stdout) * 1024


def main():
    native = sys.argv[1]
    core = sys.argv[2] if len(sys.argv) > 2 else "2"
    if not os.environ.get("MIRVANE_BENCH_PINNED"):
        os.environ["MIRVANE_BENCH_PINNED"] = "1"
        os.execvp("taskset", ["taskset", "-c", core, sys.executable, *sys.argv])
    with tempfile.TemporaryDirectory() as tmp:
        path = os.path.join(tmp, "bench,ff9")
        sprite_file(path)
        native_new, native_kept, py_new, py_kept = [], [], [], []
        for _ in range(5):
            for reuse, into in ((False, native_new), (True, native_kept)):
                args = [os.path.join(native, "decode_in_process"), "--runs", "5", path] + (["--reuse"] if reuse else [])
                into.append(float(subprocess.run(args, capture_output=True, text=True, check=True).stdout))
            py_new.append(python_decode_ms(path, False, 5))
            py_kept.append(python_decode_ms(path, True, 5))
        for what, py, nat in (("a new image each time", py_new, native_new), ("into one image kept", py_kept, native_kept)):
            p, n = statistics.median(py), statistics.median(nat)
            print(f"decode, {what}: Python {p:.1f} ms, native {n:.1f} ms, {p / n:.2f}x")
        peaks = sorted(pillow_peak(path) for _ in range(3))
        print(f"Pillow load(): peak {peaks[1] / 2**20:.1f} MiB above the process, {peaks[1] / IMAGE:.2f}x the RGBA image")


if __name__ == "__main__":
    main()
