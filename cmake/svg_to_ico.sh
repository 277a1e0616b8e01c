#!/usr/bin/env bash
# svg_to_ico.sh ICON.svg OUT.ico: the executable's icon file, each size rendered from the
# SVG (librsvg) rather than scaled from one picture: 16 to 48 as bitmaps, 64 to 256 as PNG
# (the form Windows has read since Vista; Explorer's large views take the 256).
set -euo pipefail
svg=$1
out=$2
work=$(mktemp -d "${out}.XXXXXX")
trap 'rm -rf "$work"' EXIT
bitmaps=()
pngs=()
for size in 16 20 24 32 40 48 64 128 256; do
  rsvg-convert -w "$size" -h "$size" -o "$work/$size.png" "$svg"
  if [ "$size" -le 48 ]; then bitmaps+=("$work/$size.png"); else pngs+=("--raw=$work/$size.png"); fi
done
icotool -c -o "$work/icon.ico" "${bitmaps[@]}" "${pngs[@]}"
mv "$work/icon.ico" "$out"
