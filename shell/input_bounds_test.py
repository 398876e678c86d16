#!/usr/bin/env python3
"""Reading is bounded, and no input ends the program in an abort.

The DATABASE and the command input as /dev/zero, as a 1 GB line in a sparse
file and as a 1 GB line from a pipe that never ends it: each run stops with a
message that says which line is too long, an orderly status 1 and the stop
line, having read no more than the start of the line and used little memory.
A DATABASE from a pipe (a shell's <(...)) gives the same report as the file.
A workspace too large for the memory the run may have ends the run with a
message, never an abort (left out under the sanitizers, whose own memory
defeats the limit).

Usage: input_bounds_test.py TRUV SOURCE_DIR [sanitized] (ctest gives them)."""

import os
import resource
import shutil
import subprocess
import sys
import tempfile
import threading

GIGABYTE = 1 << 30
STOP = "Stop - Program terminated."

failures = []


def check(condition, message):
    if not condition:
        failures.append(message)


def run(truv, options, stdin=subprocess.DEVNULL, pass_fds=(), memory=None):
    def limited():
        resource.setrlimit(resource.RLIMIT_AS, (memory, memory))
    return subprocess.run([truv] + options, stdin=stdin, capture_output=True, text=True, timeout=120,
                          pass_fds=pass_fds, preexec_fn=limited if memory else None)


def stopped_with(what, result, report, message):
    check(result.returncode == 1, "%s: status %d (an abort is negative)" % (what, result.returncode))
    check(STOP in result.stdout, "%s: no stop line on the screen: %r" % (what, result.stdout[-300:]))
    text = open(report).read() if report and os.path.exists(report) else result.stdout
    check(message in text, "%s: %r not in %r" % (what, message, text[-400:]))


def feed_endless_line(write_end, fed):
    """Writes 'A' without a new line until the reader goes or 1 GB is written."""
    chunk = b"A" * (1 << 20)
    try:
        with os.fdopen(write_end, "wb", buffering=0) as pipe:
            while fed[0] < GIGABYTE:
                fed[0] += pipe.write(chunk)
    except (BrokenPipeError, OSError):
        pass


def piped_line(truv, folder, commands, database, what):
    """The command input or the DATABASE as a pipe carrying a 1 GB line."""
    read_end, write_end = os.pipe()
    fed = [0]
    feeder = threading.Thread(target=feed_endless_line, args=(write_end, fed))
    feeder.start()
    report = os.path.join(folder, "report-pipe-%s.txt" % what)
    pipe = "/dev/fd/%d" % read_end
    options = ["--output", report, "--input", pipe if what == "input" else commands,
               "--database", pipe if what == "database" else database]
    before = resource.getrusage(resource.RUSAGE_CHILDREN).ru_maxrss
    result = run(truv, options, pass_fds=(read_end,))
    os.close(read_end)
    feeder.join()
    peak = resource.getrusage(resource.RUSAGE_CHILDREN).ru_maxrss
    message = ("Line 1 of the command input is longer than 65536 characters" if what == "input" else
               "record 1 (the header record) is longer than 65536 characters")
    stopped_with("a 1 GB line on the %s pipe" % what, result, report, message)
    check(fed[0] < GIGABYTE, "the %s pipe's 1 GB line was read whole" % what)
    check(max(peak, before) < 200 * 1024, "the %s pipe's run took %d KB" % (what, peak))


def main():
    truv, source = sys.argv[1], sys.argv[2]
    sanitized = len(sys.argv) > 3 and sys.argv[3] == "sanitized"
    folder = tempfile.mkdtemp(prefix="truv_bounds_")
    try:
        database = os.path.join(source, "example", "area.db")
        commands = os.path.join(folder, "commands.txt")
        with open(commands, "w") as command_file:
            command_file.write("READ\nLIST\nEND\n")

        report = os.path.join(folder, "report-zero-database.txt")
        result = run(truv, ["--output", report, "--input", commands, "--database", "/dev/zero"])
        stopped_with("--database /dev/zero", result, report,
                     " *** DATA BASE ERROR: /dev/zero, record 1 (the header record) is longer than 65536 "
                     "characters: no record is that long - EXECUTION TERMINATED")
        report = os.path.join(folder, "report-zero-input.txt")
        result = run(truv, ["--output", report, "--input", "/dev/zero", "--database", database])
        stopped_with("--input /dev/zero", result, report,
                     " *** Line 1 of the command input is longer than 65536 characters: it holds no command - "
                     "EXECUTION TERMINATED")

        # A DATABASE whose fifth record is a line of 1 GB (a sparse file: no disk taken).
        sparse = os.path.join(folder, "sparse.db")
        with open(database) as area, open(sparse, "wb") as out:
            out.write("".join(area.readlines()[:4]).encode())
            out.seek(GIGABYTE, os.SEEK_CUR)
            out.write(b"\n")
        report = os.path.join(folder, "report-sparse.txt")
        result = run(truv, ["--output", report, "--input", commands, "--database", sparse])
        stopped_with("a 1 GB record", result, report, "sparse.db, record 5 (a tour record) is longer than 65536")
        with open(commands, "w") as command_file:
            command_file.write("READ\n")
        with open(commands, "ab") as command_file:
            command_file.truncate(GIGABYTE)
        report = os.path.join(folder, "report-sparse-input.txt")
        result = run(truv, ["--output", report, "--input", commands, "--database", database])
        stopped_with("a 1 GB command line", result, report, "Line 2 of the command input is longer than 65536")
        with open(commands, "w") as command_file:
            command_file.write("READ\nLIST\nEND\n")

        piped_line(truv, folder, commands, database, "input")
        piped_line(truv, folder, commands, database, "database")

        # The example's DATABASE through a pipe, as <(cat area.db) gives it: READ
        # rewinds it, and the report is the file's.
        reports = []
        for piped in (False, True):
            report = os.path.join(folder, "report-%s.txt" % ("pipe" if piped else "file"))
            if piped:
                read_end, write_end = os.pipe()
                writer = threading.Thread(target=lambda: (os.write(write_end, open(database, "rb").read()),
                                                          os.close(write_end)))
                writer.start()
                result = run(truv, ["--output", report, "--input", commands, "--database", "/dev/fd/%d" % read_end],
                             pass_fds=(read_end,))
                writer.join()
                os.close(read_end)
            else:
                result = run(truv, ["--output", report, "--input", commands, "--database", database])
            check(result.returncode == 0, "the DATABASE %s: status %d" % ("piped" if piped else "file",
                                                                          result.returncode))
            reports.append(open(report).read())
        check(reports[0] == reports[1] and "Maximum size" in reports[1], "a piped DATABASE reports otherwise")

        if not sanitized:
            result = run(truv, ["--output", "CON", "--input", commands, "--database", database,
                                "--workspace-words", "50000000"], memory=256 << 20)
            stopped_with("a workspace beyond the memory", result, None,
                         "*** The program ran out of memory: the run cannot go on - EXECUTION TERMINATED")
    finally:
        shutil.rmtree(folder, ignore_errors=True)
    for failure in failures:
        print("FAIL:", failure)
    print("%d passed, %d failed" % (0 if failures else 1, len(failures)))
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
