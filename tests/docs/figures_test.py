#!/usr/bin/env python3
"""The figures that README.md and docs/ state, held to the program.

Each row of FIGURES names a page, the words around its figures (a regular
expression over the page, its lines joined by single spaces, a group a
figure) and what the program gives for them. Each row of EXCERPTS names a
block of a page that quotes an output, whose lines must be that output's,
in its order ("..." stands for lines left out). What the program gives is
read from the stored runs that ship in baselines/, which the stored runs'
own test holds to this machine's program, and from cheap runs of
blendgrid-report on them. The samples in docs/ are held too: the sweeps'
tables to the stored runs, and the twin reports byte for byte to this
machine's, where its libraries are those of the stored runs (elsewhere
the rows that run the libraries are skipped, and said to be).

    figures_test.py SOURCE-DIRECTORY BLENDGRID-REPORT [SDL12-COMPAT-DIRECTORY]
"""
import functools
import gzip
import json
import os
import pathlib
import re
import subprocess
import sys
import tempfile

IMPLEMENTATIONS = ("classic", "sdl2-based")


def count(text):
    """A count as a page writes it, "40,960" or "40960"."""
    return int(text.replace(",", ""))


class Size:
    """A size in bytes, which a page gives in MB or kB to some decimals."""

    def __init__(self, size, unit):
        self.size = size
        self.unit = unit

    def matches(self, text):
        decimals = len(text.partition(".")[2])
        return float(text) == round(self.size / self.unit, decimals)

    def __repr__(self):
        return f"{self.size / self.unit:.2f}"


def MB(size):
    return Size(size, 1e6)


def kB(size):
    return Size(size, 1e3)


def same(text, expected):
    if isinstance(expected, Size):
        return expected.matches(text)
    if isinstance(expected, int):
        return count(text) == expected
    return text == expected


class StoredRun:
    """A stored run of baselines/: its size, its document without its lists
    of cases, and those lists' lines, one case or one line of family cases
    each, as the program writes them."""

    LISTS = ("cases", "family_cases")

    def __init__(self, path):
        self.packed = path.stat().st_size
        text = gzip.decompress(path.read_bytes()).decode()
        self.size = len(text.encode())
        self.lines = {}
        for key in self.LISTS:
            opening = f'\n  "{key}": [\n'
            if opening not in text:
                continue
            start = text.index(opening) + len(opening)
            end = text.index("\n  ]", start)
            self.lines[key] = text[start:end].split("\n")
            text = text[:start] + text[end:]
        self.document = json.loads(text)

    def case(self, destination, order, colour, alpha):
        """The sweep's case of those values."""
        needle = f'"alpha":{alpha},'
        for line in self.lines["cases"]:
            if needle not in line:
                continue
            case = json.loads(line.rstrip(","))
            if (case["destination"], case["order"], case["colour"], case["alpha"]) == (
                    destination, order, colour, alpha):
                return case
        raise LookupError(f"no case {destination} {order} {colour} {alpha}")

    def finding(self, destination, conversion, family):
        for f in self.document["families"]["findings"]:
            if (f["destination"], f["conversion"], f["family"]) == (destination, conversion,
                                                                     family):
                return f
        raise LookupError(f"no finding of {family} onto {destination} {conversion}")

    def summary_of(self, destination, source):
        for d in self.document["summary"]["destinations"]:
            if d["destination"] == destination and d["source"] == source:
                return d
        raise LookupError(f"no summary of {destination}")


def table_rows(text, header):
    """The rows of the table of text under the line that begins with header,
    to its first empty line, each split at runs of two spaces or more."""
    lines = text.splitlines()
    start = next((i for i, line in enumerate(lines) if line.startswith(header)), None)
    if start is None:
        raise LookupError(f"no table headed \"{header.strip()}\"")
    rows = []
    for line in lines[start + 1:]:
        if not line.strip():
            break
        rows.append(re.split(r"\s{2,}", line.strip()))
    return rows


