#!/bin/sh
# The import's speed beside pandas: a year of a large city's calls (about 1 M
# rows, the example area's calls drawn at 2.64 times their rates by
# example/make_calls.py) imported by `truv import`, and the same file parsed by
# pandas.read_csv with its date column; each the best of three runs, then the
# ratio. Run from the source root after a build (`make benchmark` installs
# python3-pandas and builds):
#
#     import/benchmark.sh [BUILD-FOLDER]        (default build)
set -eu
build=${1:-build}
truv="$PWD/$build/truv"
[ -x "$truv" ] || { echo "benchmark: no $truv; build first (cmake --workflow --preset test)" >&2; exit 2; }
# Debian's python3-pandas serves the system's interpreter, which another python3
# earlier on PATH may hide.
python=python3
if ! "$python" -c "import pandas" 2>/dev/null; then
  python=/usr/bin/python3
  "$python" -c "import pandas" 2>/dev/null ||
    { echo "benchmark: pandas is not installed (make benchmark installs python3-pandas)" >&2; exit 2; }
fi
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
(cd example && python3 make_calls.py --scale 2.64 --seed 7 > "$work/calls.csv")
"$python" - "$truv" "$work" <<'PYTHON'
import os, subprocess, sys, time
import pandas

truv, work = sys.argv[1], sys.argv[2]
calls = os.path.join(work, "calls.csv")
rows = sum(1 for _ in open(calls)) - 1

def best(run):
    times = []
    for _ in range(3):
        start = time.perf_counter()
        run()
        times.append(time.perf_counter() - start)
    return min(times)

def import_calls():
    output = os.path.join(work, "new.db")
    if os.path.exists(output):
        os.remove(output)
    subprocess.run([truv, "import", "--calls", calls, "--template", "example/area.db", "--output", output],
                   check=True, stdout=subprocess.DEVNULL)

def read_csv():
    frame = pandas.read_csv(calls, parse_dates=["received"])
    assert str(frame["received"].dtype).startswith("datetime64"), "pandas did not parse the dates"

truv_seconds = best(import_calls)
pandas_seconds = best(read_csv)
print(f"rows                                        {rows:10d}")
print(f"truv import (read, count, write the DATABASE) {truv_seconds:8.3f} s")
print(f"pandas.read_csv with parse_dates (parse only) {pandas_seconds:8.3f} s   pandas {pandas.__version__}")
print(f"pandas / truv import                          {pandas_seconds / truv_seconds:8.1f} times")
PYTHON
