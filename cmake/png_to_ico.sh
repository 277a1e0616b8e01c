#!/usr/bin/env bash
# png_to_ico.sh ICON.png OUT.ico: an icon file holding the PNG as its one picture (the form
# Windows has read since Vista), for the executable's icon resource.
set -euo pipefail
png=$1
out=$2
size=$(stat -c %s "$png")
# The picture's width and height from the PNG header; 256 is written as 0.
width=$(od -An -tu1 -j19 -N1 "$png" | tr -d ' ')
height=$(od -An -tu1 -j23 -N1 "$png" | tr -d ' ')
le16() { printf "\\x$(printf %02x $(($1 & 255)))\\x$(printf %02x $((($1 >> 8) & 255)))"; }
le32() { le16 $(($1 & 65535)); le16 $((($1 >> 16) & 65535)); }
{
  le16 0; le16 1; le16 1                       # reserved, type icon, one picture
  printf "\\x$(printf %02x $((width & 255)))\\x$(printf %02x $((height & 255)))"
  printf '\x00\x00'                            # no palette, reserved
  le16 1; le16 32                              # planes, bits per pixel
  le32 "$size"; le32 22                        # the picture's size and where it starts
  cat "$png"
} >"$out.part"
mv "$out.part" "$out"
