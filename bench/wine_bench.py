#!/usr/bin/env python3
"""Each program under Wine against the same program on Linux, as a ratio of wall times.

The runs alternate, Linux, Wine and Wine's own start (`descompressor.exe --version`), each case's
folder made again before every run and outside the time; the ratio takes Wine's start, less
Linux's, off the Wine time. Usage:
    wine_bench.py LINUX_BUILD WINDOWS_BUILD WINE DEMO_ROM WORK_DIR [RUNS]
with the two build folders as CMake makes them (descompressor/descompressor, ...exe beside).
"""
import os
import shutil
import statistics
import subprocess
import sys
import time

linux_build, windows_build, wine, demo_rom, work = (os.path.abspath(a) if i != 2 else a for i, a in enumerate(sys.argv[1:6]))
runs = int(sys.argv[6]) if len(sys.argv) > 6 else 7
environment = dict(os.environ, WINEDEBUG="-all")


def program(kind, name):
    if kind == "wine":
        return [wine, os.path.join(windows_build, name, name + ".exe")]
    return [os.path.join(linux_build, name, name)]


def run(command, folder):
    """Runs the command in the folder; one that fails ends the benchmark, with what it said."""
    said = os.path.join(folder, "saida.txt")
    with open(said, "w") as out:
        status = subprocess.run(command, cwd=folder, stdin=subprocess.DEVNULL, stdout=out, stderr=out, env=environment).returncode
    if status != 0:
        with open(said, encoding="latin-1") as out:
            sys.exit("%s ended with %d:\n%s" % (" ".join(command), status, out.read()))


os.makedirs(work, exist_ok=True)
clean = os.path.join(work, "demo.smc")
subprocess.run([demo_rom, "make", clean], check=True, stdout=subprocess.DEVNULL)


def fresh(folder, kind):
    shutil.rmtree(folder, ignore_errors=True)
    os.makedirs(folder)
    shutil.copy(clean, os.path.join(folder, "demo.smc"))


def extracted(folder, kind):
    fresh(folder, kind)
    run(program("linux", "descompressor") + ["-i", "demo.smc"], folder)


def converted(folder, kind):
    # By the platform's own conversor: the record's picture stamps are in its units.
    extracted(folder, kind)
    run(program(kind, "conversor") + ["arquivos"], folder)


def edited(folder, kind):
    extracted(folder, kind)
    graphics = os.path.join(folder, "arquivos")
    for name in sorted(n for n in os.listdir(graphics) if n.endswith(".bin"))[:3]:
        path = os.path.join(graphics, name)
        with open(path, "rb") as f:
            data = bytearray(f.read())
        data[0] ^= 0xFF
        with open(path, "wb") as f:
            f.write(data)


cases = [
    ("descompressor_fresh", fresh, "descompressor", ["-i", "demo.smc"]),
    ("conversor_fresh", extracted, "conversor", ["arquivos"]),
    ("conversor_again", converted, "conversor", ["arquivos"]),
    ("compressor_e_s_b", edited, "compressor", ["-e", "-s", "o.smc", "-b", "o.bps"]),
]
lines = []
for name, prepare, tool, args in cases:
    times = {"linux": [], "wine": [], "wine_start": [], "linux_start": []}
    for _ in range(runs):
        for kind in times:
            platform = "wine" if kind.startswith("wine") else "linux"
            folder = os.path.join(work, kind)
            prepare(folder, platform)
            started = kind.endswith("_start")
            command = program(platform, "descompressor") + ["--version"] if started else program(platform, tool) + args
            began = time.perf_counter()
            run(command, folder)
            times[kind].append(time.perf_counter() - began)
    median = {kind: statistics.median(values) for kind, values in times.items()}
    for kind in times:
        lines.append("%s_%s_ms %.1f" % (name, kind, 1000 * median[kind]))
    wine_start = median["wine_start"] - median["linux_start"]
    lines.append("%s_wine_over_linux %.2f" % (name, max(median["wine"] - wine_start, 0.0) / median["linux"]))
print("\n".join(lines))
