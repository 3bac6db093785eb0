"""blendgrid-report's pages, opened in headless chromium from file:// as a
person opens them: each kind (the twin report, the sweep, a comparison
measured and one of two stored runs, the matrix and the pages it links, and
a comparison with a hostile stored run) renders without a console error,
runs no script, decodes every picture, shows the counts of the JSON of the
same run, puts its failing rows before the equal ones, lets a table that
is wider than a 400-pixel window scroll rather than cut it off, and fits
its tables to A4 on paper. A screenshot of each goes to SHOTS.

    pages_test.py BLENDGRID-REPORT SHOTS
SDL12_COMPAT_DIR, where set, holds the SDL2-based SDL 1.2."""

import gzip
import json
import os
import subprocess
import sys
import tempfile

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "scripts"))
from chromium import BrowserError, Chromium, find_chromium  # noqa: E402

report, shots = sys.argv[1], sys.argv[2]
try:
    chromium = find_chromium()
except BrowserError as e:
    print(f"pages_test.py: {e}", file=sys.stderr)
    sys.exit(2)
compat = os.environ.get("SDL12_COMPAT_DIR", "")
failures = []


def fail(page, what):
    failures.append(f"{os.path.basename(page)}: {what}")


def run(*args, sdl2_based=False, allowed=(0, 1)):
    environment = dict(os.environ)
    environment.pop("LD_LIBRARY_PATH", None)
    if sdl2_based:
        environment["LD_LIBRARY_PATH"] = compat
    done = subprocess.run([report, *args], env=environment, stdout=subprocess.PIPE,
                          stderr=subprocess.PIPE, stdin=subprocess.DEVNULL)
    if done.returncode not in allowed:
        sys.exit(f"FAIL: blendgrid-report {' '.join(args)} exited {done.returncode}: "
                 f"{done.stderr.decode(errors='replace').strip()}")
    return done.stdout


def stored(path, document):
    with gzip.open(path, "wt") as f:
        json.dump(document, f)


work = tempfile.mkdtemp(prefix="blendgrid-pages-")
os.makedirs(shots, exist_ok=True)
# A sweep of three destinations and two families keeps the run short, and
# holds differences between the implementations in each table.
SWEEP = ["--sweep", "--destination=XRGB8888,RGB565,ARGB8888", "--family=plain,colour-key-rle"]
pages = {}

pages["twin"] = os.path.join(work, "twin.html")
twin = json.loads(run("--json", "--html", pages["twin"]))
stored(os.path.join(work, "twin.json.gz"), twin)

pages["sweep"] = os.path.join(work, "sweep.html")
sweep = json.loads(run(*SWEEP, "--json", "--html", pages["sweep"]))
stored(os.path.join(work, "sweep.json.gz"), sweep)

implementations = [False] + ([True] if compat else [])
if compat:
    sweep2 = json.loads(run(*SWEEP, "--json", sdl2_based=True))
    stored(os.path.join(work, "sweep-sdl2.json.gz"), sweep2)
    twin2 = json.loads(run("--json", sdl2_based=True))
    stored(os.path.join(work, "twin-sdl2.json.gz"), twin2)
    pages["stored-comparison"] = os.path.join(work, "stored-comparison.html")
    stored_comparison = json.loads(run("--run", os.path.join(work, "sweep-sdl2.json.gz"), "--against",
                                       os.path.join(work, "sweep.json.gz"), "--json", "--html",
                                       pages["stored-comparison"]))
    pages["measured-comparison"] = os.path.join(work, "measured-comparison.html")
    measured_comparison = json.loads(run(*SWEEP, "--against", os.path.join(work, "sweep.json.gz"),
                                         "--json", "--html", pages["measured-comparison"],
                                         sdl2_based=True))

# A stored run whose strings hold markup: shown as text, running nothing.
hostile = dict(twin)
hostile["sdl"] = dict(twin["sdl"], library="/lib/<script>document.title='ran'</script>.so",
                      linked_version="1.2.15\"><img src=x onerror=\"document.title='ran'\">")
hostile["sdl_gfx"] = {"built_with": "</style><script>alert(1)</script>"}
stored(os.path.join(work, "hostile.json.gz"), hostile)
pages["hostile"] = os.path.join(work, "hostile.html")
run("--run", os.path.join(work, "hostile.json.gz"), "--against", os.path.join(work, "twin.json.gz"),
    "--html", pages["hostile"])
HOSTILE_TEXTS = ["<script>document.title='ran'</script>", "onerror=\"document.title='ran'\"",
                 "</style><script>alert(1)</script>"]

