#!/usr/bin/env python3
"""Writes a calls file such as a dispatch system exports: one row a call, with the
time it was received, its precinct, its priority, the cars sent and each car's
busy minutes. The calls are drawn from the profiles of a DATABASE (area.db
unless another is named): per precinct, day of the week and hour a Poisson
number of calls at the hour's rate, each with the priority and the cars of the
tour's fractions and an exponential busy time of the hour's mean. Seeded, so
that the same options give the same file every time.

Run it from this folder:  python3 make_calls.py > calls.csv
                          python3 make_calls.py --days 7 --seed 2 > week.csv
Python's standard library only; docs/import.md imports the file."""

import argparse
import datetime
import math
import random


def field(line, first, width):
    """The number in columns first..first+width-1 (counted from 1), as TRUV reads it."""
    text = line[first - 1:first - 1 + width].replace(" ", "")
    return float(text) if text else 0.0


def pattern(line):
    # 24 fields of 3 columns, two implied decimals when a field has no point.
    values = []
    for h in range(24):
        text = line[3 * h:3 * h + 3].replace(" ", "")
        values.append(0.0 if not text else float(text) if "." in text else int(text) / 100)
    return values


def read_area(path):
    lines = open(path).read().splitlines()
    head = lines[0]
    precincts, days, periods, tours = int(head[32:35]), int(head[36:39]), int(head[40:42]), int(head[43:45])
    at = 2 if head[52:53] not in ("", " ", "0") else 1
    names = []
    for _ in range((days - 1) // 10 + 1):
        record = lines[at]
        at += 1
        names += [record[i:i + 8].strip() for i in range(0, len(record), 8) if record[i:i + 8].strip()]
    ends = [int(lines[at][3 * p:3 * p + 2]) for p in range(periods)]
    at += 1
    tour_hours = []
    for _ in range(tours):
        first, last = int(lines[at][9:11]), int(lines[at][12:14])
        at += 1
        start = 1 if first == 1 else ends[first - 2] + 1
        tour_hours.append((start, ends[(last or first) - 1]))
    area = []
    for _ in range(precincts):
        name = lines[at][0:8].strip()
        at += 1
        by_day = {}
        for day in names[:days]:
            rate, service = field(lines[at], 1, 5), field(lines[at], 7, 5)
            calls, factors = pattern(lines[at + 1]), pattern(lines[at + 2])
            # The fractions of the first ordinary tour covering each hour.
            records = lines[at + 3:at + 3 + tours]
            hour_tour = {}
            for t, (start, end) in enumerate(tour_hours):
                for h in range(start, end + 1):
                    hour_tour.setdefault(h, records[t])
            fractions = {}
            for h, record in hour_tour.items():
                values = [field(record, 1 + 6 * k, 5) for k in range(12)]
                p1, p2 = values[3], values[4]
                dispatch = [(values[6], values[7]), (values[8], values[9]), (values[10], values[11])]
                fractions[h] = (p1, p2, dispatch)
            by_day[day] = (rate, service, calls, factors, fractions)
            at += tours + 4
        area.append((name, by_day))
    return area


def poisson(rng, mean):
    # Inverse transform, fine for the means of one precinct-hour.
    n, p = 0, math.exp(-mean)
    total, u = p, rng.random()
    while u > total and p > 0:
        n += 1
        p *= mean / n
        total += p
    return n


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--database", default="area.db")
    parser.add_argument("--start", default="2025-01-01", help="the first date (YYYY-MM-DD)")
    parser.add_argument("--days", type=int, default=365, help="how many dates")
    parser.add_argument("--scale", type=float, default=1.0, help="calls times this (a larger city)")
    parser.add_argument("--seed", type=int, default=1)
    options = parser.parse_args()

    rng = random.Random(options.seed)
    area = read_area(options.database)
    weekday_names = ["MON", "TUE", "WED", "THU", "FRI", "SAT", "SUN"]
    start = datetime.date.fromisoformat(options.start)
    out = ["incident,received,precinct,priority,cars,busy_minutes"]
    number = 0
    for offset in range(options.days):
        date = start + datetime.timedelta(days=offset)
        day = weekday_names[date.weekday()]
        calls = []
        for name, by_day in area:
            if day not in by_day:
                continue
            rate, service, shares, factors, fractions = by_day[day]
            for h in range(1, 25):
                p1, p2, dispatch = fractions[h]
                mean_minutes = service * factors[h - 1]
                for _ in range(poisson(rng, rate * shares[h - 1] * options.scale)):
                    second = (h - 1) * 3600 + rng.randrange(3600)
                    u = rng.random()
                    priority = 1 if u < p1 else 2 if u < p1 + p2 else 3
                    two, three = dispatch[priority - 1]
                    v = rng.random()
                    cars = 2 if v < two else 3 if v < two + three else 1
                    minutes = round(rng.expovariate(1.0 / mean_minutes), 1)
                    calls.append((second, name, priority, cars, minutes))
        calls.sort()
        for second, name, priority, cars, minutes in calls:
            number += 1
            time = f"{date.isoformat()} {second // 3600:02d}:{second // 60 % 60:02d}:{second % 60:02d}"
            out.append(f"{number},{time},{name},{priority},{cars},{minutes}")
    print("\n".join(out))


main()
