#!/usr/bin/env python3
"""The CSV export of the example session, read as a spreadsheet would read it,
with Python's csv module: one row per value, a unit on every row, no number
above a million, the saturated marks exactly where the report shows 99:99 or
99:99:99, and every TOTAL row the sum of its group's cars and car hours.

Usage: csv_example_test.py TRUV SOURCE_DIR (ctest gives both)."""

import csv
import math
import os
import re
import subprocess
import sys
import tempfile

HEADER = ["command", "table", "day", "tour", "precinct", "row", "measure", "unit", "value", "mark"]
UNITS = {"cars", "car hours", "calls", "per cent", "minutes", "hours"}
# The measures of each table, in the order the report prints its columns.
MEASURES = {
    "1": ["no_cars", "car_hours", "call_rate", "serv_time", "percent_busy_cfs", "percent_busy_noncfs",
          "percent_busy_total", "avg_cars_avail"],
    "2": ["no_cars", "car_hours", "officer_hours", "uncomm_hrs_per_car", "percent_time_uncomm"],
    "3": ["no_cars", "car_hours", "prty2_delay_queue", "prty2_delay_trvl", "prty3_delay_queue",
          "prty3_delay_trvl", "average_delay_queue", "average_delay_trvl"],
    "4": ["no_cars", "car_hours", "percent_delayed_prty1", "percent_delayed_prty2", "percent_delayed_prty3",
          "percent_delayed_total", "patrol_interval"],
    "5": ["no_cars", "car_hours", "avg_cars_per_cfs_prty1", "avg_cars_per_cfs_prty2", "avg_cars_per_cfs_prty3",
          "avg_cars_per_cfs_total", "prty1_delay_queue", "prty1_delay_trvl"],
}
FIGURE = re.compile(r"^[-0-9.:*]+$")

failures = []


def check(condition, message):
    if not condition:
        failures.append(message)


def run_example(truv, source, folder):
    example = os.path.join(source, "example")
    with open(os.path.join(example, "answers.txt"), "rb") as answers:
        subprocess.run([truv, "--output", "report.txt", "--input", os.path.join(example, "commands.txt"),
                        "--database", os.path.join(example, "area.db"), "--csv", "rows.csv"],
                       cwd=folder, stdin=answers, stdout=subprocess.DEVNULL, check=True, timeout=120)
    with open(os.path.join(folder, "rows.csv"), newline="") as rows_file:
        rows = list(csv.reader(rows_file))
    with open(os.path.join(folder, "report.txt")) as report_file:
        report = report_file.read()
    return rows, report


def saturated_in_report(report):
    """The fields the report shows as 99:99 or 99:99:99, by command, table, the
    row's groups (day, tour, precinct), its name and the column's measure."""
    found = set()
    command, word, table = 0, "", ""
    order, day, tour, precinct, group = "", "", "", "", ("", "", "")
    lines = report.split("\n")
    for i, line in enumerate(lines):
        if line == " Command:":
            command += 1
            word = lines[i + 1].split()[0] if lines[i + 1].split() else ""
            continue
        if word != "DISP":
            continue
        m = re.match(r"^ TABLE (\d)\.", line)
        if m:
            table = m.group(1)
            continue
        m = re.match(r"^ DAY (\S+)\s*;\s*\S+\s+(\S+)\s*$", line)
        if m:
            order, day, tour = "day", m.group(1), m.group(2)
            group = (day, tour, "")
            continue
        m = re.match(r"^ DAY: (\S+)\s*$", line)
        if m:
            group = (m.group(1), "", "")
            continue
        m = re.match(r"^ \S+\s*: (\S+)\s*; DAY: (\S+)\s*$", line)
        if m:
            order, precinct, day = "precinct", m.group(1), m.group(2)
            group = (day, "", precinct)
            continue
        m = re.match(r"^ \S+\s*: (\S+)\s*$", line)
        if m:
            group = ("", "", m.group(1))
            continue
        if line == " GRAND":
            group = ("", "", "")
            continue
        if table == "" or len(line) <= 10:
            continue
        name = line[2:10].strip()
        figures = line[10:].split()
        if not name or not figures or not all(FIGURE.match(f) for f in figures):
            continue
        if name == "AVERAGE":
            labels = group
        elif order == "day":
            labels = (day, tour, name)
        else:
            labels = (day, name, precinct)
        for m, figure in enumerate(figures):
            if figure in ("99:99", "99:99:99"):
                found.add((str(command), table) + labels + (name, MEASURES[table][m]))
    return found