class Facts:
    """What the program gives, each made once, when a row first asks."""

    def __init__(self, root, report, compat, scratch):
        self.root = root
        self.report = report
        self.compat = compat
        self.scratch = scratch
        self.skips = set()

    def run(self, *args, implementation="classic"):
        env = {k: v for k, v in os.environ.items() if k not in ("LD_LIBRARY_PATH", "LD_PRELOAD")}
        if implementation == "sdl2-based":
            if not self.compat:
                raise Skipped("the SDL2-based SDL 1.2 is not installed")
            env["LD_LIBRARY_PATH"] = self.compat
        done = subprocess.run([self.report, *args], cwd=self.root, env=env, capture_output=True,
                              text=True)
        if done.returncode not in (0, 1):
            raise RuntimeError(f"blendgrid-report {' '.join(args)} exited {done.returncode}: "
                               f"{done.stderr.strip()}")
        return done.stdout

    @functools.lru_cache(maxsize=None)
    def stored(self, kind, implementation):
        return StoredRun(self.root / "baselines" / f"{kind}-{implementation}-x86_64.json.gz")

    def sweep(self, implementation):
        return self.stored("sweep", implementation)

    @functools.cached_property
    def help(self):
        return " ".join(self.run("--help").split())

    @functools.cached_property
    def per_pixel_cases(self):
        return self.sweep("classic").document["summary"]["cases"]

    @functools.cached_property
    def sweep_units(self):
        """The units of work of a whole sweep, as its progress line counts
        them on a terminal (script's), whatever the destinations: one is
        enough."""
        typescript = self.scratch / "progress.typescript"
        command = f"{self.report} --sweep --destination INDEX8 >/dev/null"
        subprocess.run(["script", "-qec", command, str(typescript)], cwd=self.root,
                       stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL, check=False)
        totals = set(re.findall(r"measuring the sweep: \d+ of (\d+) units",
                                typescript.read_text(errors="replace")))
        if len(totals) != 1:
            raise AssertionError(f"the progress line gave the totals {sorted(totals)}")
        return int(totals.pop())

    @functools.cached_property
    def cases_per_destination(self):
        run = self.sweep("classic").document
        return len(run["orders"]) * run["summary"]["cases_per_order"]

    @functools.cached_property
    def family_cases(self):
        counts = {self.sweep(i).document["families"]["cases"] for i in IMPLEMENTATIONS}
        if len(counts) != 1:
            raise AssertionError(f"the stored sweeps hold {sorted(counts)} family cases")
        return counts.pop()

    @functools.cached_property
    def pairs(self):
        return len(self.stored("twin-pairs", "classic").document["pairs"])

    @functools.cached_property
    def comparison(self):
        """The SDL2-based SDL's stored sweep against the classic one's, as
        text, and as a page beside it."""
        return self.run("--run", "baselines/sweep-sdl2-based-x86_64.json.gz", "--against",
                        "baselines/sweep-classic-x86_64.json.gz", "--html",
                        str(self.scratch / "comparison.html"))

    @functools.cached_property
    def comparison_page_size(self):
        return self.comparison and (self.scratch / "comparison.html").stat().st_size

    @functools.cached_property
    def twin_comparison(self):
        return self.run("--run", "baselines/twin-pairs-sdl2-based-x86_64.json.gz", "--against",
                        "baselines/twin-pairs-classic-x86_64.json.gz")

    def compared(self, destination, order):
        """A row of the comparison's table: equal, cell, stored, read-back,
        largest."""
        for row in table_rows(self.comparison, "destination     equal"):
            if row[:2] == [destination, order]:
                return [int(v) for v in row[2:7]]
        raise LookupError(f"the comparison has no row of {destination} {order}")

    def compared_family(self, family):
        for row in table_rows(self.comparison, "family                       equal"):
            if row[0] == family:
                return [int(v) for v in row[1:]]
        raise LookupError(f"the comparison has no row of {family}")

    @functools.cached_property
    def matrix(self):
        return self.run("--matrix", "baselines")

    @functools.cached_property
    def reproducers(self):
        directory = self.scratch / "reproducers"
        self.run("--run", "baselines/sweep-classic-x86_64.json.gz", "--against",
                 "baselines/sweep-sdl2-based-x86_64.json.gz", "--reproduce-dir", str(directory))
        return sorted(p.name for p in directory.iterdir() if p.suffix == ".c")

    def sample(self, name):
        return (self.root / "docs" / name).read_text()

    def sample_row(self, implementation, header, first):
        """The row of a sweep sample's table that begins with first."""
        for row in table_rows(self.sample(f"sweep-{implementation}.txt"), header):
            if row[0] == first:
                return row
        raise LookupError(f"docs/sweep-{implementation}.txt has no row {first} under {header}")

    @functools.cached_property
    def libraries_here(self):
        """Whether this machine runs the libraries of the stored runs, so that
        what it measures is what the pages say."""
        for implementation in IMPLEMENTATIONS:
            here = json.loads(self.run("--json", implementation=implementation))
            stored = self.stored("twin-pairs", implementation).document
            for key in ("sdl", "sdl_gfx"):
                if here[key] != stored[key]:
                    return False
        return True

    def live(self, *args, implementation="classic"):
        if not self.libraries_here:
            raise Skipped("this machine's SDL, SDL 2 or SDL_gfx is not that of the stored runs")
        return self.run(*args, implementation=implementation)

    REPRODUCED = "ARGB8888,per-pixel,ABGR,green,100"

    @functools.cached_property
    def reproducer(self):
        """The worked example's program, written on the SDL2-based SDL, and
        what it printed, as the page's console shows it, on both."""
        program = self.live("--reproduce", self.REPRODUCED, implementation="sdl2-based")
        source = self.scratch / "repro.c"
        source.write_text(program)
        flags = subprocess.run(["sdl-config", "--cflags", "--libs"], capture_output=True,
                               text=True, check=True).stdout.split()
        binary = self.scratch / "repro"
        subprocess.run(["cc", str(source), *flags, "-lSDL_gfx", "-o", str(binary)], check=True)
        console = []
        for implementation in ("sdl2-based", "classic"):
            env = {k: v for k, v in os.environ.items() if k != "LD_LIBRARY_PATH"}
            if implementation == "sdl2-based":
                env["LD_LIBRARY_PATH"] = self.compat
            done = subprocess.run([str(binary)], env=env, capture_output=True, text=True)
            console += done.stdout.splitlines() + [f"exit {done.returncode}"]
        return program, console


