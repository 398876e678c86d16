#!/usr/bin/env python3
"""The CSV export of the example session, read as a spreadsheet would read it,
with Python's csv module: one row per value, a unit on every row, no number
above a million, the saturated marks exactly where the report shows 99:99 or
99:99:99, every TOTAL row the sum of its group's cars and car hours, row_kind
telling tour rows from AVERAGE and TOTAL rows so that the tour rows' car hours
add up to the outermost TOTAL, and the run name and command text of each DISP.
The hourly export of the same session has every hour of every precinct-day each
DISP shows, with the figures of the page's charts; on flat.db, whose calls need
one car each, every hour is the M/M/c queue of Erlang's C formula.

Usage: csv_example_test.py TRUV SOURCE_DIR (ctest gives both)."""

import csv
import math
import os
import re
import subprocess
import sys
import tempfile

HEADER = ["command", "table", "day", "tour", "precinct", "row", "measure", "unit", "value", "mark", "run_name",
          "command_text", "row_kind"]
HOURLY = ["command", "run_name", "day", "precinct", "hour", "clock_hour", "tour", "calls", "service_minutes", "load",
          "cars", "effective_cars", "percent_delayed", "queue_delay", "travel_minutes", "mark", "within_target_p1",
          "within_target_p2", "within_target_p3", "within_target_all", "response_p90_p1", "response_p90_p2",
          "response_p90_p3", "response_p90_all", "target_p1", "target_p2", "target_p3"]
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
    "6": ["no_cars", "calls", "within_target_p1", "within_target_p2", "within_target_p3", "within_target_all",
          "response_p90_p1", "response_p90_p2", "response_p90_p3", "response_p90_all"],
}
FIGURE = re.compile(r"^[-0-9.:*]+$")

failures = []


def check(condition, message):
    if not condition:
        failures.append(message)


def read_csv(path):
    with open(path, newline="") as rows_file:
        return list(csv.reader(rows_file))


def run_example(truv, source, folder):
    example = os.path.join(source, "example")
    with open(os.path.join(example, "answers.txt"), "rb") as answers:
        subprocess.run([truv, "--output", "report.txt", "--input", os.path.join(example, "commands.txt"),
                        "--database", os.path.join(example, "area.db"), "--csv", "rows.csv",
                        "--hourly-csv", "hours.csv", "--html", "page.html"],
                       cwd=folder, stdin=answers, stdout=subprocess.DEVNULL, check=True, timeout=120)
    with open(os.path.join(folder, "report.txt")) as report_file:
        report = report_file.read()
    with open(os.path.join(folder, "page.html"), encoding="utf-8") as page_file:
        page = page_file.read()
    return read_csv(os.path.join(folder, "rows.csv")), read_csv(os.path.join(folder, "hours.csv")), report, page


def erlang_c(c, a):
    """Erlang's C formula: the chance that a call finds all c servers busy at load a."""
    term, total = 1.0, 1.0
    for k in range(1, c):
        term *= a / k
        total += term
    last = term * a / c * c / (c - a)
    return last / (total + last)


def check_one_car_fixture(truv, source, folder):
    """flat.db: F1 has 1.36 calls an hour, F2 0.8, each of 90 minutes and one car; DAY (hours 1-12)
    has 4 cars in F1 and 2 in F2, NIGHT (13-24) 3 in both; no unavailability."""
    commands = os.path.join(folder, "flat-commands.txt")
    with open(commands, "w") as out:
        out.write("READ\nDISP T 4\nEND\n")
    subprocess.run([truv, "--output", "flat-report.txt", "--input", commands, "--database",
                    os.path.join(source, "reports", "testdata", "flat.db"), "--hourly-csv", "flat-hours.csv"],
                   cwd=folder, stdout=subprocess.DEVNULL, check=True, timeout=60)
    rows = read_csv(os.path.join(folder, "flat-hours.csv"))
    check(rows[0] == HOURLY, "flat.db hourly header %r" % rows[0])
    cars = {("F1", "DAY"): 4, ("F1", "NIGHT"): 3, ("F2", "DAY"): 2, ("F2", "NIGHT"): 3}
    calls = {"F1": 1.36, "F2": 0.8}
    hours = set()
    for row in rows[1:]:
        r = dict(zip(HOURLY, row))
        tour = "DAY" if int(r["hour"]) <= 12 else "NIGHT"
        c, rate = cars[(r["precinct"], tour)], calls[r["precinct"]]
        load = rate * 1.5
        hours.add((r["precinct"], int(r["hour"])))
        check(r["tour"] == tour, "flat.db %r: tour" % row)
        for name, expected in (("calls", rate), ("load", load), ("cars", c), ("effective_cars", c),
                               ("percent_delayed", 100 * erlang_c(c, load)),
                               ("queue_delay", 60 * erlang_c(c, load) / (c / 1.5 - rate))):
            check(math.isclose(float(r[name]), expected, rel_tol=1e-4, abs_tol=1e-4),
                  "flat.db %s hour %s: %s %s, Erlang's C gives %r" % (r["precinct"], r["hour"], name, r[name],
                                                                        expected))
    check(hours == {(p, h) for p in ("F1", "F2") for h in range(1, 25)}, "flat.db hours %r" % sorted(hours))


def chart_figures(page):
    """By (command, precinct, day): the data attributes of each chart of the page (not the comparison's)."""
    charts = {}
    section = None
    for m in re.finditer(r'<section class="command" id="command-(\d+)">|<svg class="chart"([^>]*)>', page):
        if m.group(1):
            section = int(m.group(1))
            continue
        attributes = dict(re.findall(r'(data-[a-z-]+)="([^"]*)"', m.group(2)))
        charts[(section, attributes["data-precinct"], attributes["data-day"])] = attributes
    return charts


