#!/usr/bin/env python3
"""The example session's page (--html) in a real browser: headless Chromium
opens it, runs its little script and lays it out. The page must be well-formed,
hold one chart of drawn paths for every precinct-day that each LIST and DISP
shows, every link of its table of contents must land on an element, no two
captions may be the same, the hatched saturated marks must lie on exactly the
hours whose queue delay prints 99:99, the comparison must hold a figure for
every precinct-day two or more DISPs show, and neither the page's screenshot
nor that of its comparison may be blank.

Each precinct-day's chart must draw the hourly CSV file's per cent of
priority-1 and of all calls within target, its legend naming the target. The
table of the plans must have one row per DISP, each with its differences
from the baseline (--baseline), its shares within target the calls-weighted
means of the hours it showed, and be the plans CSV file's; no two series of a
comparison may share colour, dash and marker, on the screen or (all black) on
paper, also with thirty plans in one figure; DISPs that showed a precinct-day
alike (the hourly CSV file tells) must be one series. The summary page holds
the plans and the comparison without a command's section. After an import with
--first-hour 7 the axes run from 07:00, and a saturated hour lies at the clock
time the hourly CSV gives it. The chart of each BEST ... CURVE has the steps the
report prints, its budget marked and ALOC's point and BEST's those of BEST's
line, and its series are told apart, black on paper.

Without Chromium the test says it is skipped and exits with 77, which ctest
counts as skipped.

Usage: html_browser_test.py TRUV SOURCE_DIR (ctest gives both)."""

import csv
import html.parser
import os
import re
import shutil
import struct
import subprocess
import sys
import tempfile
import zlib

SKIPPED = 77
# Elements that have no end tag.
VOID = {"meta", "link", "br", "img", "input", "hr", "area", "base", "col", "embed", "source", "track", "wbr"}
# SVG elements the page writes self-closed.
SELF_CLOSED = {"rect", "path"}

failures = []


def check(condition, message):
    if not condition:
        failures.append(message)


def find_chromium():
    for name in ("chromium",):
        found = shutil.which(name)
        if found:
            return found
    return "/usr/bin/chromium" if os.access("/usr/bin/chromium", os.X_OK) else None


# The DISP the example's plans are compared with.
BASELINE = 9


def run_example(truv, source, folder):
    example = os.path.join(source, "example")
    with open(os.path.join(example, "answers.txt"), "rb") as answers:
        subprocess.run([truv, "--output", "report.txt", "--input", os.path.join(example, "commands.txt"),
                        "--database", os.path.join(example, "area.db"), "--html", "page.html",
                        "--html-summary", "summary.html", "--plans-csv", "plans.csv", "--hourly-csv", "hours.csv",
                        "--baseline", str(BASELINE)],
                       cwd=folder, stdin=answers, stdout=subprocess.DEVNULL, check=True, timeout=120)
    return os.path.join(folder, "page.html")


def run_session(truv, folder, database, commands, exports):
    """A session of these command lines, with these options for its exports."""
    with open(os.path.join(folder, "commands.txt"), "w") as command_file:
        command_file.write("\n".join(commands) + "\nEND\n")
    subprocess.run([truv, "--output", "report.txt", "--input", "commands.txt", "--database", database] + exports,
                   cwd=folder, stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL, check=True, timeout=120)


def hourly_figures(path):
    """By command, precinct and day: the hours' cars, effective cars and per cent delayed, and by
    the same and the hour, its clock hour and mark."""
    drawn, hours = {}, {}
    with open(path, newline="") as hours_file:
        for row in csv.DictReader(hours_file):
            key = (int(row["command"]), row["precinct"], row["day"])
            drawn.setdefault(key, []).append((row["cars"], row["effective_cars"], row["percent_delayed"]))
            hours[key + (int(row["hour"]),)] = (int(row["clock_hour"]), row["mark"])
    return drawn, hours


def lines_of(source):
    with open(os.path.join(source, "example", "commands.txt")) as commands:
        return commands.read().split("\n")


