#!/usr/bin/env bash
# Ctrl-C as a Windows program gets it, under Wine: a run that writes the ROM and its patch is
# stopped at many moments of its work. A stopped run must end with status 1 and
# "Interrompido.", the ROM and the patch both as they were; a run that finished first must have
# said so, the ROM and the patch both as a whole run writes them. Never one new and the other
# old, and no temporary file, backup or lock left beside them.
# Arguments: the emulator (wine64), demo_rom.exe, descompressor.exe, compressor.exe, a work folder.
set -u
emulator=$1 demo_rom=$2 descompressor=$3 compressor=$4 work=$5
rm -rf "$work" && mkdir -p "$work" && cd "$work" || exit 2
"$emulator" "$demo_rom" make demo.smc >/dev/null || exit 2
"$emulator" "$descompressor" -i demo.smc >/dev/null </dev/null || exit 2
cp demo.smc clean.smc
cp arquivos/registro.txt clean-record.txt
echo "the patch of an earlier run" > old.bps

# The state before every run: the clean ROM, the earlier patch, the record as extracted.
restore() {
  cp clean.smc demo.smc
  cp old.bps demo.bps
  cp clean-record.txt arquivos/registro.txt
  rm -f demo.original*.smc
}

# What a whole run writes, to tell a finished run's outputs from a mix.
restore
"$emulator" "$compressor" -o -b demo.bps >/dev/null 2>&1 </dev/null || { echo "the whole run failed"; exit 2; }
cp demo.smc whole.smc
cp demo.bps whole.bps

# The program's first line, as it prints it: the banner the loop waits for.
banner=$("$emulator" "$compressor" -h 2>/dev/null </dev/null | head -n 1 | tr -d '\r')
[ -n "$banner" ] || { echo "compressor -h printed nothing"; exit 2; }
stopped=0
finished=0
retried=0
for delay in 0 0.01 0.02 0.03 0.05 0.07 0.1 0.13 0.16 0.2 0.25 0.3 0.35 0.4 0.5 0.6 0.7 0.8 0.85 0.9 0.95 1.0; do
  for attempt in 1 2; do
    restore
    "$emulator" "$compressor" -o -b demo.bps >said.txt 2>&1 </dev/null &
    pid=$!
    # Wine starts the program some time after the process: wait for its first line. Wine's
    # start and its delivery of the signal are not Windows's: a run that never printed, or that
    # has not ended a minute after its Ctrl-C, is said and the moment tried again; the same
    # twice fails the check.
    started=0
    for _ in $(seq 1 3000); do grep -qF "$banner" said.txt 2>/dev/null && { started=1; break; }; sleep 0.01; done
    if [ "$started" -eq 1 ]; then
      sleep "$delay"
      kill -INT "$pid" 2>/dev/null
      for _ in $(seq 1 600); do kill -0 "$pid" 2>/dev/null || break; sleep 0.1; done
      kill -0 "$pid" 2>/dev/null || break
      echo "after ${delay}s: the run had not ended 60 s after Ctrl-C; it said:"
      tail -n 5 said.txt
      # Where its threads wait, for the log: a hang in Wine's own ending shows here.
      for task in /proc/"$pid"/task/*; do
        echo "thread $(basename "$task"): $(sed -n 's/^State:\t//p' "$task/status" 2>/dev/null), waiting in $(cat "$task/wchan" 2>/dev/null)"
      done
    else
      echo "after ${delay}s: the run printed no first line in 30 s ($(wc -c <said.txt) bytes)"
    fi
    kill -KILL "$pid" 2>/dev/null
    wait "$pid"
    retried=$((retried + 1))
    [ "$attempt" -eq 1 ] || { echo "the same again"; exit 1; }
    rm -f ./*compressor-tmp* ./*.lock arquivos/*compressor-tmp*
  done
  wait "$pid"
  status=$?
  last=$(tail -n 1 said.txt | tr -d '\r')
  leftovers=$(find . -maxdepth 1 \( -name '*compressor-tmp*' -o -name '*.lock' \) | wc -l)
  echo "after ${delay}s: status $status, last line [$last], $leftovers files left beside"
  if [ "$status" -eq 1 ]; then
    [ "$last" = "Interrompido." ] || { echo "a stopped run does not say so, last:"; tail -n 3 said.txt; exit 1; }
    cmp -s demo.smc clean.smc || { echo "a stopped run changed the ROM"; exit 1; }
    cmp -s demo.bps old.bps || { echo "a stopped run changed the patch"; exit 1; }
    stopped=$((stopped + 1))
  elif [ "$status" -eq 0 ]; then
    [ "$last" = "Arquivos comprimidos com sucesso!" ] || { echo "status 0 without the success line"; exit 1; }
    cmp -s demo.smc whole.smc || { echo "a finished run's ROM is not a whole run's"; exit 1; }
    cmp -s demo.bps whole.bps || { echo "a finished run's patch is not its ROM's"; exit 1; }
    finished=$((finished + 1))
  else
    echo "ended with status $status"; exit 1
  fi
  [ "$leftovers" -eq 0 ] || { echo "files left beside the ROM"; exit 1; }
done
[ "$stopped" -gt 0 ] || { echo "no run was stopped in the middle"; exit 1; }
echo "$stopped runs stopped and $finished finished, the ROM and the patch in step in each ($retried tried again)"