# The matrix: this machine's runs, and a second platform's made of them,
# whose SDL2-based sweep differs from its classic one.
matrix_dir = os.path.join(work, "runs")
os.makedirs(matrix_dir)
for platform, ran in (("amd64", "natively"), ("i386", "through its loader")):
    for kind, classic, sdl2 in (("twin-pairs", twin, twin2 if compat else None),
                                ("sweep", sweep, sweep2 if compat else None)):
        for name, document in (("classic", classic), ("sdl2-based", sdl2)):
            if document is None:
                continue
            document = json.loads(json.dumps(document))
            document["run"]["platform"] = platform
            document["run"]["ran"] = ran
            stored(os.path.join(matrix_dir, f"{kind}-{platform}-{name}.json.gz"), document)
pages["matrix"] = os.path.join(work, "html", "index.html")
os.makedirs(os.path.dirname(pages["matrix"]))
matrix = json.loads(run("--matrix", matrix_dir, "--json", "--html", pages["matrix"]))

browser = Chromium(chromium)


def cells_of(table_id):
    """Each row of the table: its cells' texts, their data-counts and
    whether the row is marked failing."""
    return browser.evaluate(f"""
      [...document.querySelectorAll('#{table_id} tbody tr')].map(tr => ({{
        failing: tr.classList.contains('failing'),
        cells: [...tr.cells].map(td => ({{text: td.innerText.trim(), counts: td.dataset.counts || ''}}))
      }}))""")


def counted(row, name):
    """The number in the row's cell that counts name."""
    for cell in row["cells"]:
        if cell["counts"] == name:
            return int(cell["text"].split()[0])
    return None


def check_common(name, path):
    errors, scripts = browser.open(path)
    if errors:
        fail(path, f"console errors: {errors}")
    if scripts:
        fail(path, f"scripts ran: {scripts}")
    images = browser.evaluate("[...document.images].map(i => [i.complete, i.naturalWidth, i.alt])")
    if name != "matrix" and not images:
        fail(path, "shows no picture")
    for complete, width, alt in images:
        if not complete or width <= 0:
            fail(path, "a picture does not decode")
        if not alt:
            fail(path, "a picture has no alt text")
    # Failing rows first, in every table.
    order = browser.evaluate("""
      [...document.querySelectorAll('table')].map(t =>
        [t.id, [...t.tBodies[0].rows].map(r => r.classList.contains('failing'))])""")
    for table_id, failing in order:
        if any(not a and b for a, b in zip(failing, failing[1:])):
            fail(path, f"table {table_id or '(unnamed)'} has an equal row before a failing one")
    # At 400 CSS pixels: the page does not scroll sideways, and each table
    # wider than the window is in a box that scrolls.
    browser.view(400)
    narrow = browser.evaluate("""
      ({page: document.documentElement.scrollWidth,
        cut: [...document.querySelectorAll('table')].filter(t => {
          const box = t.parentElement;
          const scrolls = ['auto', 'scroll'].includes(getComputedStyle(box).overflowX);
          return t.getBoundingClientRect().width > window.innerWidth &&
                 !(scrolls && box.getBoundingClientRect().right <= window.innerWidth);
        }).map(t => t.id)})""")
    if narrow["page"] > 400:
        fail(path, f"at 400 pixels the page is {narrow['page']} wide")
    if narrow["cut"]:
        fail(path, f"at 400 pixels tables are cut off: {narrow['cut']}")
    # On A4 paper, between margins of 14 mm: 182 mm, at 96 to the inch.
    paper = 688
    browser.view(paper, 1100, media="print")
    wide = browser.evaluate(f"""
      [...document.querySelectorAll('table')].filter(t =>
        t.getBoundingClientRect().right > {paper} + 1).map(t => t.id)""")
    if wide:
        fail(path, f"printed on A4, tables overflow the page: {wide}")
    browser.view(1200)
    browser.screenshot(os.path.join(shots, name + ".png"))


for name, path in pages.items():
    check_common(name, path)

# The counts that each page shows are those of its run's JSON.
browser.open(pages["twin"])
for row in cells_of("pairs"):
    pair = twin["pairs"][int(row["cells"][0]["text"]) - 1]
    for key in ("cell_surfaces", "composites"):
        if counted(row, key + ".differing_pixels") != pair[key]["differing_pixels"]:
            fail(pages["twin"], f"pair {pair['pair']}: {key} differ unlike the JSON")
    if row["failing"] != (not pair["identical"]):
        fail(pages["twin"], f"pair {pair['pair']} marked unlike the JSON's verdict")