class Skipped(Exception):
    pass


# The numbers that a page writes in words.
WORDS = ["no", "one", "two", "three", "four", "five", "six", "seven", "eight", "nine", "ten",
         "eleven", "twelve"]


def only(values, what):
    """The one value that values all have."""
    values = set(values)
    if len(values) != 1:
        raise AssertionError(f"{what} are not one value but {sorted(values)}")
    return values.pop()


def platforms(f):
    return subprocess.run(["bash", f.root / "platforms" / "platform.sh", "--list"],
                          capture_output=True, text=True, check=True).stdout.split()


def rle_with_key_and_surface(f):
    """The classic SDL's RLE blits with a key and a surface alpha unlike the
    same blits without RLE: in all, and onto each kind of destination."""
    run = f.sweep("classic")

    def unlike(destination, conversion="as made"):
        return run.finding(destination, conversion, "key-and-surface-rle")["unlike_plain_twin"][
            "cases"]

    cases = only((run.finding(d, "as made", "key-and-surface-rle")["cases"]
                  for d in ("XRGB8888", "RGB565")), "the cases of a destination")
    if unlike("ARGB8888") or unlike("ABGR8888"):
        raise AssertionError("the RLE blits with a key and a surface alpha differ onto a "
                             "destination with alpha")
    return (sum(x["unlike_plain_twin"]["cases"] for x in run.document["families"]["findings"]
                if x["family"] == "key-and-surface-rle"),
            only((unlike(d) for d in ("XRGB8888", "RGB888", "XBGR8888", "BGR888")),
                 "the 32- and 24-bit destinations' counts"),
            cases,
            only((unlike(d) for d in ("RGB565", "BGR565")), "the 16-bit destinations' counts"),
            unlike("RGB555"),
            only((unlike(d, "display format") for d in ("XRGB8888", "RGB888")),
                 "the 32- and 24-bit screens' counts after the conversion"))


def blending_by_kind(f):
    """The largest blending error of each order, in levels: the range over
    the 32- and 24-bit destinations, and the 16-bit ones' by whether the
    order differs from RGBA there, on both implementations."""
    wide, well, crude, palette = [], [], [], []
    for implementation in IMPLEMENTATIONS:
        for d in f.sweep(implementation).document["summary"]["destinations"]:
            for o in d["orders"]:
                error = o["largest_blending_error"]
                if d["destination"] == "INDEX8":
                    palette.append(error)
                elif d["destination"].endswith(("565", "555")):
                    (crude if o["cases_differing_from_rgba"] else well).append(error)
                else:
                    wide.append(error)
    return (min(wide), max(wide), only(well, "the orders that blit well"),
            only(crude, "the crude orders"), only(palette, "the palette's"))


def alpha_destinations(f):
    return tuple(row[0] for row in table_rows(f.sample("sweep-classic.txt"),
                                              "destination                  cases")
                 if int(row[6]) != 0)


def wide_destinations_compared(f):
    stored = [f.compared(d, o)[2] for d in ("XRGB8888", "RGB888", "XBGR8888", "BGR888")
              for o in ("RGBA", "ABGR", "ARGB", "BGRA")]
    largest = [f.compared(d, o)[4] for d in ("XRGB8888", "RGB888", "XBGR8888", "BGR888")
               for o in ("RGBA", "ABGR", "ARGB", "BGRA")]
    return min(stored), max(stored), max(largest)


def every_case_differs(f):
    """The destinations with alpha, on which no case of the comparison is
    equal."""
    names = alpha_destinations(f)
    if any(f.compared(d, o)[0] for d in names for o in ("RGBA", "ABGR", "ARGB", "BGRA")):
        raise AssertionError(f"some cases onto {' and '.join(names)} are equal in both runs")
    return names


def twin_point(f, pair, over, channel):
    """A twin pair's value and ideal at a point, in one channel, from the
    classic sample."""
    for row in table_rows(f.sample("twin-pairs-classic.txt"), "pair  over"):
        if row[0] == str(pair) and row[1] == over:
            return row[3].split(",")[channel], row[2].split(",")[channel]
    raise LookupError(f"docs/twin-pairs-classic.txt has no row of pair {pair} over {over}")


def twin_composite_pixels(f):
    rows = table_rows(f.sample("twin-pairs-sdl2-based.txt"), "pair  colour")
    differing = [int(row[7]) for row in rows if row[-1] == "differ"]
    return round(sum(differing) / len(differing), -2)


