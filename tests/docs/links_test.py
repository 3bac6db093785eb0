#!/usr/bin/env python3
"""The links between the pages of docs/ and README.md: each one's file is
there, and each #anchor is a heading of the page it names, by GitHub's
rules (lower case, spaces made hyphens, other punctuation dropped, a second
heading of the same words given -1).

    links_test.py SOURCE-DIRECTORY
"""
import pathlib
import re
import sys

LINK = re.compile(r"!?\[[^\]]*\]\(([^)\s]+)\)")
HEADING = re.compile(r"^#{1,6}\s+(.*?)\s*#*\s*$")
FENCE = re.compile(r"^\s*(```|~~~)")


def prose_lines(path):
    """The lines of a page outside its fenced code, with their numbers."""
    fenced = False
    for number, line in enumerate(path.read_text(encoding="utf-8").splitlines(), 1):
        if FENCE.match(line):
            fenced = not fenced
        elif not fenced:
            yield number, line


def slug(heading):
    text = re.sub(r"\[([^\]]*)\]\([^)]*\)", r"\1", heading)  # a link by its words
    text = re.sub(r"[^\w\- ]", "", text.lower())
    return text.replace(" ", "-")


def anchors(path):
    seen = {}
    result = set()
    for _, line in prose_lines(path):
        match = HEADING.match(line)
        if not match:
            continue
        base = slug(match.group(1))
        count = seen.get(base, 0)
        seen[base] = count + 1
        result.add(base if count == 0 else f"{base}-{count}")
    return result


def links(page):
    """Each link of a page, with the number of the line it starts on; a
    link's words may run over lines, and inline code holds none."""
    lines = dict(prose_lines(page))
    text = "\n".join(lines.get(n, "") for n in range(1, max(lines, default=0) + 1))
    text = re.sub(r"`[^`]*`", lambda code: re.sub(r"[^\n]", " ", code.group(0)), text)
    for match in LINK.finditer(text):
        yield text.count("\n", 0, match.start()) + 1, match.group(1)


def problems(root, pages):
    for page in pages:
        for number, target in links(page):
            if re.match(r"^[a-z]+:", target):
                continue
            path, _, anchor = target.partition("#")
            linked = (page.parent / path).resolve() if path else page
            where = f"{page.relative_to(root)}:{number}: {target}"
            if not linked.exists():
                yield f"{where}: no such file"
            elif anchor and linked.suffix == ".md" and anchor not in anchors(linked):
                yield f"{where}: {linked.name} has no heading '{anchor}'"
            elif anchor and linked.suffix != ".md":
                yield f"{where}: an anchor into a file that is not a page"


def main():
    root = pathlib.Path(sys.argv[1]).resolve()
    pages = sorted((root / "docs").glob("*.md")) + [root / "README.md"]
    found = list(problems(root, pages))
    for problem in found:
        print(problem)
    # A pattern that found no link would pass for ever.
    checked = sum(1 for page in pages for _ in links(page))
    if checked < 50:
        print(f"only {checked} links were found: the pattern of a link is wrong")
        return 1
    return 1 if found else 0


if __name__ == "__main__":
    sys.exit(main())
