#!/usr/bin/env python3
"""The stored run's fields are named by their one declaration: the table of
src/runs/run_format.h, and for the keys of the cases' axes and the names of
the lists of cases, the axes' tables of src/measure/. A field's name written
as a string literal elsewhere fails: anywhere in src/runs/, which writes and
reads the format, and, for a name with an underscore, which is never a word
of the text, anywhere in src/ but in the comparison's and the matrix's JSON,
documents of their own whose keys may be the same, and but for the few
words that a file uses with another meaning. Comments are not code,
and a raw string's quotes are its content's: the compact lines are written
from such strings. The test plants a literal first, to see it found.

    field_names_test.py SOURCE-ROOT
"""

import pathlib
import re
import sys

FIELDS = "src/runs/run_format.h"
AXES = ("src/measure/case_space.h", "src/measure/blit_families.h", "src/measure/twin_pairs.h")
OWN_DOCUMENTS = ("src/present/comparison_json.cpp", "src/present/matrix_json.cpp")
# Literals that are the same words with another meaning, by file.
OTHER_MEANINGS = {
    # The kinds of difference, as the comparison's text and JSON name them.
    "src/runs/run_comparison.h": {"cell", "stored"},
    # The variables of a reproducer's C program.
    "src/present/reproducer_program.cpp": {"rgba_cell", "abgr_cell"},
}

TOKEN = re.compile(
    r'//[^\n]*|/\*.*?\*/'                       # comments
    r'|R"(?P<delim>[^(\s]*)\((?P<raw>.*?)\)(?P=delim)"'  # raw strings
    r'|"(?P<text>(?:\\.|[^"\\\n])*)"'           # strings
    r"|'(?:\\.|[^'\\\n])+'",                    # characters
    re.S)


def literals(source):
    """Each string literal's content and its line, its quotes made plain."""
    for m in TOKEN.finditer(source):
        line = source.count("\n", 0, m.start()) + 1
        if m.group("raw") is not None:
            yield m.group("raw"), line
        elif m.group("text") is not None:
            yield '"' + m.group("text").replace('\\"', '"') + '"', line


def declared(root):
    """The names of the fields, from their declarations."""
    names = set(re.findall(r'Field\s+k\w+\{"([a-z0-9_]+)"', (root / FIELDS).read_text()))
    for header in AXES:
        text = re.sub(r"\s+", " ", (root / header).read_text())
        names.update(re.findall(r'\{"([a-z_]+)", "[^"]*", [^,{}]+, AxisValues::', text))
        names.update(re.findall(r'CaseSpace k\w+\{ ?RunKind::\w+, "[^"]*", "([a-z_]+)"', text))
    return names


def findings(root, sources, names):
    """Where a name stands as a literal that it must not."""
    found = []
    for path, source in sorted(sources.items()):
        relative = path.relative_to(root).as_posix()
        if relative == FIELDS:
            continue
        everyName = relative.startswith("src/runs/")
        if not everyName and (relative in AXES or relative in OWN_DOCUMENTS):
            continue
        others = OTHER_MEANINGS.get(relative, set())
        for text, line in literals(source):
            for name in names - others:
                if (everyName or "_" in name) and f'"{name}"' in text:
                    found.append(f"{relative}:{line}: \"{name}\" is a field of {FIELDS}")
    return found


def main():
    root = pathlib.Path(sys.argv[1]).resolve()
    names = declared(root)
    # A regular expression that found nothing would pass every file.
    for name in ("schema", "cases", "destination", "family_cases", "ideal", "unlike_reference"):
        if name not in names:
            print(f"FAIL: the field \"{name}\" was not found among the declarations")
            print("0 passed, 1 failed")
            return 1
    sources = {p: p.read_text() for p in root.glob("src/**/*") if p.suffix in (".cpp", ".h")}
    passed = failed = 0

    planted = dict(sources)
    writer = root / "src/runs/report_json.cpp"
    planted[writer] += '\nconst char* kPlanted = R"(,"drawing_error":)";\n'
    if findings(root, planted, names):
        passed += 1
    else:
        print("FAIL: a field's name planted in report_json.cpp was not found")
        failed += 1

    found = findings(root, sources, names)
    for f in found:
        print("FAIL: " + f)
    if found:
        failed += 1
    else:
        passed += 1
    print(f"{len(names)} fields; {passed} passed, {failed} failed")
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
