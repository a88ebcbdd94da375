#!/usr/bin/env bash
# Ctrl-C as a Windows program gets it, under Wine: the run is stopped at several moments of its
# work; each stopped run must end with status 1 and "Interrompido.", the ROM as it was and no
# temporary file beside it; a run that finished first must have said so.
# Arguments: the emulator (wine64), demo_rom.exe, descompressor.exe, compressor.exe, a work folder.
set -u
emulator=$1 demo_rom=$2 descompressor=$3 compressor=$4 work=$5
rm -rf "$work" && mkdir -p "$work" && cd "$work" || exit 2
"$emulator" "$demo_rom" make demo.smc >/dev/null || exit 2
"$emulator" "$descompressor" -i demo.smc >/dev/null </dev/null || exit 2
cp demo.smc clean.smc
stopped=0
for delay in 0 0.02 0.05 0.1 0.2 0.4; do
  cp clean.smc demo.smc
  "$emulator" "$compressor" -o >said.txt 2>&1 </dev/null &
  pid=$!
  # Wine starts the program some time after the process: wait for its first line.
  for _ in $(seq 1 1000); do grep -q "Compressor v1.0" said.txt 2>/dev/null && break; sleep 0.005; done
  sleep "$delay"
  kill -INT "$pid" 2>/dev/null
  wait "$pid"
  status=$?
  last=$(tail -n 1 said.txt | tr -d '\r')
  leftovers=$(find . -maxdepth 1 -name 'demo.smc.compressor-tmp-*' | wc -l)
  echo "after ${delay}s: status $status, last line [$last], $leftovers temporary files"
  if [ "$status" -eq 1 ]; then
    [ "$last" = "Interrompido." ] || { echo "a stopped run does not say so"; exit 1; }
    cmp -s demo.smc clean.smc || { echo "a stopped run changed the ROM"; exit 1; }
    stopped=$((stopped + 1))
  elif [ "$status" -eq 0 ]; then
    [ "$last" = "Arquivos comprimidos com sucesso!" ] || { echo "status 0 without the success line"; exit 1; }
  else
    echo "ended with status $status"; exit 1
  fi
  [ "$leftovers" -eq 0 ] || { echo "temporary files left"; exit 1; }
done
[ "$stopped" -gt 0 ] || { echo "no run was stopped in the middle"; exit 1; }
echo "$stopped runs stopped, each with status 1 and its message"