def comparison_stored_checksum(f):
    case = f.sweep("sdl2-based").case("ARGB8888", "ABGR", [0, 255, 0], 100)
    return case["checksums"]["stored"]


def versions(f, implementation):
    sdl = f.stored("twin-pairs", implementation).document["sdl"]
    return sdl["linked_version"], sdl["sdl2_version"]


S = r"([\d,.]+)"  # a figure
ROW = r"([\w, ]+)"  # a list of names

# (page, the words around the figures, what the program gives for them)
FIGURES = [
    ("README.md", r"alpha onto every destination format, the screens of " + ROW + " bits",
     lambda f: re.search(r"the screens of (.*?) bits", f.help).group(1)),
    ("README.md", r"other formats, " + S + " cases on every core", lambda f: f.per_pixel_cases),
    ("README.md", r"after `SDL_DisplayFormat`, " + S + " cases more", lambda f: f.family_cases),
    ("README.md", r"compares the " + S + " pairs of twin cells", lambda f: f.pairs),
    ("docs/reading-the-reports.md", r"compares the " + S + " pairs of twin cells",
     lambda f: f.pairs),
    ("docs/reading-the-reports.md",
     r"alpha-200 red over black is " + S + " where " + S + " is ideal, and over a white stripe "
     r"the disc lets through only " + S + " of the " + S + " levels of white",
     lambda f: twin_point(f, 5, "black", 0) + twin_point(f, 5, "white", 1)),
    ("docs/reading-the-reports.md", r"in about " + S + " pixels of each translucent disc",
     lambda f: int(twin_composite_pixels(f))),
    ("docs/reading-the-reports.md", r"On the classic library \(" + S + r"\)",
     lambda f: versions(f, "classic")[0]),
    ("docs/reading-the-reports.md", r"On the SDL2-based library \(" + S + " on SDL " + S + r"\)",
     lambda f: versions(f, "sdl2-based")),
    ("docs/sweep.md", r"format that SDL 1.2 blits to: screens of " + ROW + " bits",
     lambda f: re.search(r"the screens of (.*?) bits", f.help).group(1)),
    ("docs/sweep.md", r"an alpha from 0 to 255: " + S + " cases a destination",
     lambda f: f.cases_per_destination),
    ("docs/sweep.md", r"each cell the cases of its " + S + " that differ from RGBA",
     lambda f: f.sweep("classic").document["summary"]["cases_per_order"]),
    ("docs/sweep.md",
     r"it stores the requested 255,0,0,128 as ([\d,]+), and 255,0,0,1 as ([\d,]+)\.",
     lambda f: tuple(",".join(map(str, f.sweep("classic").case("XRGB8888", "RGBA", [255, 0, 0], a)
                                  ["cell"])) for a in (128, 1))),
    ("docs/sweep.md",
     r"Red at alpha 182 over black on RGB565 is ([\d,]+) from RGBA, ABGR and BGRA, but ([\d,]+) "
     r"from ARGB on the classic SDL \(([\d,]+) on the SDL2-based one\)",
     lambda f: (f.sample_row("classic", "destination      ideal", "RGB565 screen")[2],
                f.sample_row("classic", "destination      ideal", "RGB565 screen")[4],
                f.sample_row("sdl2-based", "destination      ideal", "RGB565 screen")[4])),
    ("docs/sweep.md", r"every destination is off by " + S + " to " + S + " levels",
     lambda f: (lambda overall: (min(overall), max(overall)))(
         [abs(int(r[2])) for i in IMPLEMENTATIONS
          for r in table_rows(f.sample(f"sweep-{i}.txt"), "destination      blending")])),
    ("docs/sweep.md",
     r"the blits are off by " + S + " to " + S + r" levels on 32- and 24-bit destinations, " + S +
     " in the orders that blit well and " + S + " in the crude one on 16-bit ones, and " + S +
     " on the palette", blending_by_kind),
    ("docs/sweep.md",
     r"red at alpha 8 over white should be the entry ([\d,]+), and is ([\d,]+)\.",
     lambda f: tuple(reversed(re.search(r"RGBA red 8, white: (\S+) / (\S+)", f.sample(
         "sweep-classic.txt")).groups()))),
    ("docs/sweep.md", r"The classic SDL does so in all " + S + " cases of each destination",
     lambda f: count(re.search(r"ARGB8888: kept in all (\d+) cases",
                               f.sample("sweep-classic.txt")).group(1))),
    ("docs/sweep.md",
     r"The SDL2-based SDL changes it in all " + S + r"\*\*, onto ARGB8888 and ABGR8888 alike: "
     r"there a blit of red at alpha 0, which changes no colour, changes the alpha of " + S +
     r" pixels of the disc's corner, the first at \((\d+), (\d+)\) from (\d+) \(a transparent "
     r"gap\) to (\d+)\.",
     lambda f: only((m.groups() for m in re.finditer(
         r"(?:ARGB|ABGR)8888: changed in (\d+) of \d+ cases; the first, RGBA red 0, changes "
         r"(\d+) pixels, the first at \((\d+), (\d+)\) from (\d+) to (\d+)",
         joined(f.sample("sweep-sdl2-based.txt")))), "the destinations with alpha' changes")),
    ("docs/sweep.md", r'"measuring the sweep: \d+ of ' + S + " units",
     lambda f: f.sweep_units),
    ("docs/pictures.md", r"blits changed the destination's alpha in " + S + " cases",
     lambda f: count(re.search(r"ARGB8888: changed in (\d+) of", f.sample("sweep-sdl2-based.txt"))
                     .group(1))),
    ("docs/blit-families.md", r"SDL " + S + " levels short of the reference in every family",
     lambda f: f.compared_family("plain")[-1]),
    ("docs/blit-families.md",
     r"on the classic SDL, " + S + r" cases are unlike the same blit without RLE: " + S +
     r" of a destination's " + S + r" onto the 32- and 24-bit ones without alpha, " + S +
     r" onto the 16-bit ones, " + S + r" onto RGB555, none onto those with alpha, and nearly all "
     r"after `SDL_DisplayFormat` \(" + S + r" onto the 32- and 24-bit screens\)",
     rle_with_key_and_surface),
    ("docs/blit-families.md",
     r"the alpha of ARGB8888 and of ABGR8888, in " + S + r" cases each, and the 8-bit screen's "
     r"pixels, in " + S + r"\.",
     lambda f: (only((count(f.sample_row("sdl2-based", "destination                  cases", d)[5])
                      for d in ("ARGB8888", "ABGR8888")), "the keyed pixels' counts"),
                count(f.sample_row("sdl2-based", "destination                  cases",
                                   "INDEX8 screen")[5]))),
    ("docs/blit-families.md",
     r"most blits after `SDL_DisplayFormat`, on both: " + S + r" cases on the classic SDL, " + S +
     r" on the SDL2-based one",
     lambda f: tuple(count(f.sample_row(i, "destination                  cases",
                                        "INDEX8 screen, converted")[2]) for i in IMPLEMENTATIONS)),
    ("docs/blit-families.md", r"\*\*alpha\*\*: on a destination with alpha, (\w+) and (\w+), the",
     alpha_destinations),
    ("docs/blit-families.md",
     r"A stored run of the full sweep is about " + S + " MB, " + S + " MB gzipped on the classic "
     r"SDL and " + S + " MB on the SDL2-based one",
     lambda f: (MB(f.sweep("classic").size), MB(f.sweep("classic").packed),
                MB(f.sweep("sdl2-based").packed))),
    ("docs/stored-runs.md",
     r"in " + S + " to " + S + r" cases of 1024 per order on the 32- and 24-bit destinations "
     r"without alpha, by 1 level, or by " + S + " where", wide_destinations_compared),
    ("docs/stored-runs.md",
     r"On RGB565, " + S + r" cases per order store different bits, and another " + S +
     r" store the same bits that then read back 1 level apart \(on RGB555, " + S + " and " + S +
     r"\)",
     lambda f: tuple(f.compared("RGB565", "RGBA")[2:4] + f.compared("RGB555", "RGBA")[2:4])),
    ("docs/stored-runs.md",
     r"The 256-colour screen\*\* differs in " + S + r" cases per order, by up to " + S + " levels",
     lambda f: (f.compared("INDEX8", "RGBA")[2], f.compared("INDEX8", "RGBA")[4])),
    ("docs/stored-runs.md", r"The (\w+) and (\w+) destinations\*\* differ in every case",
     every_case_differs),
    ("docs/stored-runs.md",
     r"A full sweep is " + S + r" MB on the classic SDL and " + S + r" MB on the SDL2-based one, " +
     S + " MB and " + S + " MB gzipped as they ship",
     lambda f: (MB(f.sweep("classic").size), MB(f.sweep("sdl2-based").size),
                MB(f.sweep("classic").packed), MB(f.sweep("sdl2-based").packed))),
    ("docs/stored-runs.md", r"Reading a full sweep's stored run \(" + S + " MB of JSON\)",
     lambda f: MB(f.sweep("classic").size)),
    ("docs/stored-runs.md", r"which writes those " + S + " MB",
     lambda f: MB(f.sweep("classic").size)),
    ("docs/stored-runs.md",
     r"The sweep's runs hold every blit family: " + S + r" MB gzipped on the classic SDL and " + S +
     " MB on the SDL2-based one",
     lambda f: (MB(f.sweep("classic").packed), MB(f.sweep("sdl2-based").packed))),
    ("docs/stored-runs.md", r"writes " + S + " programs: each exits 1",
     lambda f: len(f.reproducers)),
    ("docs/reporting-upstream.md",
     r"named after the case \(`([\w.-]+)`, `([\w.-]+)`\)",
     lambda f: tuple(n for n in ("sweep-screen32-RGBA-red-1.c",
                                 "family-offscreen-ARGB8888-per-surface-XRGB8888-red-0.c")
                     if n in f.reproducers)),
    ("docs/reporting-upstream.md", r"It is " + S + " lines in all",
     lambda f: len(f.reproducer[0].splitlines())),
    ("docs/reporting-upstream.md", r'\(`"checksums": \{"stored": "([0-9a-f]+)"\}`\)',
     comparison_stored_checksum),
    ("docs/platforms.md", r"^# Every platform side by side: (\w+) Debian architectures",
     lambda f: WORDS[len(platforms(f))]),
    ("docs/platforms.md",
     r"The twin report has " + S + " pairs, the sweep " + S + " cases: " + S +
     " per-pixel cases and " + S + " of the blit families",
     lambda f: (f.pairs, f.per_pixel_cases + f.family_cases, f.per_pixel_cases, f.family_cases)),
    ("docs/platforms.md", r"In the sweep's per-pixel cases, [\d,]+ of the " + S + " differ",
     lambda f: f.per_pixel_cases),
    ("docs/platforms.md", r"as on amd64, all " + S + " cases", lambda f: f.family_cases),
    ("docs/platforms.md", r"per-pixel cases: " + S + " stored on x86",
     lambda f: count(re.search(r"(\d+) in the composite's stored pixels",
                               " ".join(f.comparison.split())).group(1))),
    ("docs/platforms.md", r"In " + S + r" more cases \([\d,]+ on ppc64el\)",
     lambda f: count(re.search(r"(\d+) in its read-back alone",
                               " ".join(f.comparison.split())).group(1))),
    ("docs/building-and-testing.md", r"two full sweeps, " + S + " MB of JSON each",
     lambda f: MB(f.sweep("classic").size)),
    ("docs/building-and-testing.md", r"without copying the " + S + " MB together",
     lambda f: MB(f.sweep("classic").size)),
    ("docs/building-and-testing.md",
     r"A full sweep's JSON is " + S + r" MB on the classic SDL \(" + S + r" MB gzipped\) and " + S +
     r" MB on the SDL2-based one \(" + S + r" MB\)",
     lambda f: (MB(f.sweep("classic").size), MB(f.sweep("classic").packed),
                MB(f.sweep("sdl2-based").size), MB(f.sweep("sdl2-based").packed))),
    ("docs/building-and-testing.md", r"Two full sweeps that are equal, " + S + " MB of JSON each",
     lambda f: MB(f.sweep("classic").size)),
    ("docs/building-and-testing.md",
     r"The sweep's per-pixel cases are " + S + " cells, each drawn once and its disc's corner "
     r"blitted onto each destination measured: " + S + " cases onto the 9 of the figures below, " +
     S + " onto today's " + S,
     lambda f: (f.cases_per_destination, 9 * f.cases_per_destination, f.per_pixel_cases,
                len(f.sweep("classic").document["summary"]["destinations"]))),
    ("docs/building-and-testing.md", r"the sweep measures " + S + " cases of the blit families",
     lambda f: f.family_cases),
    ("docs/pages.md", r"a comparison of the two full sweeps, " + S + " KB",
     lambda f: kB(f.comparison_page_size)),
]


