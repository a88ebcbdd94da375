#!/usr/bin/env python3
"""Random workflows: seeded sequences of what users do, run through the real programs on the demo
ROM, with the promises of README checked after every step.

    random_workflow.py --descompressor P --compressor P --conversor P --demo-rom P --work DIR
                       [--texto P] [--flips PROGRAM] [--wine WINE] [--sequences N] [--steps N]
                       [--first-seed N] [--seed N] [--script FILE...]

The programs are given by path (with --wine, the .exe files, run under WINE, where the patches are
not applied with Flips, which is built for the host only).
Each sequence starts from a clean demo ROM extracted in a folder of its own; a failure prints the
seed and the steps as a script that --script replays. MMX2GFX_WORKFLOW_SEQUENCES overrides
--sequences (a knob for thousands). Scripts hold one step a line, as the failure prints them;
blank lines and "#" comments are skipped.

The invariants, after every step:
  - no program ends by a signal it was not sent, or hangs;
  - some file of the folder holds the clean ROM's bytes;
  - every content the user made (a graphics file edited, a picture drawn, a file of the user's
    that bears a name the programs use) is still in a file of the folder, or in a ROM of it (until
    the user has compressor write over the one ROM that held it);
  - every image a run wrote decodes to the graphics files it was made from, and an extraction
    leaves every graphics file what its image decodes to;
  - every patch a run wrote turns the file it names into its image, and that file is the clean
    ROM unless the run said it may not be;
  - no file outside the folder changed;
  - a compressor or descompressor run that refused changed nothing, and no run that ended by
    itself left a temporary or a lock behind;
  - an arranged picture (objects, a part, a map) converted back changes no byte of its graphics
    file outside the tiles it shows;
  - every run speaks Portuguese or English, chosen at random, and every invariant above holds in
    both: the files the programs write are the same whichever language they speak;
  - texto: an insertion that succeeds leaves, in the image it wrote, the script's every text (a
    dump of it gives the script's entries), changes only the script's "# rom" line, and its patch
    turns the file it names into that image; one that is refused changes nothing.
"""

import argparse
import hashlib
import os
import random
import re
import shlex
import shutil
import signal
import subprocess
import sys
import time

TABLE_ENTRIES = 165
TABLE_ADDRESS = 0x86FA01
ENTRY_SIZE = 5
TIMEOUT = 120
# The demo's script: its table's name, its pointers, and the free stretch of their bank.
TEXT_POINTERS = ["-p", "ac8000", "12"]
TEXT_REGION = ["-r", "164000", "1000"]
TEXT_LETTERS = "ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789 .,!?"

# The arranged pictures a step writes: the options, and the suffix of the picture's name. The map
# is the demo's own, a graphics file of the folder.
DEMO_MAP = "grafico_86fa10.bin"
ARRANGEMENTS = {
    "objetos": (["-o", "16x16"], ".16x16"),
    "parte": (["-t", "2+3"], ".2+3"),
    "objetos-parte": (["-o", "8x16", "-t", "1+2"], ".8x16.1+2"),
    "mapa": (["-a", "arquivos/" + DEMO_MAP], ".mapa-" + DEMO_MAP[:-4]),
}


def entry_name(index):
    return "grafico_%06x" % (TABLE_ADDRESS + ENTRY_SIZE * index)


class Failure(Exception):
    pass


class Run:
    def __init__(self, status, output, killed=False):
        self.status = status
        self.output = output
        self.killed = killed


def digest(path):
    with open(path, "rb") as f:
        return hashlib.sha1(f.read()).hexdigest()


def files_under(root):
    """Every regular file under root (links not followed), by its path relative to root."""
    found = {}
    for folder, dirs, names in os.walk(root):
        for name in names:
            path = os.path.join(folder, name)
            if os.path.islink(path) or not os.path.isfile(path):
                continue
            found[os.path.relpath(path, root)] = path
    return found


def pixels(picture):
    """A picture's pixels as ImageMagick reads them, in RGB: what an edit changes."""
    return subprocess.run(["convert", picture, "-depth", "8", "rgb:-"], check=True, stdout=subprocess.PIPE,
                          stderr=subprocess.DEVNULL).stdout


LEFTOVER = re.compile(r"(-tmp-\d+-|\.lock$)")