def shown_precinct_days(source):
    """By command number, the precinct-days each LIST and DISP of the example
    shows: its selected precincts (by name or by division) on its selected days.
    Every precinct of the example works a tour every day."""
    with open(os.path.join(source, "example", "area.db")) as database:
        lines = database.read().split("\n")
    days = lines[2].split()
    divisions = {}
    order = []
    for line in lines:
        m = re.match(r"^(\S+)\s+(\S+)\s+\d+\.\d+\s+\d+\.\d+\s+\.\d+\s+\.\d+\s*$", line)
        if m:
            order.append(m.group(1))
            divisions[m.group(1)] = m.group(2)
    shown = {}
    with open(os.path.join(source, "example", "commands.txt")) as commands:
        for number, line in enumerate(commands.read().split("\n"), start=1):
            words = re.findall(r"\(|\)|[^\s()]+", line)
            if not words or words[0] not in ("LIST", "DISP"):
                continue
            named = {}
            i = 1
            while i < len(words):
                if words[i] in ("DAY", "PRECINCT", "DIVISION"):
                    level, i = words[i], i + 1
                    if words[i] == "(":
                        close = words.index(")", i)
                        named[level], i = words[i + 1:close], close + 1
                    else:
                        named[level], i = [words[i]], i + 1
                else:
                    i += 1
            precincts = [p for p in order
                         if ("PRECINCT" not in named or p in named["PRECINCT"])
                         and ("DIVISION" not in named or divisions[p] in named["DIVISION"])]
            shown[number] = {(p, d) for p in precincts for d in days if "DAY" not in named or d in named["DAY"]}
    return shown


class Page(html.parser.HTMLParser):
    """The page's elements checked for balance, and its charts by command."""

    def __init__(self):
        super().__init__()
        self.open = []
        self.command = None
        self.charts = {}
        self.drawn = []
        self.tables = {}
        self.body = {}
        self.ids = set()
        self.links = []
        self.captions = []
        self.in_nav = False
        self.in_caption = False
        self.chart = None  # the attributes of the chart being read
        self.delays = []  # (command, precinct, day, the hours printed 99:99)
        self.marks = []  # (command, precinct, day, hour, data-box)
        self.compared = set()  # (precinct, day) of the comparison's figures
        self.figures = []  # of the comparison: its commands and its series (commands, data-style)
        self.plans = []  # the rows of the table of the plans
        self.plans_baseline = None
        self.clocks = []  # the clock times along each chart's axis, with their places
        self.clock = None  # the clock time being read
        self.commands = []  # the commands of the sections
        self.levels = []  # of each precinct-day's chart: its shares within target, targets, paths and texts
        self.curves = []  # of each chart of BEST's curve: its attributes, its budget and its series
        self.in_text = False

    def handle_starttag(self, tag, attrs):
        attributes = dict(attrs)
        classes = (attributes.get("class") or "").split()
        if attributes.get("id"):
            self.ids.add(attributes["id"])
        if tag == "body":
            self.body = attributes
        if tag == "nav":
            self.in_nav = True
        if tag == "a" and self.in_nav:
            self.links.append(attributes.get("href"))
        if tag == "figcaption":
            self.in_caption = True
            self.captions.append("")
        if tag == "section" and (attributes.get("id") or "").startswith("command-"):
            self.command = int(attributes["id"][len("command-"):])
            self.commands.append(self.command)
        if tag == "table" and "plans" in classes:
            self.plans_baseline = attributes.get("data-baseline")
        if tag == "tr" and "plan" in classes:
            self.plans.append({"command": int(attributes["data-command"]), "baseline": "baseline" in classes,
                               "cells": {}})
        if tag == "td" and attributes.get("data-measure") and self.plans:
            self.plans[-1]["cells"][attributes["data-measure"]] = (attributes.get("data-value"),
                                                                   attributes.get("data-difference"))
        if tag == "g" and self.curves and self.curves[-1]["open"]:
            if "budget" in classes:
                self.curves[-1]["budget"] = attributes
            if "series" in classes:
                self.curves[-1]["series"].append((classes, attributes))
        if tag == "path" and self.curves and self.curves[-1]["open"]:
            self.curves[-1]["paths"].update(classes)
        if tag == "g" and "series" in classes and self.figures and not (self.curves and self.curves[-1]["open"]):
            self.figures[-1]["series"].append((attributes.get("data-commands").split(),
                                               attributes.get("data-style")))
        if tag == "text" and "clock" in classes:
            self.clock = float(attributes.get("x"))
            self.clocks[-1].append([self.clock, ""])
        if tag == "section" and attributes.get("id") == "compare":
            self.command = "compare"
        if tag == "table":
            self.tables[self.command] = self.tables.get(self.command, 0) + 1
        if tag == "svg" and "chart" in classes:
            self.clocks.append([])
        if tag == "svg" and "chart" in classes and "curve" in classes:
            self.curves.append({"attributes": attributes, "budget": None, "series": [], "paths": set(), "open": True})
        elif tag == "svg" and "chart" in classes and "compare" in classes:
            self.compared.add((attributes.get("data-precinct"), attributes.get("data-day")))
            self.figures.append({"precinct": attributes.get("data-precinct"), "day": attributes.get("data-day"),
                                 "commands": attributes.get("data-commands").split(), "series": []})
        elif tag == "svg" and "chart" in classes:
            self.chart = attributes
            self.charts.setdefault(self.command, []).append((attributes.get("data-precinct"),
                                                             attributes.get("data-day")))
            self.drawn.append(attributes.get("data-drawn-paths"))
            printed = (attributes.get("data-queue-delay") or "").split(" ")
            self.delays.append((self.command, attributes.get("data-precinct"), attributes.get("data-day"),
                                {h for h, d in enumerate(printed, start=1) if d == "99:99"}))
            self.levels.append({"command": self.command, "precinct": attributes.get("data-precinct"),
                                "day": attributes.get("data-day"),
                                "p1": attributes.get("data-within-target-p1"),
                                "all": attributes.get("data-within-target-all"),
                                "targets": attributes.get("data-targets"), "paths": set(), "texts": []})
        if tag == "path" and self.chart is not None:
            self.levels[-1]["paths"].update(classes)
        if tag == "text" and self.chart is not None:
            self.in_text = True
            self.levels[-1]["texts"].append("")
        if tag == "g" and "saturated" in classes and self.chart is not None:
            self.marks.append((self.command, self.chart.get("data-precinct"), self.chart.get("data-day"),
                               int(attributes.get("data-hour")), attributes.get("data-box"), len(self.clocks) - 1))
        if tag not in VOID:
            self.open.append(tag)

    def handle_data(self, data):
        if self.in_caption:
            self.captions[-1] += data
        if self.clock is not None:
            self.clocks[-1][-1][1] += data
        if self.in_text and self.chart is not None:
            self.levels[-1]["texts"][-1] += data

    def handle_startendtag(self, tag, attrs):
        self.handle_starttag(tag, attrs)
        if tag not in VOID:
            self.handle_endtag(tag)

    def handle_endtag(self, tag):
        if tag == "nav":
            self.in_nav = False
        if tag == "figcaption":
            self.in_caption = False
        if tag == "svg":
            self.chart = None
            if self.curves:
                self.curves[-1]["open"] = False
        if tag == "text":
            self.clock = None
            self.in_text = False
        if tag in VOID:
            return
        if not self.open or self.open[-1] != tag:
            check(False, "</%s> closes <%s>" % (tag, self.open[-1] if self.open else "nothing"))
            return
        self.open.pop()