# (page, a line just before the quoting block, what it quotes)
EXCERPTS = [
    ("docs/stored-runs.md", "baselines/sweep-classic-x86_64.json.gz`, shortened):",
     lambda f: f.comparison.splitlines()),
    ("docs/blit-families.md", "The classic SDL 1.2.15:",
     lambda f: f.sample("sweep-classic.txt").splitlines()),
    ("docs/blit-families.md", "The SDL2-based SDL (sdl12-compat):",
     lambda f: f.sample("sweep-sdl2-based.txt").splitlines()),
    ("docs/reporting-upstream.md", "what blendgrid found:",
     lambda f: f.reproducer[0].splitlines()),
    ("docs/reporting-upstream.md", "Build it once, and run it on both implementations:",
     lambda f: f.reproducer[1]),
]


def joined(page):
    return " ".join(page.split())


def check_figures(f, pages):
    for page, pattern, expected_of in FIGURES:
        found = list(re.finditer(pattern, joined(pages[page]), re.MULTILINE))
        if not found:
            yield f"{page}: no sentence /{pattern}/ any more: reword the row of this test"
            continue
        try:
            expected = expected_of(f)
        except Skipped as e:
            f.skips.add(str(e))
            continue
        except (LookupError, AssertionError) as e:
            yield f"{page}: /{pattern}/: the program's figure cannot be found: {e}"
            continue
        expected = expected if isinstance(expected, tuple) else (expected,)
        for match in found:
            given = match.groups()
            if len(given) != len(expected) or not all(map(same, given, expected)):
                yield (f"{page}: \"{match.group(0)}\" gives {', '.join(given)}, where the program "
                       f"gives {', '.join(map(str, expected))}")


