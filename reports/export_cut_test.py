#!/usr/bin/env python3
"""Every file beside the report is whole or absent, however the run ends.

A session on the example writes the page, the summary page and the three CSV
files. It is killed with SIGINT, SIGTERM, SIGHUP and SIGKILL at several points
(while the DATABASE is opened, after a few commands, while END completes the
files), and run with its files on a small file system that fills: a tmpfs of a
few MB where the test may
mount one (as root), else under a file-size limit, which makes writes fail with
EFBIG as a full disk makes them fail with ENOSPC. After each run every file
that has its name is whole (the page ends in </html> and parses, every CSV row
has all its fields), no temporary file is left, and the report says why the run
was cut or which file was not made. The CSV text fields that begin as formulas
are read back with Python's csv module: each has a ' before it, unless
--csv-text-as-is keeps it as it is.

Usage: export_cut_test.py TRUV SOURCE_DIR (ctest gives both)."""

import csv
import html.parser
import os
import resource
import shutil
import signal
import subprocess
import sys
import tempfile
import time

CSV_HEADER = "command,table,day,tour,precinct,row,measure,unit,value,mark,run_name,command_text,row_kind"
EXPORTS = {"page.html", "rows.csv", "hours.csv", "summary.html", "plans.csv"}
# Elements that have no end tag.
VOID = {"meta", "br", "img", "input", "link", "hr", "col", "area", "base", "wbr"}

failures = []


def check(condition, message):
    if not condition:
        failures.append(message)


class Balance(html.parser.HTMLParser):
    """Every element that opens closes, in order; svg's self-closing ones too."""

    def __init__(self):
        super().__init__(convert_charrefs=True)
        self.open = []
        self.faults = []

    def handle_starttag(self, tag, attrs):
        if tag not in VOID:
            self.open.append(tag)

    def handle_endtag(self, tag):
        if not self.open or self.open[-1] != tag:
            self.faults.append("</%s> closes %s" % (tag, self.open[-1] if self.open else "nothing"))
        else:
            self.open.pop()


def page_is_whole(path):
    with open(path, encoding="utf-8") as page_file:
        text = page_file.read()
    if not text.endswith("</html>\n"):
        return "does not end in </html>"
    parser = Balance()
    parser.feed(text)
    parser.close()
    if parser.faults or parser.open:
        return "does not parse: %s, left open %s" % (parser.faults[:3], parser.open[:3])
    return None


def csv_is_whole(path):
    with open(path, newline="") as rows_file:
        text = rows_file.read()
    if not text.endswith("\n"):
        return "its last row is cut"
    rows = list(csv.reader(text.splitlines()))
    if not rows:
        return "has no header"
    width = len(rows[0])
    for number, row in enumerate(rows, 1):
        if len(row) != width:
            return "row %d has %d fields of %d" % (number, len(row), width)
    return None


def check_files(folder, what):
    """Whatever has a name is whole; nothing else (no temporary file) is there."""
    names = set(os.listdir(folder))
    check(names <= EXPORTS, "%s: files left: %s" % (what, sorted(names - EXPORTS)))
    for name in names & EXPORTS:
        path = os.path.join(folder, name)
        fault = page_is_whole(path) if name.endswith(".html") else csv_is_whole(path)
        check(fault is None, "%s: %s %s" % (what, name, fault))
    return names & EXPORTS


def session_files(source, folder):
    commands = os.path.join(folder, "commands.txt")
    with open(commands, "w") as command_file:
        command_file.write("READ\n" + "DISP T (1 2 3 4 5)\nALOC * F 3\n" * 6 + "END\n")
    return os.path.join(source, "example", "area.db"), commands


def arguments(truv, database, commands, report, exports):
    return [truv, "--output", report, "--input", commands, "--database", database,
            "--html", os.path.join(exports, "page.html"), "--csv", os.path.join(exports, "rows.csv"),
            "--hourly-csv", os.path.join(exports, "hours.csv"), "--html-summary", os.path.join(exports, "summary.html"),
            "--plans-csv", os.path.join(exports, "plans.csv")]


def commands_done(report):
    try:
        with open(report) as report_file:
            return report_file.read().count(" Command:\n")
    except FileNotFoundError:
        return -1


