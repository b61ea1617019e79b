#!/usr/bin/env python3
# SPDX-License-Identifier: MIT
# The web host's ES module with its WebAssembly inside it, as base64 text
# behind the named export `wasmBinary`: one file, which any bundler takes
# as it stands, and code the package compiles once for every module it
# makes. Usage: embed_module.py GLUE.mjs CODE.wasm OUT.mjs
import base64
import os
import sys


def main():
    if len(sys.argv) != 4:
        sys.exit("usage: embed_module.py GLUE.mjs CODE.wasm OUT.mjs")
    glue, wasm, out = sys.argv[1:]
    with open(glue, encoding="utf-8") as f:
        text = f.read()
    with open(wasm, "rb") as f:
        code = base64.b64encode(f.read()).decode("ascii")
    # Written whole beside the output, then put in its place: a build
    # stopped half-way leaves no module without its code.
    partial = out + ".partial"
    with open(partial, "w", encoding="utf-8") as f:
        f.write(text)
        f.write('\nexport const wasmBinary = "' + code + '";\n')
    os.replace(partial, out)


if __name__ == "__main__":
    main()