def quoted_block(text, before):
    lines = text.splitlines()
    at = next((i for i, line in enumerate(lines) if line.rstrip().endswith(before)), None)
    if at is None or not lines[at + 2].startswith("```"):
        return None
    end = next(i for i in range(at + 3, len(lines)) if lines[i].startswith("```"))
    return lines[at + 3:end]


def check_excerpts(f, pages):
    for page, before, output_of in EXCERPTS:
        block = quoted_block(pages[page], before)
        if block is None:
            yield f"{page}: no block of output after \"{before}\" any more"
            continue
        try:
            output = [line.rstrip() for line in output_of(f)]
        except Skipped as e:
            f.skips.add(str(e))
            continue
        at = 0
        for line in block:
            if line.strip() == "..." or line.startswith("$ "):
                continue
            try:
                at = output.index(line.rstrip(), at) + 1
            except ValueError:
                yield (f"{page}: the block after \"{before}\" quotes \"{line}\", which the "
                       "output has not there")
                break


def family_label(finding):
    return finding["family"]


def destination_label(finding):
    """A finding's destination as the families' second table names it."""
    return (finding["destination"] + (" screen" if finding["source"] == "screen" else "") +
            (", converted" if finding["conversion"] == "display format" else ""))


def check_sample_sweeps(f):
    """Each sweep sample's tables against its stored run: the cases unlike
    RGBA, the destination's alpha, and every check of the blit families."""
    for implementation in IMPLEMENTATIONS:
        name = f"docs/sweep-{implementation}.txt"
        sample = f.sample(f"sweep-{implementation}.txt")
        run = f.sweep(implementation).document
        summary = run["summary"]
        head = re.search(r"onto (\d+) of (\d+) destinations, (\d+)\s+cases", sample)
        measured = len(summary["destinations"])
        if head is None or tuple(map(int, head.groups())) != (measured, len(run["destinations"]),
                                                              summary["cases"]):
            yield f"{name}: its first lines are not of the stored run's {summary['cases']} cases"
        for row in table_rows(sample, "destination      ABGR"):
            label = row[0].split()
            source = "screen" if len(label) == 2 else "off-screen"
            orders = f.sweep(implementation).summary_of(label[0], source)["orders"][1:]
            want = [f"{o['cases_differing_from_rgba']} by {o['largest_difference']}"
                    if o["cases_differing_from_rgba"] else "0" for o in orders]
            if row[1:] != want:
                yield f"{name}: {row[0]} differs from RGBA in {row[1:]}, the stored run in {want}"
        # The families' tables: cases, refused, ref., twin, keyed and alpha.
        checks = ("refused", "unlike_reference", "unlike_plain_twin", "keyed_changed",
                  "alpha_unlike_promise")
        findings = run["families"]["findings"]
        for header, label_of in (("family                       cases", family_label),
                                 ("destination                  cases", destination_label)):
            for row in table_rows(sample, header):
                of = [x for x in findings if label_of(x) == row[0]]
                want = [sum(x["cases"] for x in of)] + [sum(x[k]["cases"] for x in of)
                                                        for k in checks]
                if [int(v) for v in row[1:7]] != want:
                    yield f"{name}: the row {row[0]} gives {row[1:7]}, the stored run {want}"
        for d in summary["destinations"]:
            alpha = d["destination_alpha"]
            if alpha is None:
                continue
            said = (f"{d['destination']}: kept in all {f.cases_per_destination} cases"
                    if alpha["kept"] else
                    f"{d['destination']}: changed in {alpha['cases_changing_it']} of")
            if said not in sample:
                yield f"{name}: no line \"{said}\", as the stored run has it"