def kill_at(truv, source, work, signal_number, point):
    """Runs the session and sends the signal when the report shows `point`
    commands begun (0: as soon as the program runs, 'END': once END is in it)."""
    exports = tempfile.mkdtemp(dir=work)
    database, commands = session_files(source, work)
    report = os.path.join(work, "report-%d-%s.txt" % (signal_number, point))
    process = subprocess.Popen(arguments(truv, database, commands, report, exports),
                               stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    deadline = time.monotonic() + 60
    while process.poll() is None and time.monotonic() < deadline:
        if point == 0:
            break
        if point == "END":
            try:
                with open(report) as report_file:
                    if "Maximum size" in report_file.read():
                        break
            except FileNotFoundError:
                pass
        elif commands_done(report) >= point:
            break
        time.sleep(0.0005)
    killed = process.poll() is None
    process.send_signal(signal_number)
    status = process.wait(timeout=60)
    what = "%s at %s" % (signal.Signals(signal_number).name, point)
    made = check_files(exports, what)
    if killed and status == -signal_number:
        # Before END no file has its name; during END's completion some may have.
        check(point == "END" or not made, "%s: a file took its name in a cut run: %s" % (what, sorted(made)))
        if signal_number != signal.SIGKILL and os.path.exists(report):
            with open(report) as report_file:
                tail = report_file.read()[-200:]
            line = " *** The run was cut by the signal %s - EXECUTION TERMINATED\n" % signal.Signals(signal_number).name
            check(tail.endswith(line), "%s: the report ends %r" % (what, tail[-120:]))
    else:
        # The run ended first: every file is made.
        check(status == 0 and made == EXPORTS, "%s: the run ended with %s and made %s" % (what, status, made))
    return killed


def small_file_system(folder, kilobytes):
    """A tmpfs of that size mounted on the folder, when this test may mount one."""
    if os.geteuid() != 0 or shutil.which("mount") is None:
        return False
    result = subprocess.run(["mount", "-t", "tmpfs", "-o", "size=%dk" % kilobytes, "tmpfs", folder],
                            stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    return result.returncode == 0


def fill(truv, source, work, kilobytes):
    """The exports on a file system that fills up (or under a file-size limit)."""
    exports = tempfile.mkdtemp(dir=work)
    database, commands = session_files(source, work)
    report = os.path.join(work, "report-full-%d.txt" % kilobytes)
    mounted = small_file_system(exports, kilobytes)
    limit = None
    if not mounted:
        limit = kilobytes * 1024

        def limited():
            resource.setrlimit(resource.RLIMIT_FSIZE, (limit, limit))
    try:
        result = subprocess.run(arguments(truv, database, commands, report, exports), stdin=subprocess.DEVNULL,
                                stdout=subprocess.DEVNULL, stderr=subprocess.PIPE, text=True, timeout=120,
                                preexec_fn=None if mounted else limited)
        what = "%d KB %s" % (kilobytes, "tmpfs" if mounted else "file-size limit")
        made = check_files(exports, what)
        why = "No space left on device" if mounted else "File too large"
        check(result.returncode == (0 if made == EXPORTS else 1), "%s: status %d" % (what, result.returncode))
        check(made == EXPORTS or why in result.stderr, "%s: the error stream says %r" % (what, result.stderr))
        with open(report) as report_file:
            text = report_file.read()
        for name in EXPORTS - made:
            line = "%s is made: it could not be written whole (%s).\n" % (os.path.join(exports, name), why)
            check(line in text, "%s: the report does not say that %s is not made: %r" % (what, name, text[-600:]))
        return mounted, made
    finally:
        if mounted:
            subprocess.run(["umount", exports], check=True)


def formulas(truv, work):
    """Names and a run name that a spreadsheet would run as formulas."""
    folder = tempfile.mkdtemp(dir=work)
    database = os.path.join(folder, "formula.db")
    # One precinct, day and tour of one period, every name beginning as a formula.
    records = [
        "%-8s  %-8s  %-8s %2d %3d %3d %2d %2d %d %d %d %d" % ("DIVISION", "PRECINCT", "TOUR", 1, 1, 1, 1, 1, 0, 0, 0, 0),
        "=SUM(A1)",
        "24 ",
        "+ALL      1  0",
        "%-8s %-8s  %5.2f %5.1f %5.3f %5.3f" % ("-2+3", "@CMD", 1.0, 10.0, 0.0, 0.0),
        "%5.2f %5.2f %d" % (1.0, 30.0, 0),
        "  1" * 24,
        "100" * 24,
        "  2.0  20.0  10.0 0.000 0.000   0.0 0.000 0.000 0.000 0.000 0.000 0.000 ",
        "1.0",
    ]
    with open(database, "w") as database_file:
        database_file.write("\n".join(records) + "\n")
    commands = os.path.join(folder, "commands.txt")
    with open(commands, "w") as command_file:
        command_file.write('READ\nHEADR =HYPERLINK("http://x","y")\nDISP T 1\nEND\n')
    rows, hours = os.path.join(folder, "rows.csv"), os.path.join(folder, "hours.csv")
    plans = os.path.join(folder, "plans.csv")
    result = subprocess.run([truv, "--output", os.path.join(folder, "report.txt"), "--input", commands,
                             "--database", database, "--csv", rows, "--hourly-csv", hours, "--plans-csv", plans],
                            stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL, timeout=60)
    check(result.returncode == 0, "formulas: status %d" % result.returncode)
    numbers = {"command", "table", "hour", "value", "calls", "service_minutes", "load", "cars", "effective_cars",
               "percent_delayed", "queue_delay", "travel_minutes", "baseline_command", "car_hours",
               "average_response_minutes", "priority_1_response_minutes", "precinct_tours", "tours_within_target"}
    numbers |= {column + "_difference" for column in numbers}
    texts_seen = set()
    for path in (rows, hours, plans):
        with open(path, newline="") as rows_file:
            for row in csv.DictReader(rows_file):
                for column, field in row.items():
                    if column in numbers:
                        check(field == "" or float(field) == float(field), "%s: %s is %r" % (path, column, field))
                        continue
                    check(not field or field[0] not in "=+-@\t\r", "%s: %s begins as a formula: %r" %
                          (path, column, field))
                    texts_seen.add(field)
    for neutral in ("'=SUM(A1)", "'+ALL", "'-2+3", "'=HYPERLINK(\"http://x\",\"y\")"):
        check(neutral in texts_seen, "formulas: %r is not among the fields read back" % neutral)
    # --csv-text-as-is keeps them as they are.
    kept = os.path.join(folder, "kept.csv")
    subprocess.run([truv, "--output", os.path.join(folder, "kept.txt"), "--input", commands, "--database", database,
                    "--csv", kept, "--csv-text-as-is"], stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                   timeout=60, check=True)
    with open(kept, newline="") as rows_file:
        first = next(csv.DictReader(rows_file))
    check((first["day"], first["precinct"], first["run_name"]) == ("=SUM(A1)", "-2+3", '=HYPERLINK("http://x","y")'),
          "--csv-text-as-is wrote %r" % first)


def main():
    truv, source = sys.argv[1], sys.argv[2]
    work = tempfile.mkdtemp(prefix="truv_cut_")
    try:
        cut = 0
        for signal_number in (signal.SIGINT, signal.SIGTERM, signal.SIGHUP, signal.SIGKILL):
            for point in (0, 2, 7, 12, "END"):
                cut += kill_at(truv, source, work, signal_number, point)
        check(cut >= 12, "only %d of the 20 runs were cut before they ended" % cut)
        # From full before the first DISP ends, through the page alone failing at
        # END (its body and the page both take room then), to room for all.
        filled = [fill(truv, source, work, kilobytes) for kilobytes in (300, 3000, 9000, 19000, 40000)]
        check(any(made for _, made in filled) and any(made != EXPORTS for _, made in filled),
              "the runs on a filling disk made %s" % [sorted(made) for _, made in filled])
        print("a full disk: %s" % ("a small tmpfs" if all(mounted for mounted, _ in filled)
                                   else "a file-size limit (no tmpfs could be mounted)"))
        formulas(truv, work)
    finally:
        shutil.rmtree(work, ignore_errors=True)
    for failure in failures:
        print("FAIL:", failure)
    print("%d passed, %d failed" % (0 if failures else 1, len(failures)))
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