def check_hours(hourly, page, commands):
    """Every hour of every precinct-day each DISP charts, with the chart's figures."""
    check(hourly[0] == HOURLY, "hourly header %r" % hourly[0])
    charts = chart_figures(page)
    disp_charts = {key: value for key, value in charts.items() if commands[key[0]].startswith("DISP")}
    days = {}
    for n, row in enumerate(hourly[1:], start=2):
        if len(row) != len(HOURLY):
            check(False, "hourly line %d has %d fields" % (n, len(row)))
            continue
        r = dict(zip(HOURLY, row))
        key = (int(r["command"]), r["precinct"], r["day"])
        days.setdefault(key, []).append(r)
    check(set(days) == set(disp_charts), "hourly precinct-days %r, charted %r" % (sorted(days), sorted(disp_charts)))
    for key, rows in days.items():
        check([int(r["hour"]) for r in rows] == list(range(1, 25)), "%r: hours %r" % (key, [r["hour"] for r in rows]))
        # The example's day begins at midnight: hour h begins at h-1:00.
        check([int(r["clock_hour"]) for r in rows] == list(range(0, 24)),
              "%r: clock hours %r" % (key, [r["clock_hour"] for r in rows]))
        chart = disp_charts.get(key)
        if chart is None or len(rows) != 24:
            continue
        for column, attribute in (("load", "data-load"), ("cars", "data-cars"),
                                  ("percent_delayed", "data-percent-delayed")):
            charted = chart[attribute].split(" ")
            for r, shown in zip(rows, charted):
                same = (r[column] == "" and shown == "-") or (shown != "-" and r[column] != "" and
                                                             float(r[column]) == float(shown))
                check(same, "%r hour %s: %s %r, the chart %r" % (key, r["hour"], column, r[column], shown))
        delays = chart["data-queue-delay"].split(" ")
        for r, shown in zip(rows, delays):
            check((r["mark"] == "saturated") == (shown == "99:99"),
                  "%r hour %s: mark %r, the chart's delay %r" % (key, r["hour"], r["mark"], shown))
            check(r["mark"] != "saturated" or r["queue_delay"] == "", "%r hour %s: a saturated delay" % (key, r["hour"]))
    check(sum(r["mark"] == "saturated" for rows in days.values() for r in rows) > 0, "no saturated hour")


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
    with open(os.path.join(source, "example", "commands.txt")) as command_file:
        commands = {n: line.strip() for n, line in enumerate(command_file.read().split("\n"), start=1)}
    with tempfile.TemporaryDirectory() as folder:
        rows, hourly, report, page = run_example(truv, source, folder)
        check_one_car_fixture(truv, source, folder)
    check_hours(hourly, page, commands)

    check(rows[0] == HEADER, "header %r" % rows[0])
    body = rows[1:]
    check(len(body) > 1000, "only %d rows" % len(body))

    keys = set()
    values = {}  # (command, table, day, tour, precinct, row) -> {measure: value}
    kinds = {}
    order = []
    saturated = set()
    for n, row in enumerate(body, start=2):
        if len(row) != len(HEADER):
            check(False, "line %d has %d fields" % (n, len(row)))
            continue
        record = dict(zip(HEADER, row))
        check(record["unit"] in UNITS, "line %d: unit %r" % (n, record["unit"]))
        check(record["measure"] in MEASURES.get(record["table"], []), "line %d: measure %r" % (n, record["measure"]))
        kind = {"TOTAL": "total", "AVERAGE": "average"}.get(record["row"], "tour")
        check(record["row_kind"] == kind, "line %d: row_kind %r of row %r" % (n, record["row_kind"], record["row"]))
        typed = commands[int(record["command"])]
        check(record["command_text"] == typed, "line %d: command_text %r, typed %r" % (n, record["command_text"], typed))
        headr = [commands[c] for c in range(1, int(record["command"])) if commands[c].startswith("HEADR")]
        check(headr and record["run_name"] == headr[-1][len("HEADR"):].strip(),
              "line %d: run_name %r" % (n, record["run_name"]))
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
        kinds[group] = record["row_kind"]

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

    # The tour rows alone add up: their car hours are the outermost TOTAL's (the
    # one with the fewest groups) of every table printed in detail mode. Summing
    # the column over all rows counts AVERAGE and TOTAL rows too.
    added_up = 0
    for command, table in sorted({g[:2] for g in order}):
        groups = [g for g in order if g[:2] == (command, table)]
        tours = [g for g in groups if kinds[g] == "tour"]
        totals_of_table = [g for g in groups if kinds[g] == "total"]
        if not tours or not totals_of_table:
            continue
        outermost = min(totals_of_table, key=lambda g: sum(label != "" for label in g[2:5]))
        tour_sum = sum(values[g]["car_hours"] for g in tours)
        check(math.isclose(tour_sum, values[outermost]["car_hours"], rel_tol=1e-5),
              "command %s table %s: tour rows' car hours %r, TOTAL %r" % (command, table, tour_sum,
                                                                          values[outermost]["car_hours"]))
        all_rows = sum(values[g].get("car_hours", 0) for g in groups)
        check(all_rows > tour_sum, "command %s table %s: all rows sum to %r" % (command, table, all_rows))
        added_up += 1
    check(added_up >= 3, "only %d tables with tour rows added up" % added_up)

    for failure in failures[:40]:
        print("FAILED:", failure)
    check(summed > 20, "only %d TOTAL rows summed from their groups" % summed)
    print("%d rows, %d TOTAL rows (%d summed from their groups), %d saturated values checked"
          % (len(body), len(totals), summed, len(saturated)))
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