def png_pixels(path):
    """Width, height and the rows of RGB(A) pixels of an 8-bit PNG."""
    with open(path, "rb") as png:
        data = png.read()
    check(data[:8] == b"\x89PNG\r\n\x1a\n", "the screenshot is no PNG")
    pos, idat = 8, b""
    while pos < len(data):
        (n,) = struct.unpack(">I", data[pos:pos + 4])
        kind, body = data[pos + 4:pos + 8], data[pos + 8:pos + 8 + n]
        pos += 12 + n
        if kind == b"IHDR":
            width, height, depth, colour, _, _, interlace = struct.unpack(">IIBBBBB", body)
        elif kind == b"IDAT":
            idat += body
    check(depth == 8 and colour in (2, 6) and interlace == 0, "a PNG of another kind: %d %d" % (depth, colour))
    bpp = 3 if colour == 2 else 4
    raw = zlib.decompress(idat)
    stride = width * bpp
    rows, prev, i = [], bytearray(stride), 0
    for _ in range(height):
        kind, line = raw[i], bytearray(raw[i + 1:i + 1 + stride])
        i += 1 + stride
        for x in range(stride):
            a = line[x - bpp] if x >= bpp else 0
            b = prev[x]
            if kind == 1:
                line[x] = (line[x] + a) & 255
            elif kind == 2:
                line[x] = (line[x] + b) & 255
            elif kind == 3:
                line[x] = (line[x] + (a + b) // 2) & 255
            elif kind == 4:
                c = prev[x - bpp] if x >= bpp else 0
                p = a + b - c
                pa, pb, pc = abs(p - a), abs(p - b), abs(p - c)
                line[x] = (line[x] + (a if pa <= pb and pa <= pc else b if pb <= pc else c)) & 255
        rows.append(line)
        prev = line
    return width, height, bpp, rows


def as_print(text):
    """The page as paper shows it: its print rules in force on the screen."""
    check("@media print {" in text, "the page has no print rules")
    return text.replace("@media print {", "@media all {")


def check_series(dom, what, on_paper=False):
    """No two series of a comparison share colour, dash and marker; on paper all are black and
    differ in dash and marker alone. Their commands are the figure's, each in one series."""
    for figure in dom.figures:
        name = "%s %s %s" % (what, figure["precinct"], figure["day"])
        styles = [style for _, style in figure["series"]]
        check(None not in styles and len(set(styles)) == len(styles), "%s: series styles repeat: %r" % (name, styles))
        if on_paper:
            check(all(style.startswith("rgb(0, 0, 0)|") for style in styles), "%s: not black: %r" % (name, styles))
        commands = [command for series, _ in figure["series"] for command in series]
        check(sorted(commands) == sorted(figure["commands"]),
              "%s: series of %r, figure of %r" % (name, commands, figure["commands"]))


def check_alike_drawn_once(dom, drawn):
    """Two DISPs share a series exactly when the hourly CSV file gives them the same figures."""
    merged = 0
    for figure in dom.figures:
        series_of = {command: i for i, (series, _) in enumerate(figure["series"]) for command in series}
        for a in figure["commands"]:
            for b in figure["commands"]:
                alike = drawn[(int(a), figure["precinct"], figure["day"])] == drawn[(int(b), figure["precinct"],
                                                                                      figure["day"])]
                check(alike == (series_of[a] == series_of[b]),
                      "%s %s: commands %s and %s alike %r" % (figure["precinct"], figure["day"], a, b, alike))
        merged += len(figure["commands"]) - len(figure["series"])
    check(merged > 0, "no DISPs that showed a precinct-day alike in the example")


def check_plans(dom, plans_csv, disps, baseline):
    """One row per DISP, the baseline marked, each figure's difference its value less the baseline's,
    and the CSV file the same table."""
    check([row["command"] for row in dom.plans] == disps, "plan rows %r, DISPs %r" %
          ([row["command"] for row in dom.plans], disps))
    check([row["command"] for row in dom.plans if row["baseline"]] == [baseline] and
          dom.plans_baseline == str(baseline), "the baseline is %r" % dom.plans_baseline)
    base = next((row for row in dom.plans if row["command"] == baseline), {"cells": {}})
    differences = 0
    for row in dom.plans:
        check(len(row["cells"]) >= 6, "command %d: the cells %r" % (row["command"], row["cells"]))
        for measure, (value, difference) in row["cells"].items():
            base_value = base["cells"][measure][0]
            if value == "" or base_value == "":
                check(difference == "", "command %d %s: a difference %r without both figures"
                      % (row["command"], measure, difference))
                continue
            expected = float(value) - float(base_value)
            check(abs(float(difference) - expected) <= 1e-4 * max(1.0, abs(float(value))),
                  "command %d %s: %s less the baseline's %s is %r" % (row["command"], measure, value, base_value,
                                                                      difference))
            differences += float(difference) != 0
    check(differences > 10, "only %d differences from the baseline are not 0" % differences)
    with open(plans_csv, newline="") as plans_file:
        rows = list(csv.DictReader(plans_file))
    check([int(r["command"]) for r in rows] == disps,
          "the plans CSV has the commands %r" % [r["command"] for r in rows])
    for r, row in zip(rows, dom.plans):
        check(r["baseline_command"] == str(baseline), "the CSV's baseline is %r" % r["baseline_command"])
        for measure, (value, difference) in row["cells"].items():
            check((r[measure], r[measure + "_difference"]) == (value, difference),
                  "command %s %s: the CSV has %r, the page %r" % (r["command"], measure,
                                                                  (r[measure], r[measure + "_difference"]),
                                                                  (value, difference)))


def service_levels(path):
    """By command, precinct and day: the hours' calls and shares within target of priority 1 and of
    all calls (empty where not evaluated), and the targets."""
    levels = {}
    with open(path, newline="") as hours_file:
        for row in csv.DictReader(hours_file):
            key = (int(row["command"]), row["precinct"], row["day"])
            levels.setdefault(key, []).append((row["calls"], row["within_target_p1"], row["within_target_all"],
                                               " ".join((row["target_p1"], row["target_p2"], row["target_p3"]))))
    return levels


def priority_1_fractions(source):
    """The priority-1 fractions of the example's tour rows."""
    with open(os.path.join(source, "example", "area.db")) as database:
        return {m.group(1) for m in re.finditer(r"(?m)^ +\d+\.\d +\d+\.\d +\d+\.\d +(\.\d+) ", database.read())}


def check_service_levels(dom, hours_csv, source):
    """Every precinct-day's chart draws the per cent of priority-1 and of all calls within target,
    the legend naming the target; a DISP's are the hourly CSV file's. The table of the plans gives
    their calls-weighted means over the hours the DISP showed: every tour of the example has the same
    share of priority-1 calls, so the hour's calls weigh priority 1's share too."""
    levels = service_levels(hours_csv)
    check(len(priority_1_fractions(source)) == 1, "priority-1 fractions %r" % priority_1_fractions(source))
    compared = 0
    for chart in dom.levels:
        name = "command %r %s %s" % (chart["command"], chart["precinct"], chart["day"])
        check({"within-p1", "within-all"} <= chart["paths"], "%s: the shares within target are not drawn" % name)
        check("priority 1 within 10 min (per cent)" in chart["texts"] and
              "all calls within 10 min (per cent)" in chart["texts"], "%s: the legend %r" % (name, chart["texts"]))
        hours = levels.get((chart["command"], chart["precinct"], chart["day"]))
        if hours is None:
            continue
        compared += 1
        for column, attribute in ((1, "p1"), (2, "all")):
            drawn = " ".join(hour[column] or "-" for hour in hours)
            check(chart[attribute] == drawn, "%s: %s within target %r, the CSV %r" % (name, attribute,
                                                                                    chart[attribute], drawn))
        check({hour[3] for hour in hours} == {chart["targets"]}, "%s: targets %r" % (name, chart["targets"]))
    check(compared > 20, "only %d charts of DISPs" % compared)
    for row in dom.plans:
        hours = [hour for key, day in levels.items() if key[0] == row["command"] for hour in day if hour[2] != ""]
        calls = sum(float(hour[0]) for hour in hours)
        for column, measure in ((1, "within_target_p1"), (2, "within_target_all")):
            expected = sum(float(hour[0]) * float(hour[column]) for hour in hours) / calls
            value = row["cells"].get(measure, ("",))[0]
            check(value != "" and abs(float(value) - expected) <= 1e-3,
                  "command %d %s: %r, the hours' mean %r" % (row["command"], measure, value, expected))


def printed_curves(report):
    """Each BEST ... CURVE of a report: its BEST line's car hours, objective and ALOC's objective, and
    its steps as printed (car hours, objective, gap)."""
    curves = []
    lines = report.split("\n")
    for i, line in enumerate(lines):
        best = re.match(r"^ \*\*\* BEST +(\d+) Car Hours, objective +([\d.]+), ALOC +([\d.]+|car limit), gap", line)
        if best:
            curves.append({"hours": best.group(1), "objective": best.group(2), "aloc": best.group(3), "steps": []})
        elif curves and "Saved a Car Hour" in line:
            for step in lines[i + 1:]:
                words = step.split()
                if len(words) < 3 or not words[0].isdigit():
                    break
                curves[-1]["steps"].append((words[0], words[1], words[-1]))
    return [curve for curve in curves if curve["steps"]]


def two_decimals(figure):
    """A figure of the page with the two decimals the report prints, as ".50" below 1."""
    text = "%.2f" % float(figure)
    return text[1:] if text.startswith("0.") else text


def check_curves(dom, report, what):
    """Each chart of BEST's curve has the report's steps, the budget of its command marked, BEST's
    deployment and ALOC's point those of BEST's line, and series that differ in colour, dash and marker
    (on paper, black, in dash and marker)."""
    printed = printed_curves(report)
    check(len(dom.curves) == len(printed) > 0, "%s: %d curve charts, %d curves printed" % (what, len(dom.curves),
                                                                                         len(printed)))
    for curve, expected in zip(dom.curves, printed):
        attributes = curve["attributes"]
        steps = list(zip(attributes.get("data-car-hours").split(), attributes.get("data-objective").split(),
                         attributes.get("data-gap").split()))
        check([(hours, two_decimals(objective), two_decimals(gap)) for hours, objective, gap in steps] ==
              expected["steps"], "%s: the chart's steps %r, the report's %r" % (what, steps, expected["steps"]))
        series = {"aloc" if "aloc" in classes else "best" if "best" in classes else "curve": a
                  for classes, a in curve["series"]}
        best = series.get("best", {})
        check((best.get("data-car-hours"), two_decimals(best.get("data-objective", "0"))) ==
              (expected["hours"], expected["objective"]), "%s: BEST's point %r, line %r" % (what, best, expected))
        aloc = series.get("aloc")
        check((aloc is None) == (expected["aloc"] == "car limit") and
              (aloc is None or two_decimals(aloc.get("data-objective")) == expected["aloc"]),
              "%s: ALOC's point %r, the line's %r" % (what, aloc, expected["aloc"]))
        check(curve["budget"] is not None and "budget-line" in curve["paths"] and
              int(curve["budget"]["data-car-hours"]) >= int(expected["hours"]),
              "%s: the budget %r" % (what, curve["budget"]))
        styles = [a.get("data-style") for _, a in curve["series"]]
        check(None not in styles and len(set(styles)) == len(styles), "%s: series styles %r" % (what, styles))
        if what == "on paper":
            check(all(style.startswith("rgb(0, 0, 0)|") for style in styles), "%s: not black: %r" % (what, styles))


def clock_under(labels, x):
    """The clock hour at x along an axis whose labels (place, HH:00) come every four hours."""
    place, time_text = max((label for label in labels[:-1] if label[0] <= x + 0.05), key=lambda label: label[0])
    return (int(time_text[:2]) + round((x - place) / (656 / 24))) % 24


def check_clock_hours(dom, hours, first_hour):
    """Every axis runs from the first hour's clock time, every four hours; a saturated hour lies at
    the clock time the hourly CSV file gives it, and is saturated there."""
    expected = ["%02d:00" % ((first_hour + b) % 24 or (24 if b == 24 else 0)) for b in range(0, 25, 4)]
    check(dom.clocks and all([text for _, text in labels] == expected for labels in dom.clocks),
          "axes %r, expected %r" % ([[text for _, text in labels] for labels in dom.clocks][:2], expected))
    check(len(dom.marks) > 0, "no saturated hour after the import")
    for command, precinct, day, hour, box, chart in dom.marks:
        clock, mark = hours[(command, precinct, day, hour)]
        check(mark == "saturated" and clock_under(dom.clocks[chart], float(box.split(" ")[0])) == clock,
              "command %d %s %s hour %d: the mark lies at %r, the CSV says %s at %d:00" % (
                  command, precinct, day, hour, box, mark, clock))


def main():
    truv, source = sys.argv[1], sys.argv[2]
    chromium = find_chromium()
    if chromium is None:
        print("skipped: no Chromium (the chromium package) to open the page in")
        return SKIPPED
    with tempfile.TemporaryDirectory() as folder:
        page = run_example(truv, source, folder)
        url = "file://" + page

        def browser(*arguments, address=None):
            profile = tempfile.mkdtemp(dir=folder)
            flags = ["--headless", "--disable-gpu", "--disable-quic", "--no-first-run",
                     "--disable-background-networking", "--disable-component-update", "--disable-sync",
                     "--user-data-dir=" + profile]
            # Chromium's sandbox refuses to start as root.
            if os.geteuid() == 0:
                flags.append("--no-sandbox")
            return subprocess.run([chromium] + flags + list(arguments) + [address or url], stdout=subprocess.PIPE,
                                  stderr=subprocess.DEVNULL, timeout=90, check=True).stdout.decode("utf-8")

        with open(page, encoding="utf-8") as written:
            text = written.read()
        parsed = Page()
        parsed.feed(text)
        parsed.close()
        check(not parsed.open, "elements left open: %r" % parsed.open)
        check(text.rstrip().endswith("</html>"), "the page does not end with </html>")
        check("http://" not in text.replace('xmlns="http://www.w3.org/2000/svg"', "") and "https://" not in text,
              "the page names something on the network")

        dom = Page()
        dom.feed(browser("--dump-dom"))
        shown = shown_precinct_days(source)
        expected = sum(len(pairs) for pairs in shown.values())
        # The precinct-days that two or more DISPs show, each with its figure in the comparison.
        disps = {}
        for command, pairs in shown.items():
            if command in dom.charts and lines_of(source)[command - 1].startswith("DISP"):
                for pair in pairs:
                    disps[pair] = disps.get(pair, 0) + 1
        twice = {pair for pair, count in disps.items() if count >= 2}
        check(len(twice) > 5, "only %d precinct-days shown twice" % len(twice))
        check(dom.compared == twice, "compared %r, shown by two or more DISPs %r" % (sorted(dom.compared),
                                                                                      sorted(twice)))
        check(dom.body.get("data-charts") == str(expected + len(twice)),
              "the browser counts %r charts, %d precinct-days shown and %d compared"
              % (dom.body.get("data-charts"), expected, len(twice)))
        # Every link of the contents lands on an element: a section of each LIST and DISP, the plans and
        # the comparison.
        check(len(dom.links) == len(shown) + 2, "contents links %r" % dom.links)
        for link in dom.links:
            check(link is not None and link.startswith("#") and link[1:] in dom.ids, "the link %r lands nowhere" % link)
        check(len(dom.captions) == len(set(dom.captions)) == expected + len(twice),
              "%d captions, %d different" % (len(dom.captions), len(set(dom.captions))))
        # The hatched marks on exactly the hours whose delay prints 99:99, each over its hour's column
        # (the view box is 720 wide, the hours run from 52 to 708) as the browser laid it out.
        marked = {}
        for command, precinct, day, hour, box, _ in dom.marks:
            marked.setdefault((command, precinct, day), set()).add(hour)
            x, width = (float(v) for v in box.split(" "))
            check(abs(x - (52 + (hour - 1) * 656 / 24)) < 0.11 and abs(width - 656 / 24) < 0.11,
                  "command %r %s %s hour %d: the mark lies at %r" % (command, precinct, day, hour, box))
        for command, precinct, day, hours in dom.delays:
            check(marked.get((command, precinct, day), set()) == hours,
                  "command %r %s %s: marks on %r, 99:99 on %r" % (command, precinct, day,
                                                                 sorted(marked.get((command, precinct, day), [])),
                                                                 sorted(hours)))
        check(len(dom.marks) > 0, "no saturated hour is marked")
        check(set(dom.charts) == set(shown), "charts in commands %r, LIST and DISP %r" % (sorted(dom.charts),
                                                                                       sorted(shown)))
        for command, pairs in shown.items():
            charts = dom.charts.get(command, [])
            check(len(charts) == len(pairs) and set(charts) == pairs,
                  "command %d: charts of %r, shown %r" % (command, sorted(charts), sorted(pairs)))
        # The load, the cars on duty, the effective cars and the calls delayed, besides the frames.
        check(all(n is not None and int(n) >= 4 for n in dom.drawn), "charts without drawn paths: %r" % dom.drawn)
        check(all(dom.tables.get(command, 0) > 0 for command in shown), "tables by command: %r" % dom.tables)
        check(dom.tables.get("compare", 0) > len(twice), "the comparison's tables: %r" % dom.tables.get("compare"))

        disps = [n for n in sorted(shown) if lines_of(source)[n - 1].startswith("DISP")]
        check_plans(dom, os.path.join(folder, "plans.csv"), disps, BASELINE)
        check_service_levels(dom, os.path.join(folder, "hours.csv"), source)
        check_series(dom, "on the screen")
        drawn, _ = hourly_figures(os.path.join(folder, "hours.csv"))
        check_alike_drawn_once(dom, drawn)
        printed = os.path.join(folder, "printed.html")
        with open(printed, "w", encoding="utf-8") as out:
            out.write(as_print(text))
        paper = Page()
        paper.feed(browser("--dump-dom", address="file://" + printed))
        check_series(paper, "on paper", on_paper=True)

        # The summary page: the contents, the plans and the comparison, no section of a command.
        summary = Page()
        summary.feed(browser("--dump-dom", address="file://" + os.path.join(folder, "summary.html")))
        check(summary.commands == [] and summary.compared == dom.compared and
              [row["command"] for row in summary.plans] == disps, "the summary page holds sections %r, plans %r"
              % (summary.commands, [row["command"] for row in summary.plans]))
        check(summary.links == ["#plans", "#compare"] and all(link[1:] in summary.ids for link in summary.links),
              "the summary page's links %r" % summary.links)

        # Thirty plans of one precinct-day, each with more calls: thirty series in one figure.
        many = tempfile.mkdtemp(dir=folder)
        run_session(truv, many, os.path.join(source, "example", "area.db"),
                    ["READ"] + ["DISP A 1 PRECINCT AIRPORT DAY MON", "SET P 3 *1.01 PRECINCT AIRPORT DAY MON"] * 30,
                    ["--html-summary", "summary.html"])
        with open(os.path.join(many, "summary.html"), encoding="utf-8") as written:
            many_text = written.read()
        with open(os.path.join(many, "printed.html"), "w", encoding="utf-8") as out:
            out.write(as_print(many_text))
        for what, name, on_paper in (("thirty plans", "summary.html", False),
                                     ("thirty plans on paper", "printed.html", True)):
            plans = Page()
            plans.feed(browser("--dump-dom", address="file://" + os.path.join(many, name)))
            check(len(plans.figures) == 1 and len(plans.figures[0]["series"]) == 30,
                  "%s: %r series" % (what, [len(f["series"]) for f in plans.figures]))
            check_series(plans, what, on_paper)

        # A DATABASE imported with --first-hour 7: its hour 1 begins at 07:00.
        clock = tempfile.mkdtemp(dir=folder)
        shutil.copy(os.path.join(source, "example", "area.db"), clock)
        with open(os.path.join(clock, "calls.csv"), "w") as calls:
            subprocess.run([sys.executable, os.path.join(source, "example", "make_calls.py")], cwd=clock,
                           stdout=calls, check=True, timeout=120)
        subprocess.run([truv, "import", "--calls", "calls.csv", "--template", "area.db", "--output", "seven.db",
                        "--first-hour", "7"], cwd=clock, stdout=subprocess.DEVNULL, check=True, timeout=120)
        # RIVERSIDE has hours whose calls are more than its cars serve on both days.
        run_session(truv, clock, "seven.db", ["READ", "DISP T 3 DAY (MON SUN) PRECINCT (RIVERSID HILLSIDE)",
                                              "ALOC * F 3", "DISP T 3 DAY (MON SUN) PRECINCT (RIVERSID HILLSIDE)"],
                    ["--html", "page.html", "--hourly-csv", "hours.csv"])
        seven = Page()
        seven.feed(browser("--dump-dom", address="file://" + os.path.join(clock, "page.html")))
        _, clock_hours = hourly_figures(os.path.join(clock, "hours.csv"))
        check_clock_hours(seven, clock_hours, 7)
        check(len(seven.figures) == 4, "the comparison after the import has %d figures" % len(seven.figures))

        # BEST's curves on example/shifts.db: MILLS on Friday, whose first steps are saturated, and the
        # whole Friday in 50 steps.
        best = tempfile.mkdtemp(dir=folder)
        run_session(truv, best, os.path.join(source, "example", "shifts.db"),
                    ["READ", "BEST 204 DAY FRI PRECINCT MILLS F 3 CURVE", "BEST * DAY FRI F 1 CURVE"],
                    ["--html", "page.html"])
        with open(os.path.join(best, "report.txt")) as best_report:
            best_text = best_report.read()
        with open(os.path.join(best, "page.html"), encoding="utf-8") as written:
            best_page = written.read()
        with open(os.path.join(best, "printed.html"), "w", encoding="utf-8") as out:
            out.write(as_print(best_page))
        for what, name in (("on the screen", "page.html"), ("on paper", "printed.html")):
            curves = Page()
            curves.feed(browser("--dump-dom", address="file://" + os.path.join(best, name)))
            check_curves(curves, best_text, what)
            check(curves.body.get("data-charts") == "2", "the curves' page counts %r charts"
                  % curves.body.get("data-charts"))

        shot = os.path.join(folder, "page.png")
        browser("--hide-scrollbars", "--window-size=800,900", "--screenshot=" + shot)
        width, height, bpp, rows = png_pixels(shot)
        colours, inked = set(), 0
        for row in rows[::3]:
            for x in range(0, width * bpp, 3 * bpp):
                pixel = bytes(row[x:x + 3])
                colours.add(pixel)
                inked += pixel != b"\xff\xff\xff"
        samples = len(rows[::3]) * len(range(0, width * bpp, 3 * bpp))
        check(len(colours) > 20, "the screenshot has %d colours" % len(colours))
        check(inked > samples // 50, "the screenshot is nearly blank: %d of %d samples inked" % (inked, samples))

        # The comparison alone, with the page's style: its first screen is not blank.
        start, end = text.index('<section class="compare" id="compare">'), text.index("</main>")
        compare = os.path.join(folder, "compare.html")
        with open(compare, "w", encoding="utf-8") as out:
            out.write(text[:text.index("<body>") + len("<body>")] + text[start:end] + "</body></html>")
        shot = os.path.join(folder, "compare.png")
        browser("--hide-scrollbars", "--window-size=800,900", "--screenshot=" + shot, address="file://" + compare)
        width, height, bpp, rows = png_pixels(shot)
        compare_colours, compare_inked = set(), 0
        for row in rows[::3]:
            for x in range(0, width * bpp, 3 * bpp):
                pixel = bytes(row[x:x + 3])
                compare_colours.add(pixel)
                compare_inked += pixel != b"\xff\xff\xff"
        check(len(compare_colours) > 10, "the comparison's screenshot has %d colours" % len(compare_colours))
        check(compare_inked > samples // 50, "the comparison's screenshot is nearly blank: %d of %d samples inked"
              % (compare_inked, samples))

    for failure in failures[:40]:
        print("FAILED:", failure)
    print("%d charts in %d commands, %d tables; screenshot %dx%d with %d colours"
          % (len(dom.drawn), len(dom.charts), sum(dom.tables.values()), width, height, len(colours)))
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