def check_sample_twin_reports(f):
    for implementation in IMPLEMENTATIONS:
        name = f"twin-pairs-{implementation}.txt"
        if f.live(implementation=implementation) != f.sample(name):
            yield f"docs/{name}: not what this machine's twin report prints: make samples"


def check_matrix(f, pages):
    """The matrix of platforms.md: its row of this machine's runs is what the
    program makes of the stored runs, every row counts all the cases that
    there are, and ppc64el's verdict counts its classic run's differences."""
    block = quoted_block(pages["docs/platforms.md"], "[blit family](blit-families.md)):")
    if block is None:
        yield "docs/platforms.md: no matrix any more"
        return
    live = {joined(line) for line in f.matrix.splitlines()}
    total = f.per_pixel_cases + f.family_cases
    platform, rows = None, 0
    differing = {}
    for line in block:
        if line and not line.startswith(" "):
            platform = line.split(",")[0]
        cells = re.split(r"\s{2,}", line.strip())
        if " vs " not in line or len(cells) != 3:
            continue
        rows += 1
        twin, sweep = ([count(n) for n in re.findall(r"(\d+) (?:equal|cell|stored|read-back)", c)]
                       for c in cells[1:])
        if sum(twin) != f.pairs or sum(sweep) != total:
            yield (f"docs/platforms.md: the row \"{line.strip()}\" counts not {f.pairs} pairs and "
                   f"{total} cases")
        if platform == "amd64" and cells[0].startswith("SDL2-based") and joined(line) not in live:
            yield (f"docs/platforms.md: the row \"{line.strip()}\" is not what --matrix makes "
                   "of baselines/")
        differing.setdefault((platform, cells[0]), sum(twin[1:]) + sum(sweep[1:]))
    if rows < 10:
        yield "docs/platforms.md: the matrix has lost its rows"
    verdict = re.search(r"turning it off removes all (\d+)", joined("\n".join(block)))
    expected = differing.get(("ppc64el", "classic vs amd64 classic"))
    if verdict is None or count(verdict.group(1)) != expected:
        yield (f"docs/platforms.md: ppc64el's verdict counts not the {expected} differences "
               "of its row")


