#!/bin/sh
# The import's speed and memory. A year of a large city's calls (about 1 M rows,
# the example area's calls drawn at 2.64 times their rates by
# example/make_calls.py) is imported by `truv import` and counted the same way by
# pandas (read, the dates parsed, grouped by precinct, weekday, hour, priority and
# cars, the cars and their busy minutes added up), each the best of three runs.
# Then the peak memory of `truv import` (/usr/bin/time -v) of 1, 10 and 100
# million rows, the larger files being the year repeated with other years and
# streamed to it through a pipe. Run from the source root after a build (`make
# benchmark` installs python3-pandas and builds):
#
#     import/benchmark.sh [BUILD-FOLDER [TIMES...]]   (default build; 1 10 100)
set -eu
build=${1:-build}
[ $# -gt 0 ] && shift
sizes=${*:-1 10 100}
truv="$PWD/$build/truv"
[ -x "$truv" ] || { echo "benchmark: no $truv; build first (cmake --workflow --preset test)" >&2; exit 2; }
[ -x /usr/bin/time ] || { echo "benchmark: /usr/bin/time is needed for the memory (Debian's time)" >&2; exit 2; }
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

def count_calls():
    # The import's counting: per precinct, weekday and hour the calls of each
    # priority by the cars sent (1, 2, 3 or more), the cars and their busy minutes.
    frame = pandas.read_csv(calls, parse_dates=["received"])
    frame["weekday"] = frame["received"].dt.dayofweek
    frame["hour"] = frame["received"].dt.hour
    frame["sent"] = frame["cars"].clip(upper=3)
    frame["car_minutes"] = frame["cars"] * frame["busy_minutes"]
    keys = ["precinct", "weekday", "hour"]
    calls_by_cars = frame.groupby(keys + ["priority", "sent"]).size()
    busy = frame.groupby(keys)[["cars", "car_minutes"]].sum()
    dates = frame["received"].dt.normalize().nunique()
    assert len(calls_by_cars) > 0 and len(busy) > 0 and dates > 0

truv_seconds = best(import_calls)
pandas_seconds = best(count_calls)
print(f"rows                                             {rows:10d}")
print(f"truv import (read, count, write the DATABASE)      {truv_seconds:8.3f} s")
print(f"pandas, the same counting (read_csv, groupby)      {pandas_seconds:8.3f} s   pandas {pandas.__version__}")
print(f"pandas / truv import                               {pandas_seconds / truv_seconds:8.1f} times")
PYTHON

# Peak memory: the year, or the year repeated with the years before it, as one
# stream (a million rows a year).
for millions in $sizes; do
  {
    head -n 1 "$work/calls.csv"
    year=2025
    copy=0
    while [ "$copy" -lt "$millions" ]; do
      tail -n +2 "$work/calls.csv" | sed "s/,2025-/,$year-/"
      year=$((year - 1))
      copy=$((copy + 1))
    done
  } | /usr/bin/time -v "$truv" import --calls /dev/stdin --template example/area.db --output "$work/big.db" \
        > "$work/summary.txt" 2> "$work/time.txt"
  rows=$(sed -n 's/^Rows read *//p' "$work/summary.txt")
  peak=$(sed -n 's/.*Maximum resident set size (kbytes): //p' "$work/time.txt")
  wall=$(sed -n 's/.*Elapsed (wall clock) time (h:mm:ss or m:ss): //p' "$work/time.txt")
  printf 'truv import of %10d rows: peak memory %6d kB, %s\n' "$rows" "$peak" "$wall"
  rm -f "$work/big.db"
done
