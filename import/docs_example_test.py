#!/usr/bin/env python3
"""The walk-through of docs/import.md, run: example/make_calls.py draws the year
of calls, `truv import` imports it into the example area, and the page's calls
file head, summary and HARBOR Monday records are what the program prints.

Usage: docs_example_test.py TRUV SOURCE_DIR (ctest gives both)."""

import os
import shutil
import subprocess
import sys
import tempfile


def blocks(page):
    """The fenced text blocks of the page, in order."""
    found, block = [], None
    for line in open(page).read().splitlines():
        if line.startswith("```"):
            if block is None:
                block = []
            else:
                found.append(block)
                block = None
        elif block is not None:
            block.append(line.rstrip())
    return found


def main():
    truv, source = sys.argv[1], sys.argv[2]
    page = blocks(os.path.join(source, "docs", "import.md"))
    failures = []
    with tempfile.TemporaryDirectory() as work:
        shutil.copy(os.path.join(source, "example", "area.db"), work)
        with open(os.path.join(work, "calls.csv"), "w") as calls:
            subprocess.run([sys.executable, os.path.join(source, "example", "make_calls.py")], cwd=work,
                           stdout=calls, check=True)
        head = open(os.path.join(work, "calls.csv")).read().splitlines()[:4]
        run = subprocess.run([truv, "import", "--calls", "calls.csv", "--template", "area.db", "--output",
                              "area-2025.db"], cwd=work, capture_output=True, text=True)
        if run.returncode != 0:
            failures.append(f"the import ended with status {run.returncode}: {run.stderr}")
        summary = [line.rstrip() for line in run.stdout.splitlines()]
        made = open(os.path.join(work, "area-2025.db")).read().splitlines() if run.returncode == 0 else []
        harbor_monday = [line.rstrip() for line in made[9:15]]
        for name, shown, actual in [("the calls file's head", page[0], head), ("the summary", page[1], summary),
                                    ("HARBOR's Monday in the new file", page[3], harbor_monday)]:
            if shown != actual:
                failures.append(f"{name} differs from the page:\npage:\n" + "\n".join(shown) +
                                "\nprogram:\n" + "\n".join(actual))
    for failure in failures:
        print(failure)
    return 1 if failures else 0


sys.exit(main())