def markdown_rows(page, header):
    """The rows of the table of a page whose header row begins with header,
    each a list of its cells, stripped of bold."""
    lines = page.splitlines()
    start = next((i for i, line in enumerate(lines) if line.startswith(header)), None)
    if start is None:
        return None
    rows = []
    for line in lines[start + 2:]:
        if not line.startswith("|"):
            break
        rows.append([c.strip().strip("*") for c in line.strip().strip("|").split("|")])
    return rows


def check_sweep_tables(f, pages):
    """The tables of sweep.md that sum up the two samples: the screens SDL
    gives, the cases unlike RGBA, and the largest blending error."""
    page = pages["docs/sweep.md"]
    against = markdown_rows(page, "| destination | classic: ABGR")
    blending = markdown_rows(page, "| destination | classic | SDL2-based |")
    screens = markdown_rows(page, "| bpp asked |")
    if not (against and blending and screens):
        yield "docs/sweep.md: its tables of the sweep's findings are gone"
        return
    for row in against:
        for implementation, given in zip(IMPLEMENTATIONS, (row[1:4], row[4:7])):
            sample = f.sample_row(implementation, "destination      ABGR", row[0])[1:]
            if given != sample:
                yield (f"docs/sweep.md: {row[0]} against RGBA, {implementation}: the page has "
                       f"{given}, docs/sweep-{implementation}.txt {sample}")
    if len(against) != len(table_rows(f.sample("sweep-classic.txt"), "destination      ABGR")):
        yield "docs/sweep.md: the table against RGBA has not every destination measured"
    for row in blending:
        names = re.findall(r"[A-Z]+\d+", row[0])
        for implementation, given in zip(IMPLEMENTATIONS, row[1:3]):
            sample = f.sample(f"sweep-{implementation}.txt")
            for r in table_rows(sample, "destination      blending"):
                if r[0].split()[0] in names and int(r[1]) != int(given):
                    yield (f"docs/sweep.md: the blending error of {r[0]}, {implementation}, is "
                           f"{r[1]}, where the page has {given}")
    for row in screens:
        for implementation, given in zip(IMPLEMENTATIONS, row[1:3]):
            sample = next(r for r in table_rows(f.sample(f"sweep-{implementation}.txt"),
                                                "destination      asked for")
                          if r[1] == f"screen {row[0]}")
            given = row[1] if given == "the same" else given
            text = f.sample(f"sweep-{implementation}.txt")
            wanted = re.match(r"(\w+), pitch (\d+)", given)
            said = [f"its pitch is {n} bytes" for n in re.findall(r"a pitch of (\d+) bytes", given)]
            said += re.findall(r'"([^"]+)"', given)
            said += [f"{n} colours" for n in re.findall(r"a (\d+)-colour", given)]
            if (wanted and (sample[0].split()[0], sample[4]) != wanted.groups()) or not all(
                    s in text for s in said):
                yield (f"docs/sweep.md: the {row[0]}-bit screen, {implementation}, is not "
                       f"\"{given}\" in docs/sweep-{implementation}.txt")


def check_widths(f):
    for name, text in (("the twin pairs'", f.twin_comparison), ("the sweep's", f.comparison)):
        widest = max(len(line) for line in text.splitlines())
        if widest > 80:
            yield (f"docs/stored-runs.md says the text fits 80 columns: {name} comparison is "
                   f"{widest}")


def main():
    root = pathlib.Path(sys.argv[1]).resolve()
    report = str(pathlib.Path(sys.argv[2]).resolve())
    compat = sys.argv[3] if len(sys.argv) > 3 else ""
    pages = {str(p.relative_to(root)): p.read_text() for p in
             sorted((root / "docs").glob("*.md")) + [root / "README.md"]}
    checks = [check_figures, check_excerpts, check_matrix, check_sweep_tables,
              lambda f, _: check_sample_sweeps(f), lambda f, _: check_sample_twin_reports(f),
              lambda f, _: check_widths(f)]
    problems = []
    with tempfile.TemporaryDirectory(prefix="figures-") as scratch:
        f = Facts(root, report, compat, pathlib.Path(scratch))
        for check in checks:
            try:
                problems += list(check(f, pages))
            except Skipped as e:
                f.skips.add(str(e))
            except (LookupError, AssertionError) as e:
                problems.append(f"a figure of the program cannot be found: {e}")
    for problem in problems:
        print(problem)
    for reason in sorted(f.skips):
        print(f"skipped, since {reason}")
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main())