class Workflow:
    def __init__(self, options, seed, directory):
        self.options = options
        self.seed = seed
        self.random = random.Random(seed)
        # Each run's language, apart from the steps' choices, so that a replayed script speaks as
        # its sequence did.
        self.languages = random.Random(seed * 7919 + 1)
        self.top = directory
        self.proj = os.path.join(directory, "projeto")
        self.outside = os.path.join(directory, "fora")
        self.scratch = os.path.join(directory, "rascunho")
        self.steps = []
        self.user = {}          # relative path -> bytes the user made there, latest first
        self.converted = {}     # a picture's bytes -> the graphics file it gave when converted back
        self.planted = set()    # relative paths of files planted that the programs must leave
        self.decoded = {}       # an image's sha1 -> its graphics files, decoded by descompressor
        self.found = []         # what the sequence noticed on the way

    # The programs ------------------------------------------------------------------------
    def program(self, name):
        return ([self.options.wine] if self.options.wine else []) + [getattr(self.options, name)]

    def run(self, name, args, cwd=None, answer=None, kill_after=None):
        command = self.program(name) + args
        env = dict(os.environ, LC_ALL=self.languages.choice(("C.UTF-8", "en_US.UTF-8")))
        process = subprocess.Popen(command, cwd=cwd or self.proj, stdin=subprocess.PIPE if answer is not None else subprocess.DEVNULL,
                                   stdout=subprocess.PIPE, stderr=subprocess.STDOUT, env=env, start_new_session=True)
        if kill_after is not None:
            time.sleep(kill_after)
            try:
                os.killpg(process.pid, signal.SIGKILL)
            except ProcessLookupError:
                pass
        try:
            output, _ = process.communicate(answer.encode() if answer is not None else None, timeout=TIMEOUT)
        except subprocess.TimeoutExpired:
            os.killpg(process.pid, signal.SIGKILL)
            process.communicate()
            raise Failure("%s %s hung" % (name, " ".join(args)))
        text = output.decode("utf-8", "replace") if not self.options.wine else output.decode("cp1252", "replace")
        if process.returncode < 0 and kill_after is None:
            raise Failure("%s %s ended by signal %d:\n%s" % (name, " ".join(args), -process.returncode, text))
        if self.options.wine and process.returncode not in (0, 1) and kill_after is None:
            raise Failure("%s %s ended with %d:\n%s" % (name, " ".join(args), process.returncode, text))
        return Run(process.returncode, text, killed=kill_after is not None)

    # What the folder holds -------------------------------------------------------------------
    def path(self, relative):
        return os.path.join(self.proj, relative)

    def read(self, relative):
        with open(self.path(relative), "rb") as f:
            return f.read()

    def log_entries(self):
        try:
            lines = self.read("log.txt").decode("latin-1").splitlines()
        except OSError:
            return None, []
        if len(lines) < 2:
            return None, []
        return lines[0].lstrip("\ufeff"), [line.split()[0] for line in lines[2:] if line.strip()]

    def decode(self, image_path):
        """The graphics files an image decodes to (descompressor run on a copy of it, elsewhere)."""
        key = digest(image_path)
        if key in self.decoded:
            return self.decoded[key]
        folder = os.path.join(self.scratch, key)
        shutil.rmtree(folder, ignore_errors=True)
        os.makedirs(folder)
        shutil.copyfile(image_path, os.path.join(folder, "img.smc"))
        run = self.run("descompressor", ["-i", "img.smc"], cwd=folder)
        graphics = {}
        if run.status == 0:
            for name in os.listdir(os.path.join(folder, "arquivos")):
                if name.endswith(".bin"):
                    with open(os.path.join(folder, "arquivos", name), "rb") as f:
                        graphics[name] = f.read()
        shutil.rmtree(folder, ignore_errors=True)
        self.decoded[key] = graphics
        return graphics

    def images(self):
        return [relative for relative in files_under(self.proj) if relative.lower().endswith(".smc")]

    # The user's steps ------------------------------------------------------------------------
    def say(self, line):
        self.steps.append(line)

    def step(self, line):
        """Carries out one step written as a script line; returns what it ran, for the checks."""
        self.say(line)
        words = shlex.split(line)
        verb, args = words[0], words[1:]
        handler = getattr(self, "do_" + verb.replace("-", "_"), None)
        if handler is None:
            raise Failure("unknown step: " + line)
        return handler(*args)

    def do_extract(self, rom, answer):
        replies = {"s": "s\n", "enter": "\n", "n": "n\n"}
        return ("descompressor", self.run("descompressor", ["-i", rom], answer=replies[answer]), [rom])

    def do_edit_bin(self, index, seed):
        relative = os.path.join("arquivos", entry_name(int(index)) + ".bin")
        if not os.path.isfile(self.path(relative)) or os.path.islink(self.path(relative)):
            return None
        data = bytearray(self.read(relative))
        generator = random.Random(int(seed))
        for _ in range(1 + generator.randrange(40)):
            at = generator.randrange(len(data))
            data[at] = generator.randrange(256)
        with open(self.path(relative), "wb") as f:
            f.write(data)
        self.user[relative] = bytes(data)
        return None

    def do_pictures(self, *args):
        return ("conversor", self.run("conversor", list(args) + ["arquivos"]), [])

    def do_draw(self, index, x, y, level):
        return self.draw_point(os.path.join("arquivos", entry_name(int(index)) + ".png"), x, y, level)

    def draw_point(self, relative, x, y, level):
        """A pixel drawn with ImageMagick in grey `level` (of 16) on a picture of the folder."""
        if not os.path.isfile(self.path(relative)) or os.path.islink(self.path(relative)):
            return None
        grey = int(level) * 17
        edited = self.path(relative) + ".editado.png"
        before = pixels(self.path(relative))
        subprocess.run(["convert", self.path(relative), "-fill", "rgb(%d,%d,%d)" % (grey, grey, grey), "-draw",
                        "point %s,%s" % (x, y), edited], check=True, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        os.replace(edited, self.path(relative))
        # A point drawn in the colour the pixel had is no edit: the picture shows what it did (or,
        # saved again, the edit it held).
        if relative in self.user or pixels(self.path(relative)) != before:
            self.user[relative] = self.read(relative)
        return None

    def do_touch(self, index, seconds):
        """A picture given another time and no other change, as an editor that saves it unchanged does."""
        relative = os.path.join("arquivos", entry_name(int(index)) + ".png")
        if not os.path.isfile(self.path(relative)) or os.path.islink(self.path(relative)):
            return None
        later = os.stat(self.path(relative)).st_mtime + int(seconds)
        os.utime(self.path(relative), (later, later))
        return None

    def do_draw_same_time(self, index, x, y, level):
        """A pixel drawn and the picture's size and time put back as they were: the one edit that
        looks like none by its stamp. Whatever a run makes of it, it is never lost."""
        relative = os.path.join("arquivos", entry_name(int(index)) + ".png")
        if not os.path.isfile(self.path(relative)) or os.path.islink(self.path(relative)):
            return None
        status = os.stat(self.path(relative))
        self.draw_point(relative, x, y, level)
        if os.path.getsize(self.path(relative)) == status.st_size:
            os.utime(self.path(relative), ns=(status.st_atime_ns, status.st_mtime_ns))
        return None

    def do_crop(self, index, width):
        """A picture cropped and saved without notes, as GIMP or Pillow save one."""
        relative = os.path.join("arquivos", entry_name(int(index)) + ".png")
        if not os.path.isfile(self.path(relative)) or os.path.islink(self.path(relative)):
            return None
        cropped = self.path(relative) + ".recorte.png"
        subprocess.run(["convert", self.path(relative), "-crop", "%sx8+0+0" % width, "+repage", "-strip", "PNG8:" + cropped],
                       check=True, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        os.replace(cropped, self.path(relative))
        self.user[relative] = self.read(relative)
        return None

    def do_convert_back(self, index):
        relative = os.path.join("arquivos", entry_name(int(index)) + ".png")
        if not os.path.isfile(self.path(relative)):
            return None
        picture = self.read(relative)
        run = self.run("conversor", [relative])
        binary = os.path.join("arquivos", entry_name(int(index)) + ".bin")
        if run.status == 0 and os.path.isfile(self.path(binary)):
            # The picture's edit now lives in its graphics file too; the file's own edit, if any,
            # was replaced by the user's choice.
            self.converted[picture] = (binary, self.read(binary))
            self.user[binary] = self.read(binary)
        return ("conversor", run, [])

    def arranged_picture(self, index, kind):
        return os.path.join("arquivos", entry_name(int(index)) + ARRANGEMENTS[kind][1] + ".png")

    def shown_tiles(self, kind, tiles):
        """The tiles an arranged picture of a file of `tiles` 4bpp tiles shows, as README says."""
        if kind == "objetos":
            return set(range(tiles))
        if kind == "parte":
            return set(range(2, 5))
        if kind == "objetos-parte":
            # 8x16 objects 1 and 2 of a table 16 tiles wide: tiles 1 and 17, 2 and 18.
            return {1, 17, 2, 18}
        mapped = os.path.join("arquivos", DEMO_MAP)
        data = self.read(mapped) if os.path.isfile(self.path(mapped)) else b""
        return {(data[i] | data[i + 1] << 8) & 0x3FF for i in range(0, len(data) - 1, 2)}

    def do_arranged(self, index, kind):
        return ("conversor", self.run("conversor", ARRANGEMENTS[kind][0] + [os.path.join("arquivos", entry_name(int(index)) + ".bin")]), [])

    def do_draw_arranged(self, index, kind, x, y, level):
        return self.draw_point(self.arranged_picture(index, kind), x, y, level)

    def do_convert_back_arranged(self, index, kind):
        relative = self.arranged_picture(index, kind)
        if not os.path.isfile(self.path(relative)):
            return None
        binary = os.path.join("arquivos", entry_name(int(index)) + ".bin")
        old = self.read(binary) if os.path.isfile(self.path(binary)) else None
        # As the map is before the run: the graphics file may be the map itself.
        shown = self.shown_tiles(kind, (len(old) + 31) // 32) if old is not None else set()
        picture = self.read(relative)
        run = self.run("conversor", [relative])
        if run.status == 0 and os.path.isfile(self.path(binary)):
            new = self.read(binary)
            if old is not None and len(old) == len(new) and kind != "objetos":
                moved = sorted({i // 32 for i in range(len(old)) if old[i] != new[i]} - shown)
                if moved:
                    raise Failure("%s changed tiles it does not show (%s):\n%s" % (relative, moved, run.output))
            self.converted[picture] = (binary, new)
            self.user[binary] = new
        return ("conversor", run, [])

    def do_text_dump(self):
        if not self.options.texto:
            return None
        if not os.path.isfile(self.path("demo.tbl")):
            subprocess.run(([self.options.wine] if self.options.wine else []) + [self.options.demo_rom, "tabela", self.path("demo.tbl")],
                           check=True, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        return ("texto", self.run("texto", ["-d", "rom.smc", "-t", "demo.tbl"] + TEXT_POINTERS), [])

    def do_text_edit(self, entry, seed):
        """One entry of roteiro.txt given another text, of letters the table has."""
        if not os.path.isfile(self.path("roteiro.txt")):
            return None
        lines = self.read("roteiro.txt").decode("utf-8").split("\n")
        starts = [i for i, line in enumerate(lines) if line.startswith("@")]
        if not starts:
            return None
        generator = random.Random(int(seed))
        at = starts[int(entry) % len(starts)]
        end = next((i for i in starts if i > at), len(lines) - 1)
        text = "".join(generator.choice(TEXT_LETTERS) for _ in range(generator.randrange(1, 30))).strip() or "A"
        lines[at + 1:end] = [text]
        with open(self.path("roteiro.txt"), "wb") as f:
            f.write("\n".join(lines).encode("utf-8"))
        self.user["roteiro.txt"] = self.read("roteiro.txt")
        return None

    def do_text_insert(self, *args):
        if not self.options.texto or not os.path.isfile(self.path("roteiro.txt")):
            return None
        script = self.read("roteiro.txt")
        header = re.search(rb"\n# rom [0-9]+ [0-9a-f]{8} (.*)\n", script)
        target = "rom.smc" if "-a" in args else (header.group(1).decode("utf-8") if header else None)
        self.hand_over(list(args), args[list(args).index("-s") + 1] if "-s" in args else target)
        run = self.run("texto", ["-i", "roteiro.txt"] + list(args))
        if run.status == 0:
            after = self.read("roteiro.txt")
            rest = lambda text: [line for line in text.split(b"\n") if not line.startswith(b"# rom ")]
            if rest(after) != rest(script):
                raise Failure("texto changed the script beyond its # rom line:\n" + run.output)
            if "roteiro.txt" in self.user and self.user["roteiro.txt"] == script:
                self.user["roteiro.txt"] = after
        return ("texto", run, ["-i", "roteiro.txt"] + list(args))

    def check_text_written(self, args, run, script):
        """The image texto wrote holds the script's texts, and its patch gives that image."""
        written = args[args.index("-s") + 1] if "-s" in args else (args[args.index("-a") + 1] if "-a" in args else None)
        if written is None:
            header = re.search(rb"\n# rom [0-9]+ [0-9a-f]{8} (.*)\n", script)
            written = header.group(1).decode("utf-8") if header else "rom.smc"
        dumped = os.path.join(self.scratch, "conferido.txt")
        if os.path.exists(dumped):
            os.remove(dumped)
        check = self.run("texto", ["-d", written, "-t", "demo.tbl"] + TEXT_POINTERS + ["-o", dumped])
        if check.status != 0:
            raise Failure("texto succeeded, and its image %s cannot be dumped:\n%s%s" % (written, run.output, check.output))
        entries = lambda text: text[text.index(b"\n@") + 1:] if b"\n@" in text else b""
        with open(dumped, "rb") as f:
            if entries(f.read()) != entries(script).rstrip(b"\n") + b"\n" and entries(script).strip():
                raise Failure("the image %s does not hold the script's texts:\n%s" % (written, run.output))
        self.check_patch(args, run, written)

    def hand_over(self, args, written=None):
        """A ROM the user has compressor (or texto) write over takes with it what only it held: an
        edit that a re-extraction from another image left in that ROM alone is the user's to give up."""
        if written is None:
            written = args[args.index("-s") + 1] if "-s" in args else self.log_entries()[0]
        if written is None or not os.path.isfile(self.path(written)):
            return
        files = files_under(self.proj)
        held = set()
        for path in files.values():
            with open(path, "rb") as f:
                held.add(f.read())
        others = {r: p for r, p in files.items() if os.path.normpath(r) != os.path.normpath(written)}
        for relative, data in list(self.user.items()):
            if data in held:
                continue
            if relative.endswith(".bin") and not self.in_a_rom(relative, data, others):
                del self.user[relative]
            elif relative.endswith(".png") and data in self.converted:
                binary, converted = self.converted[data]
                if converted not in held and not self.in_a_rom(binary, converted, others):
                    del self.user[relative]

    def do_compress(self, *args):
        if "-n" not in args:
            self.hand_over(list(args))
        return ("compressor", self.run("compressor", list(args)), list(args))

    def do_kill(self, delay, program, *args):
        # Under Wine a killed program's server keeps its output open: kills are left to the host.
        if self.options.wine:
            return None
        answer = "s\n" if program == "descompressor" else None
        if program == "compressor":
            self.hand_over(list(args))
        self.run(program, list(args), answer=answer, kill_after=int(delay) / 1e6)
        return ("killed", None, [])

    def do_remove_record(self):
        try:
            os.remove(self.path(os.path.join("arquivos", "registro.txt")))
        except OSError:
            pass
        return None

    def do_garble_record(self, seed):
        relative = os.path.join("arquivos", "registro.txt")
        if os.path.islink(self.path(relative)):
            return None  # a record that is a link is garbled by no one
        try:
            data = bytearray(self.read(relative))
        except OSError:
            return None
        generator = random.Random(int(seed))
        for _ in range(3):
            if data:
                data[generator.randrange(len(data))] = generator.choice(b" 0123456789abcdef:\n/.")
        with open(self.path(relative), "wb") as f:
            f.write(data)
        return None

    def do_stale_lock(self, target):
        if target + ".lock" in self.user:
            return None  # the user's own file of that name stays
        with open(self.path(target + ".lock"), "w") as f:
            f.write("mmx2gfx lock 999999999\n")
        return None

    def do_foreign_lock(self, target):
        relative = target + ".lock"
        with open(self.path(relative), "w") as f:
            f.write("as notas do usuario sobre " + target + "\n")
        self.user[relative] = self.read(relative)
        self.planted.add(relative)
        return None

    def do_remove(self, relative):
        path = self.path(relative)
        if os.path.islink(path) or os.path.isfile(path):
            os.remove(path)
        self.user.pop(relative, None)
        self.planted.discard(relative)
        return None

    def do_stale_journal(self, image, kind):
        """A journal a run that is gone left beside the image: one of ours cut short, or one naming
        other files (planted, or come with a folder from elsewhere)."""
        relative = image + ".compressor-tmp-999999999-journal"
        if relative in self.user:
            return None
        if kind == "cut":
            text = "mmx2gfx commit 1\nhack.bps\n"
        else:
            victim = os.path.join(self.proj, "arquivos", entry_name(0) + ".bin")
            text = "mmx2gfx commit 1\n%s\n%s\n%s\nlink\nfim\n" % (self.path("log.txt"), victim, image)
            self.planted.add(relative)
        with open(self.path(relative), "w") as f:
            f.write(text)
        if kind != "cut":
            self.user[relative] = self.read(relative)
        return None

    def do_link(self, relative, target):
        """A link planted among the programs' files, in place of one that holds nothing of the user's."""
        path = self.path(relative)
        if os.path.lexists(path):
            if relative in self.user:
                return None  # a file of the user's stays what it is
            os.remove(path)
        os.symlink(target, path)
        return None

    def do_palette_above(self, linked):
        """conversor -x run from the folder above the project, the palette's name a link."""
        link = os.path.join(self.top, "jogo.gpl")
        if os.path.lexists(link):
            os.remove(link)
        os.symlink(os.path.join("projeto", linked), link)
        run = self.run("conversor", ["-x", "jogo.gpl"], cwd=self.top)
        os.remove(link)
        return ("conversor", run, [])

    # The invariants -----------------------------------------------------------------------
    def snapshot(self):
        return {relative: digest(path) for relative, path in files_under(self.proj).items()}

    def check(self, ran, before):
        files = files_under(self.proj)
        contents = {}
        for relative, path in files.items():
            with open(path, "rb") as f:
                contents[relative] = f.read()
        held = set(contents.values())
        if self.clean not in held:
            raise Failure("no file of the folder holds the clean ROM")
        for relative, data in self.user.items():
            if data in held:
                continue
            if relative.endswith(".png") and relative in contents and self.same_pixels(data, files[relative]):
                continue  # written again by conversor, with the very pixels the user left
            if relative.endswith(".png") and data in self.converted:
                binary, converted = self.converted[data]
                if converted in held or self.in_a_rom(binary, converted, files):
                    continue
            if relative.endswith(".bin") and self.in_a_rom(relative, data, files):
                continue
            raise Failure("the user's content of %s is in no file of the folder and no ROM of it" % relative)
        for relative, data in self.outside_files.items():
            with open(os.path.join(self.outside, relative), "rb") as f:
                if f.read() != data:
                    raise Failure("a file outside the folder changed: " + relative)
        if ran is None:
            return
        program, run, args = ran
        if program == "killed":
            return
        # What this run left: a temporary or a lock that was not there before it.
        leftovers = [relative for relative in files
                     if LEFTOVER.search(os.path.basename(relative)) and relative not in self.planted and relative not in before]
        if program == "compressor" and run.status == 0 and "-n" not in args:
            # And what a killed run left of the image it wrote, which this run took over.
            written = args[args.index("-s") + 1] if "-s" in args else self.log_entries()[0]
            leftovers += [relative for relative in files if relative.startswith(str(written) + ".") and
                          LEFTOVER.search(relative) and relative not in self.planted]
        if leftovers:
            raise Failure("%s left %s behind:\n%s" % (program, ", ".join(sorted(leftovers)), run.output))
        if program == "texto" and run.status == 0 and args and args[0] == "-i":
            self.check_text_written(args, run, contents.get("roteiro.txt", b""))
        if program in ("compressor", "descompressor", "texto") and run.status != 0:
            after = self.snapshot()
            changed = [relative for relative, hashed in after.items() if before.get(relative) != hashed]
            if changed:
                raise Failure("%s refused, yet changed %s:\n%s" % (program, ", ".join(sorted(changed)), run.output))
        if program == "compressor" and run.status == 0 and "-n" not in args:
            self.check_written(args, run)
        if program == "descompressor" and run.status == 0:
            # An extraction leaves every graphics file what the image decodes to.
            graphics = self.decode(self.path(args[0]))
            for name in self.log_entries()[1]:
                if graphics.get(name) != contents.get(os.path.join("arquivos", name)):
                    raise Failure("after the extraction arquivos/%s is not what %s decodes to:\n%s" % (name, args[0], run.output))

    def same_pixels(self, picture, path):
        """Whether a picture's bytes show what the file at path shows, pixel for pixel."""
        saved = os.path.join(self.scratch, "comparada.png")
        with open(saved, "wb") as f:
            f.write(picture)
        try:
            return pixels(saved) == pixels(path)
        except subprocess.CalledProcessError:
            return False
        finally:
            os.remove(saved)

    def in_a_rom(self, relative, data, files):
        name = os.path.basename(relative)
        for image in [r for r in files if r.lower().endswith(".smc")]:
            if self.decode(files[image]).get(name) == data:
                return True
        return False

    def check_written(self, args, run):
        rom, listed = self.log_entries()
        written = args[args.index("-s") + 1] if "-s" in args else rom
        if written is None or not os.path.isfile(self.path(written)):
            raise Failure("compressor succeeded, and there is no image [%s]:\n%s" % (written, run.output))
        graphics = self.decode(self.path(written))
        for name in listed:
            if graphics.get(name) != self.read(os.path.join("arquivos", name)):
                raise Failure("the image %s does not decode to arquivos/%s:\n%s" % (written, name, run.output))
        self.check_patch(args, run, written)

    def check_patch(self, args, run, written):
        if "-b" not in args:
            return
        patch = args[args.index("-b") + 1]
        said = re.search(r"(?:Patch gravado|Patch written): (.*) \((?:aplica-se a|applies to) (.*), CRC32 ([0-9a-f]{8})\)",
                         run.output)
        if not said:
            raise Failure("the patch line does not name the file the patch applies to:\n" + run.output)
        source = said.group(2)
        doubted = any(said in run.output for said in ("pode não ser a ROM limpa", "não foi encontrada ou mudou",
                                                      "Sem registro da ROM limpa", "may not be the clean ROM",
                                                      "was not found or changed", "No record of the clean ROM")) or "-a" in args
        if not doubted and self.read(source) != self.clean:
            raise Failure("the patch applies to %s, which is not the clean ROM, and the run did not say so:\n%s"
                          % (source, run.output))
        if self.options.flips:
            applied = os.path.join(self.scratch, "aplicado.smc")
            result = subprocess.run([self.options.flips, "--apply", self.path(patch), self.path(source), applied],
                                    stdout=subprocess.PIPE, stderr=subprocess.STDOUT)
            ok = result.returncode == 0 and os.path.isfile(applied)
            if ok:
                with open(applied, "rb") as f:
                    ok = f.read() == self.read(written)
                os.remove(applied)
            if not ok:
                raise Failure("Flips does not turn %s into %s with %s:\n%s%s"
                              % (source, written, patch, run.output, result.stdout.decode("latin-1")))

    # A sequence ---------------------------------------------------------------------------
    def start(self):
        shutil.rmtree(self.top, ignore_errors=True)
        for folder in (self.proj, self.outside, self.scratch):
            os.makedirs(folder)
        # The image every sequence starts from. Under Wine, whose start fails now and then while
        # other tests' Wine processes come and go, the tool is run once more, its first words shown.
        make = ([self.options.wine] if self.options.wine else []) + [self.options.demo_rom, "make", self.path("rom.smc")]
        made = subprocess.run(make, stdout=subprocess.PIPE, stderr=subprocess.STDOUT)
        if made.returncode != 0 and self.options.wine:
            sys.stderr.write("demo_rom ended with %d under Wine, run again: %s\n" % (made.returncode, made.stdout.decode("latin-1")))
            made = subprocess.run(make, stdout=subprocess.PIPE, stderr=subprocess.STDOUT)
        if made.returncode != 0:
            raise Failure("demo_rom make ended with %d: %s" % (made.returncode, made.stdout.decode("latin-1")))
        self.clean = self.read("rom.smc")
        shutil.copyfile(self.path("rom.smc"), os.path.join(self.outside, "outra.smc"))
        with open(os.path.join(self.outside, "notas.txt"), "w") as f:
            f.write("fora do projeto\n")
        self.outside_files = {}
        for relative, path in files_under(self.outside).items():
            with open(path, "rb") as f:
                self.outside_files[relative] = f.read()

    def random_step(self):
        r = self.random
        entry = r.randrange(TABLE_ENTRIES)
        roms = ["rom.smc"] + [name for name in ("hack.smc", "rom.original.smc", "rom.original.original.smc") if os.path.isfile(self.path(name))]
        patch = r.choice(["hack.bps", "hack.ips", "p.bps"])
        choices = [
            (8, lambda: "edit-bin %d %d" % (entry, r.randrange(10**6))),
            (3, lambda: "pictures"),
            (6, lambda: "draw %d %d %d %d" % (entry % 8, r.randrange(8), r.randrange(8), r.randrange(16))),
            (5, lambda: "convert-back %d" % (entry % 8)),
            (1, lambda: "crop %d %d" % (entry % 8, r.choice([8, 16, 24]))),
            (1, lambda: "touch %d %d" % (entry % 8, r.choice([-5, 5, 3600]))),
            (1, lambda: "draw-same-time %d %d %d %d" % (entry % 8, r.randrange(8), r.randrange(8), r.randrange(16))),
            (2, lambda: "arranged %d %s" % (entry % 8, r.choice(sorted(ARRANGEMENTS)))),
            (2, lambda: "text-dump"),
            (3, lambda: "text-edit %d %d" % (r.randrange(12), r.randrange(10**6))),
            (3, lambda: "text-insert " + " ".join(r.choice([TEXT_REGION, []]) + r.choice([[], ["-b", patch], ["-s", "hack.smc", "-b", patch]]) +
                                                   r.choice([[], [], ["-a", "rom.smc"]]))),
            (3, lambda: "draw-arranged %d %s %d %d %d" % (entry % 8, r.choice(sorted(ARRANGEMENTS)), r.randrange(32),
                                                          r.randrange(16), r.randrange(16))),
            (2, lambda: "convert-back-arranged %d %s" % (entry % 8, r.choice(sorted(ARRANGEMENTS)))),
            (4, lambda: "compress -e"),
            (2, lambda: "compress"),
            (3, lambda: "compress -e -b " + patch),
            (3, lambda: "compress -e -s hack.smc -b " + patch),
            (1, lambda: "compress -e -n"),
            (1, lambda: "compress -e -s hack.smc -b hack.bps -a " + r.choice(roms + ["nada.smc"])),
            (4, lambda: "extract %s %s" % (r.choice(roms), r.choice(["s", "enter", "n"]))),
            (1, lambda: "remove-record"),
            (1, lambda: "garble-record %d" % r.randrange(10**6)),
            (1, lambda: "stale-lock " + r.choice(roms)),
            (1, lambda: "foreign-lock " + r.choice(roms)),
            (2, lambda: "remove " + r.choice(sorted(self.planted) or ["rom.smc.lock"])),
            (1, lambda: "stale-journal rom.smc " + r.choice(["cut", "foreign"])),
            (1, lambda: "link arquivos/registro.txt %s.bin" % entry_name(entry)),
            (1, lambda: "link arquivos/%s.bin %s.bin" % (entry_name(entry), entry_name((entry + 1) % TABLE_ENTRIES))),
            (1, lambda: "remove arquivos/registro.txt"),
            (1, lambda: "palette-above " + r.choice(roms)),
            (2, lambda: "kill %d %s" % (r.randrange(60000), r.choice(["compressor -e", "compressor -e -s hack.smc -b hack.bps",
                                                                       "descompressor -i rom.smc", "conversor arquivos"]))),
        ]
        if self.options.wine:
            choices = [c for c in choices if not c[1]().startswith(("kill", "link", "palette-above"))]
        total = sum(weight for weight, _ in choices)
        pick = r.randrange(total)
        for weight, make in choices:
            if pick < weight:
                return make()
            pick -= weight
        raise AssertionError

    def carry_out(self, lines):
        for line in lines:
            before = self.snapshot()
            ran = self.step(line)
            self.check(ran, before)

    def script(self):
        return "\n".join(self.steps) + "\n"


def main():
    parser = argparse.ArgumentParser()
    for program in ("descompressor", "compressor", "conversor", "demo-rom"):
        parser.add_argument("--" + program, required=True)
    parser.add_argument("--texto", default="")
    parser.add_argument("--work", required=True)
    parser.add_argument("--flips", default="")
    parser.add_argument("--wine", default="")
    parser.add_argument("--sequences", type=int, default=20)
    parser.add_argument("--steps", type=int, default=25)
    parser.add_argument("--first-seed", type=int, default=1)
    parser.add_argument("--seed", type=int)
    parser.add_argument("--script", nargs="*", default=[])
    parser.add_argument("--keep", action="store_true", help="leave each sequence's folder, to look into")
    options = parser.parse_args()
    for program in ("descompressor", "compressor", "conversor", "demo_rom"):
        setattr(options, program, os.path.abspath(getattr(options, program)))
    options.flips = os.path.abspath(options.flips) if options.flips else ""
    options.texto = os.path.abspath(options.texto) if options.texto else ""
    if os.environ.get("MMX2GFX_REQUIRE_TOOLS") == "1":
        if shutil.which("convert") is None:
            print("missing here: ImageMagick")
            return 1
        if not options.wine and (not options.flips or not os.path.isfile(options.flips)):
            print("missing here: Flips")
            return 1
    if options.flips and not os.path.isfile(options.flips):
        options.flips = ""
    sequences = int(os.environ.get("MMX2GFX_WORKFLOW_SEQUENCES", options.sequences))
    plans = []
    for script in options.script:
        with open(script, encoding="utf-8") as f:
            lines = [line.strip() for line in f if line.strip() and not line.lstrip().startswith("#")]
        plans.append((os.path.basename(script), 0, lines))
    seeds = [options.seed] if options.seed is not None else range(options.first_seed, options.first_seed + sequences)
    if options.seed is not None or not options.script:
        plans += [("seed %d" % seed, seed, None) for seed in seeds]
    steps = 0
    for label, seed, lines in plans:
        flow = Workflow(options, seed, os.path.join(options.work, re.sub(r"[^A-Za-z0-9]+", "-", label)))
        try:
            flow.start()
            if lines is None:
                lines = ["extract rom.smc s"]
                flow.carry_out(lines)
                for _ in range(options.steps):
                    flow.carry_out([flow.random_step()])
            else:
                flow.carry_out(lines)
        except Failure as failure:
            print("FALHOU (%s, depois de %d passos): %s" % (label, len(flow.steps), failure))
            print("# o roteiro, para --script:")
            print(flow.script())
            return 1
        steps += len(flow.steps)
        if not options.keep:
            shutil.rmtree(flow.top, ignore_errors=True)
    print("%d sequências, %d passos, nenhuma falha" % (len(plans), steps))
    return 0


if __name__ == "__main__":
    sys.exit(main())
