#!/usr/bin/env bash
# The guide's command lines as a user pastes them: every line in LEIAME's ```sh blocks is one
# whole command of the three programs, with no comment after it (cmd would take "#" for an
# argument), and the lines, run in order on a demo ROM named as the guide names it, do the whole
# cycle. Arguments: LEIAME.md, demo_rom, descompressor, compressor, conversor, a work folder.
set -u
guide=$1 demo_rom=$2 work=$6
rm -rf "$work" && mkdir -p "$work/bin" || exit 2
# The programs by the names the guide gives them.
for program in "$3" "$4" "$5"; do ln -s "$program" "$work/bin/$(basename "$program")"; done
commands=$(awk '/^ *```sh/{inside=1; next} /^ *```/{inside=0; next} inside && NF {sub(/^ +/, ""); print}' "$guide")
[ -n "$commands" ] || { echo "no command line found in $guide"; exit 1; }
count=0
while IFS= read -r line; do
  case "$line" in
    descompressor\ *|compressor\ *|conversor\ *) ;;
    *) echo "not a command of the programs: [$line]"; exit 1 ;;
  esac
  case "$line" in
    *'#'*) echo "a comment after a command, which cmd would take for arguments: [$line]"; exit 1 ;;
  esac
  count=$((count + 1))
done <<<"$commands"

cd "$work" || exit 2
"$demo_rom" make limpa.smc >/dev/null || exit 2
# A CGRAM dump, as an emulator saves one: 256 colours of two bytes.
head -c 512 /dev/urandom > cgram.bin
export PATH="$work/bin:$PATH"
while IFS= read -r line; do
  echo "\$ $line"
  # As a shell runs a pasted line, * included; no input, as a script gives none.
  bash -c "$line" </dev/null >said.txt 2>&1
  status=$?
  tail -n 2 said.txt
  [ "$status" -eq 0 ] || { echo "failed with status $status"; cat said.txt; exit 1; }
done <<<"$commands"
[ -f hack.smc ] && [ -f hack.bps ] || { echo "the cycle wrote no hack.smc and hack.bps"; exit 1; }
echo "$count command lines of the guide, each whole and run as pasted"
