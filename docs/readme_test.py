#!/usr/bin/env python3
"""The README's shell commands, run as a new user types them: every `sh` block
in page order, in one shell, in a new folder made like a clone that has been
built (the example areas in example/, the built tree as build/) and with a new
home folder. The `make` lines are the build this test runs in and are not run
again. Every command must succeed, `truv` must then be the program the README's
install line put into the new home's ~/.local, and the scripted run must have
written its report and its plan.

Usage: readme_test.py BUILD_DIR SOURCE_DIR (ctest gives both)."""

import os
import shutil
import subprocess
import sys
import tempfile


def shell_lines(page):
    """The lines of the page's ```sh blocks, in order."""
    lines, inside = [], False
    for line in open(page).read().splitlines():
        if line.startswith("```"):
            inside = not inside and line.strip() == "```sh"
        elif inside:
            lines.append(line)
    return lines


def main():
    build, source = os.path.abspath(sys.argv[1]), sys.argv[2]
    typed = shell_lines(os.path.join(source, "README.md"))
    commands = [line for line in typed if line.strip() and not line.startswith("make ")]
    failures = []
    if not any(line.startswith("cmake --install") for line in commands):
        failures.append("the README shows no cmake --install line")
    with tempfile.TemporaryDirectory() as work:
        clone, home = os.path.join(work, "clone"), os.path.join(work, "home")
        os.makedirs(home)
        shutil.copytree(os.path.join(source, "example"), os.path.join(clone, "example"))
        os.symlink(build, os.path.join(clone, "build"))
        environment = dict(os.environ, HOME=home)
        script = "set -e\n" + "\n".join(commands) + '\ntest "$(command -v truv)" = "$HOME/.local/bin/truv"\n'
        run = subprocess.run(["bash", "-c", script], cwd=clone, env=environment, stdin=subprocess.DEVNULL,
                             capture_output=True, text=True, timeout=300)
        if run.returncode != 0:
            failures.append("the README's commands ended with status %d:\n%s\n%s\n%s" %
                            (run.returncode, "\n".join(commands), run.stdout[-2000:], run.stderr[-2000:]))
        report = os.path.join(clone, "report.txt")
        if not os.path.exists(report) or "Maximum size of CURRENT-DATA" not in open(report).read():
            failures.append("the scripted run wrote no whole report")
        if not os.path.exists(os.path.join(clone, "metro-plan.db")):
            failures.append("the scripted run's WRITE saved no plan")
    for failure in failures:
        print(failure)
    return 1 if failures else 0


sys.exit(main())