def extends(inner, outer):
    """Whether the groups of `inner` lie within those of `outer`."""
    return all(o == "" or o == i for i, o in zip(inner, outer))


def main():
    truv, source = sys.argv[1], sys.argv[2]
    with tempfile.TemporaryDirectory() as folder:
        rows, report = run_example(truv, source, folder)

    check(rows[0] == HEADER, "header %r" % rows[0])
    body = rows[1:]
    check(len(body) > 1000, "only %d rows" % len(body))

    keys = set()
    values = {}  # (command, table, day, tour, precinct, row) -> {measure: value}
    order = []
    saturated = set()
    for n, row in enumerate(body, start=2):
        if len(row) != len(HEADER):
            check(False, "line %d has %d fields" % (n, len(row)))
            continue
        record = dict(zip(HEADER, row))
        check(record["unit"] in UNITS, "line %d: unit %r" % (n, record["unit"]))
        check(record["measure"] in MEASURES.get(record["table"], []), "line %d: measure %r" % (n, record["measure"]))
        key = tuple(row[:7])
        check(key not in keys, "line %d repeats %r" % (n, key))
        keys.add(key)
        if record["mark"] == "saturated":
            check(record["value"] == "", "line %d: a saturated value %r" % (n, record["value"]))
            saturated.add(tuple(row[:7]))
            continue
        check(record["mark"] == "", "line %d: mark %r" % (n, record["mark"]))
        try:
            value = float(record["value"])
        except ValueError:
            check(False, "line %d: value %r" % (n, record["value"]))
            continue
        check(math.isfinite(value) and abs(value) <= 1e6, "line %d: value %r" % (n, record["value"]))
        group = tuple(row[:6])
        if group not in values:
            values[group] = {}
            order.append(group)
        values[group][record["measure"]] = value

    shown = saturated_in_report(report)
    check(len(shown) > 0, "the example's report shows no 99:99")
    check(saturated == shown, "saturated marks %r, the report's 99:99 %r" % (sorted(saturated), sorted(shown)))

    # TOTAL rows: in detail mode the sum of the group's rows; in averages mode
    # the sum of the TOTAL rows of the groups just inside it. The innermost
    # groups of averages mode print no rows: there the TOTAL is a whole number
    # (two or more) of its AVERAGE row's cars, and of its car hours the same number.
    totals = [g for g in order if g[5] == "TOTAL"]
    check(len(totals) > 20, "only %d TOTAL rows" % len(totals))
    summed = 0
    for total in totals:
        command, table, labels = total[0], total[1], total[2:5]
        same_table = [g for g in order if g[0] == command and g[1] == table]
        rows_of_table = [g for g in same_table if g[5] not in ("AVERAGE", "TOTAL")]
        if rows_of_table:
            members = [g for g in rows_of_table if extends(g[2:5], labels)]
        else:
            inside = [g for g in same_table if g[5] == "TOTAL" and g != total and extends(g[2:5], labels)
                      and g[2:5] != labels]
            members = [g for g in inside
                       if not any(h != g and extends(g[2:5], h[2:5]) and h[2:5] != g[2:5] for h in inside)]
        if not members:
            average = values[total[:5] + ("AVERAGE",)]
            count = values[total]["no_cars"] / average["no_cars"]
            check(count > 1.5 and math.isclose(count, round(count), abs_tol=1e-4),
                  "TOTAL %r is %r times its AVERAGE's cars" % (total, count))
            check(math.isclose(values[total]["car_hours"], round(count) * average["car_hours"], rel_tol=1e-5),
                  "TOTAL %r car hours %r, %d times its AVERAGE's" % (total, values[total]["car_hours"], round(count)))
            continue
        summed += 1
        check(len(members) >= 2, "TOTAL %r has %d members" % (total, len(members)))
        for measure in ("no_cars", "car_hours"):
            expected = sum(values[g][measure] for g in members)
            check(math.isclose(values[total][measure], expected, rel_tol=1e-5, abs_tol=1e-3),
                  "TOTAL %r %s %r, its group's sum %r" % (total, measure, values[total][measure], expected))

    for failure in failures[:40]:
        print("FAILED:", failure)
    check(summed > 20, "only %d TOTAL rows summed from their groups" % summed)
    print("%d rows, %d TOTAL rows (%d summed from their groups), %d saturated values checked"
          % (len(body), len(totals), summed, len(saturated)))
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
