#!/usr/bin/env python3
"""An import that runs out of memory says so and writes nothing: two million
calls of their own numbers, one row each, grouped by --call-id (which keeps a
few tens of bytes a call), under a limit of 200 MB of address space.

Usage: memory_limit_test.py TRUV SOURCE_DIR (ctest gives both). Skipped for a
program built with AddressSanitizer, which needs far more address space."""

import os
import resource
import subprocess
import sys
import tempfile


def main():
    truv, source = sys.argv[1], sys.argv[2]
    linked = subprocess.run(["ldd", truv], capture_output=True, text=True).stdout
    if "libasan" in linked:
        print("skipped: the program is built with AddressSanitizer")
        return 0
    limit = 200 * 1024 * 1024

    def limited():
        resource.setrlimit(resource.RLIMIT_AS, (limit, limit))

    with tempfile.TemporaryDirectory() as work:
        output = os.path.join(work, "new.db")
        run = subprocess.Popen([truv, "import", "--calls", "/dev/stdin", "--template",
                                os.path.join(source, "example", "area.db"), "--output", output, "--call-id", "incident"],
                               stdin=subprocess.PIPE, stdout=subprocess.PIPE, stderr=subprocess.PIPE,
                               preexec_fn=limited, cwd=work)
        try:
            run.stdin.write(b"incident,received,precinct,priority,cars,busy_minutes\n")
            for block in range(2000):
                rows = "".join(f"{block * 1000 + k},2025-01-{block % 28 + 1:02d} {k % 24:02d}:10,HARBOR,1,1,30\n"
                               for k in range(1000))
                run.stdin.write(rows.encode())
            run.stdin.close()
        except BrokenPipeError:
            pass
        out, err = run.communicate()
        failures = []
        if run.returncode != 1:
            failures.append(f"status {run.returncode}, not 1")
        if b"the memory ran out; no DATABASE is written" not in err:
            failures.append("no word of the memory: " + err.decode(errors="replace"))
        if os.listdir(work):
            failures.append(f"files left: {os.listdir(work)}")
    for failure in failures:
        print(failure)
    print(f"{0 if failures else 1} passed, {1 if failures else 0} failed")
    return 1 if failures else 0


sys.exit(main())
