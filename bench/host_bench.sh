#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Whole-process figures for the host, each against cp of the same files in
# the same run: one large 8-bit sprite to PNG (and to the raw stream), and
# 10,000 small icons converted in one batch on every core.
set -euo pipefail
bin=${1:?usage: host_bench.sh BUILD_BIN_DIR}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
export XDG_CONFIG_HOME="$work/config"
mkdir -p "$XDG_CONFIG_HOME" "$work/icons" "$work/out"

now() { date +%s%N; }
# Best wall time of five runs of a command, in milliseconds.
best() {
  local best=999999999999 start end
  for _ in 1 2 3 4 5; do
    rm -rf "$work/out" "$work/copy"; mkdir -p "$work/out"
    start=$(now); "$@" >/dev/null 2>&1; end=$(now)
    (( end - start < best )) && best=$(( end - start ))
  done
  echo $(( best / 1000 ))
}
ms() { awk -v us="$1" 'BEGIN { printf "%.1f", us / 1000 }'; }
ratio() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.2f", a / b }'; }

"$bin/make_bench_sprites" large "$work/large.spr"
"$bin/make_bench_sprites" icons "$work/icons" 10000

cp_large=$(best cp "$work/large.spr" "$work/out/large.spr")
png_large=$(best "$bin/riscos-sprite" convert "$work/large.spr" "$work/out/large.png")
raw_large=$(best "$bin/riscos-sprite" convert "$work/large.spr" "$work/out/large.bits")
"$bin/riscos-sprite" convert "$work/large.spr" "$work/out/large.png" 2>/dev/null
png_size=$(stat -c %s "$work/out/large.png")
cp_icons=$(best cp -r "$work/icons" "$work/copy")
batch_icons=$(best "$bin/riscos-sprite" convert -j "$(nproc)" -d "$work/out" "$work/icons"/*)

printf '%-44s %10s %10s %8s\n' "case ($(nproc) cores)" "ms" "cp ms" "ratio"
printf '%-44s %10s %10s %8s\n' "4096x4096 8-bit sprite to PNG" "$(ms "$png_large")" "$(ms "$cp_large")" "$(ratio "$png_large" "$cp_large")"
printf '%-44s %10s %10s %8s\n' "4096x4096 8-bit sprite to raw stream" "$(ms "$raw_large")" "$(ms "$cp_large")" "$(ratio "$raw_large" "$cp_large")"
printf '%-44s %10s %10s %8s\n' "10,000 icons 34x17 4-bit to PNG, -j $(nproc)" "$(ms "$batch_icons")" "$(ms "$cp_icons")" "$(ratio "$batch_icons" "$cp_icons")"
printf 'PNG against raw stream: %s (PNG of %s bytes)\n' "$(ratio "$png_large" "$raw_large")" "$png_size"