browser.open(pages["sweep"])
rows = cells_of("against-rgba")
by_destination = {d["destination"]: d for d in sweep["summary"]["destinations"]}
if len(rows) != len(by_destination):
    fail(pages["sweep"], f"{len(rows)} destinations against RGBA, and the JSON has {len(by_destination)}")
for row in rows:
    label = row["cells"][0]["text"].lstrip("\u2717\u00a0 ").removesuffix(" screen")
    orders = [o for o in by_destination[label]["orders"] if o["order"] != "RGBA"]
    shown = [int(c["text"].split()[0]) for c in row["cells"] if c["counts"] == "differing_cases"]
    if shown != [o["cases_differing_from_rgba"] for o in orders]:
        fail(pages["sweep"], f"{label}: cases unlike RGBA {shown}, unlike the JSON")
families = {}
for finding in sweep["families"]["findings"]:
    total = families.setdefault(finding["family"], {"cases": 0, "unlike_plain_twin": 0})
    total["cases"] += finding["cases"]
    total["unlike_plain_twin"] += finding["unlike_plain_twin"]["cases"]
for row in cells_of("families-by-family"):
    family = row["cells"][0]["text"].lstrip("\u2717\u00a0 ")
    for key in ("cases", "unlike_plain_twin"):
        if counted(row, key) != families[family][key]:
            fail(pages["sweep"], f"family {family}: {key} unlike the JSON")


def check_comparison(name, document):
    browser.open(pages[name])
    for table, cases in (("cases", document["summary"]["cases"]),
                         ("family-cases", document["families"]["cases"])):
        for row in cells_of(table):
            kind = row["cells"][0]["text"].lstrip("\u2717\u00a0 ")
            if counted(row, kind) != cases[kind]:
                fail(pages[name], f"{table}: {kind} {counted(row, kind)}, the JSON {cases[kind]}")
    rows = cells_of("rows")
    if len(rows) != len(document["summary"]["rows"]):
        fail(pages[name], f"{len(rows)} rows, the JSON {len(document['summary']['rows'])}")
    for kind, total in document["summary"]["cases"].items():
        if sum(counted(r, kind) for r in rows) != total:
            fail(pages[name], f"the rows' {kind} do not add up to the JSON's")
    if not any(r["failing"] for r in rows):
        fail(pages[name], "no row differs, though the implementations do")


if compat:
    check_comparison("stored-comparison", stored_comparison)
    check_comparison("measured-comparison", measured_comparison)

# The matrix: its rows' counts, and each link leads to a page that loads.
browser.open(pages["matrix"])
rows = cells_of("matrix")
expected = [c for p in matrix["platforms"] for c in p["comparisons"] for k in ("twin_pairs", "sweep") if c[k]]
if len(rows) != len(expected):
    fail(pages["matrix"], f"{len(rows)} comparisons, the JSON {len(expected)}")
for kind in ("equal", "cell", "stored", "read-back"):
    total = sum(c[k]["cases"][kind] for p in matrix["platforms"] for c in p["comparisons"]
                for k in ("twin_pairs", "sweep") if c[k])
    if sum(counted(r, kind) for r in rows) != total:
        fail(pages["matrix"], f"the comparisons' {kind} cases unlike the JSON's")
links = browser.evaluate("[...document.querySelectorAll('#matrix a')].map(a => a.getAttribute('href'))")
if len(links) != len(expected):
    fail(pages["matrix"], f"{len(links)} links for {len(expected)} comparisons")
for link in links:
    linked = os.path.join(os.path.dirname(pages["matrix"]), link)
    if not os.path.isfile(linked):
        fail(pages["matrix"], f"links {link}, which is not there")
        continue
    check_common("matrix-" + link.removesuffix(".html"), linked)

# The hostile strings show as the text they are; no element came of them.
browser.open(pages["hostile"])
shown = browser.evaluate("document.body.innerText")
for text in HOSTILE_TEXTS:
    if text not in shown:
        fail(pages["hostile"], f"does not show {text!r} as text")
made = browser.evaluate("""
  ({scripts: document.scripts.length, title: document.title,
    handlers: [...document.querySelectorAll('*')].filter(e =>
      [...e.attributes].some(a => a.name.startsWith('on'))).length,
    images: [...document.images].filter(i => !i.src.startsWith('data:image/png')).length,
    styles: document.querySelectorAll('style').length})""")
if made["scripts"] or made["handlers"] or made["images"] or made["styles"] != 1 or made["title"] == "ran":
    fail(pages["hostile"], f"markup from the stored run took effect: {made}")

browser.close()
for line in failures:
    print("FAIL:", line)
print(f"{len(pages)} pages and {len(links)} linked pages checked; screenshots in {shots}")
sys.exit(1 if failures else 0)
