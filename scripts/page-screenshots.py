"""The pictures of the pages in docs/: the matrix's page and a comparison's,
of the shipped baselines (this machine's two SDL 1.2 implementations), as
headless chromium shows them at 1240 pixels, wide enough for the
pictures at their own size. The same baselines and the
same program give the same files, byte for byte.

    page-screenshots.py BLENDGRID-REPORT DOCS"""

import os
import shutil
import subprocess
import sys
import tempfile

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from chromium import BrowserError, Chromium, find_chromium  # noqa: E402

report, docs = sys.argv[1], sys.argv[2]
# The browser is looked for before any work.
try:
    chromium = find_chromium()
except BrowserError as e:
    print(f"page-screenshots.py: {e}", file=sys.stderr)
    sys.exit(2)
root = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..")
work = tempfile.mkdtemp(prefix="blendgrid-page-shots-")
try:
    runs = os.path.join(work, "runs")
    os.makedirs(runs)
    # The names make compare gives them, from the baselines' own.
    for kind in ("twin-pairs", "sweep"):
        for implementation in ("classic", "sdl2-based"):
            shutil.copy(os.path.join(root, "baselines", f"{kind}-{implementation}-x86_64.json.gz"),
                        os.path.join(runs, f"{kind}-amd64-{implementation}.json.gz"))
    pages = os.path.join(work, "pages")
    os.makedirs(pages)
    # Run in the directory of the runs, so that the pages name them shortly.
    for args in (["--matrix", "runs", "--html", "pages/index.html"],
                 ["--run", "runs/sweep-amd64-sdl2-based.json.gz", "--against",
                  "runs/sweep-amd64-classic.json.gz", "--html", "pages/comparison.html"]):
        done = subprocess.run([os.path.abspath(report), *args], cwd=work, stdout=subprocess.DEVNULL)
        if done.returncode > 1:
            sys.exit(f"page-screenshots.py: blendgrid-report {' '.join(args)} exited {done.returncode}")
    try:
        browser = Chromium(chromium)
        try:
            for page, picture in (("index.html", "page-matrix.png"), ("comparison.html", "page-comparison.png")):
                errors, scripts = browser.open(os.path.join(pages, page))
                if errors or scripts:
                    sys.exit(f"page-screenshots.py: {page}: {errors or scripts}")
                browser.screenshot(os.path.join(docs, picture), width=1240)
                print(os.path.join(docs, picture))
        finally:
            browser.close()
    except BrowserError as e:
        sys.exit(f"page-screenshots.py: {e}")
    except OSError as e:
        sys.exit(f"page-screenshots.py: cannot write {e.filename}: {e.strerror}")
finally:
    shutil.rmtree(work, ignore_errors=True)
