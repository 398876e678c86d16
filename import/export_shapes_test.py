#!/usr/bin/env python3
"""Three dispatch systems' exports, as they come: a year of calls drawn from the
example area's profile is written in the shapes of three cities' public
calls-for-service files (New Orleans, Seattle, Detroit: their columns, value
forms, codes, unit rows, missing-value markers and UTC times), each imported by
the command that docs/import.md shows, and every demand figure of each new
DATABASE checked against this test's own count of the same calls.

Usage: export_shapes_test.py TRUV SOURCE_DIR (ctest gives both)."""

import datetime
import math
import os
import random
import re
import shlex
import shutil
import subprocess
import sys
import tempfile
import zoneinfo

PRECINCT_NAMES = {"NORTHGAT": "NORTHGATE", "RIVERSID": "RIVERSIDE"}  # the whole names Seattle writes


def page_parts(page):
    """The files (a marker, then a text block) and commands (a marker, then an
    indented command) of the page, by name."""
    lines = open(page).read().splitlines()
    files, commands = {}, {}
    for i, line in enumerate(lines):
        m = re.match(r"<!-- (file|command): (\S+) -->", line)
        if not m:
            continue
        kind, name = m.groups()
        if kind == "file":
            j = i + 2  # past the fence
            block = []
            while not lines[j].startswith("```"):
                block.append(lines[j])
                j += 1
            files[name] = "\n".join(block) + "\n"
        else:
            j = i + 1
            text = ""
            while j < len(lines) and lines[j].startswith("    "):
                text += lines[j].strip().rstrip("\\") + " "
                j += 1
            commands[name] = shlex.split(text)
    return files, commands


def read_database(path):
    """The example-shaped DATABASE: its head and per precinct and day the records."""
    lines = open(path).read().splitlines()
    header = lines[0]
    precincts, days, periods, tours = int(header[31:35]), int(header[36:39]), int(header[40:42]), int(header[43:45])
    overlay = header[46] not in " 0"
    at = 1 + (1 if header[52] not in " 0" else 0)
    names = [lines[at][8 * d:8 * d + 8].strip() for d in range(days)]
    at += (days - 1) // 10 + 1
    ends = [int(lines[at][3 * p:3 * p + 2]) for p in range(periods)]
    at += 1
    tour_hours = []
    for t in range(tours):
        first, last = int(lines[at + t][9:11]), int(lines[at + t][12:14] or 0)
        first_hour = 1 if first == 1 else ends[first - 2] + 1
        tour_hours.append((first_hour, ends[(last or first) - 1]))
    at += tours
    blocks = []
    for p in range(precincts):
        name = lines[at][:8].strip()
        at += 1
        day_records = []
        for d in range(days):
            day_records.append(lines[at:at + tours + 4])
            at += tours + 4
        blocks.append((name, day_records))
    return {"days": names, "tours": tour_hours, "overlay": overlay, "blocks": blocks}


def fields(record, width, count):
    """Fields of `width` columns, each followed by a blank."""
    return [record[(width + 1) * i:(width + 1) * i + width] for i in range(count)]


def pattern(record):
    """The 24 fields of 3 columns of a pattern record, as written (hundredths)."""
    return [int(record[3 * h:3 * h + 3] or 0) for h in range(24)]


def largest_remainder(counts, total):
    s = sum(counts)
    units = [c * total // s for c in counts]
    rest = sorted(range(len(counts)), key=lambda i: (-(counts[i] * total % s), i))
    for i in rest[:total - sum(units)]:
        units[i] += 1
    return units


WEEKDAYS = ["MON", "TUE", "WED", "THU", "FRI", "SAT", "SUN"]


def draw(template, seed):
    """A year of 2025's calls, local clock times, from the template's profile: per
    precinct, date and hour a Poisson number of calls at the hour's rate, each
    with the priority and cars of the first tour that covers its hour and an
    exponential busy time of the hour's mean per car."""
    rnd = random.Random(seed)
    calls = []
    day = datetime.date(2025, 1, 1)
    while day.year == 2025:
        d = day.weekday()
        for p, (name, records) in enumerate(template["blocks"]):
            rec = records[d]
            rate, service = float(rec[0][0:5]), float(rec[0][6:11])
            shares = [x / 100 for x in pattern(rec[1])]
            factors = [x / 100 for x in pattern(rec[2])]
            for h in range(24):
                t = next(i for i, (a, b) in enumerate(template["tours"]) if a <= h + 1 <= b)
                tour = [float(x or 0) for x in fields(rec[3 + t], 5, 12)]
                mean, n, limit, product = rate * shares[h], 0, math.exp(-rate * shares[h]), rnd.random()
                while product > limit:
                    n += 1
                    product *= rnd.random()
                for _ in range(n):
                    u = rnd.random()
                    priority = 1 if u < tour[3] else 2 if u < tour[3] + tour[4] else 3
                    v = rnd.random()
                    two, three = tour[6 + 2 * (priority - 1)], tour[7 + 2 * (priority - 1)]
                    cars = 2 if v < two else 3 if v < two + three else 1
                    minutes = [round(rnd.expovariate(1 / (service * factors[h])), 1) for _ in range(cars)]
                    second = rnd.randrange(3600)
                    when = datetime.datetime(day.year, day.month, day.day, h, second // 60, second % 60)
                    calls.append({"when": when, "precinct": p, "priority": priority, "minutes": minutes})
        day += datetime.timedelta(days=1)
    calls.sort(key=lambda c: c["when"])
    return calls


def write_new_orleans(calls, names, path, rnd):
    """One row a call: codes for priorities, busy time as two times, no cars, districts by number."""
    used = []
    with open(path, "w") as out:
        out.write("NOPD_Item,Type,TypeText,Priority,TimeCreate,TimeDispatch,TimeArrive,TimeClosed,Disposition,"
                  "SelfInitiated,Beat,PoliceDistrict\n")
        form = lambda t: t.strftime("%m/%d/%Y %I:%M:%S %p")
        for k, c in enumerate(calls):
            code = rnd.choice(["1A", "1B", "2A", "2C"]) if c["priority"] == 1 else "3C" if c["priority"] == 2 else "0Z"
            dispatched = c["when"] + datetime.timedelta(seconds=rnd.randrange(600))
            busy = round(c["minutes"][0] * 60)
            closed = dispatched + datetime.timedelta(seconds=busy)
            district = c["precinct"] + 1
            out.write(f"A{k:07d},21,COMPLAINT OTHER,{code},{form(c['when'])},{form(dispatched)},{form(dispatched)},"
                      f"{form(closed)},RTF,N,{district}A02,{district}\n")
            used.append({**c, "cars": 1, "car_minutes": busy / 60})
            if k % 40 == 0:  # a void call and an officer's own event: left out by --exclude
                out.write(f"B{k:07d},21,VOID,{code},{form(c['when'])},{form(dispatched)},,{form(closed)},VOI,N,"
                          f"{district}A02,{district}\n")
                out.write(f"C{k:07d},94,TRAFFIC STOP,{code},{form(c['when'])},{form(dispatched)},,{form(closed)},"
                          f"RTF,Y,{district}A02,{district}\n")
    return used


def write_seattle(calls, names, path, rnd):
    """Priorities 1-9, whole precinct names, SQL Server's times, a missing time's marker."""
    used = []
    with open(path, "w") as out:
        out.write('"CAD Event Number","Event Clearance Description","Call Type","Priority","Initial Call Type",'
                  '"Final Call Type","Original Time Queued","Arrived Time","Precinct","Sector","Beat"\n')

        def form(t):
            hour = t.hour % 12 or 12
            return f"{t.strftime('%b')} {t.day:2d} {t.year} {hour:02d}:{t.minute:02d}:{t.second:02d}:000" + \
                   ("AM" if t.hour < 12 else "PM")
        for k, c in enumerate(calls):
            priority = str(c["priority"]) if c["priority"] < 3 else str(rnd.randrange(3, 10))
            name = PRECINCT_NAMES.get(names[c["precinct"]], names[c["precinct"]])
            out.write(f'"{2025000000 + k}","REPORT WRITTEN","911","{priority}","DISTURBANCE","DISTURBANCE",'
                      f'"{form(c["when"])}","{form(c["when"] + datetime.timedelta(minutes=9))}","{name}","X","X2"\n')
            used.append({**c, "cars": None, "car_minutes": None})
            if k % 300 == 0:  # a call whose time the system lost: a bad row
                out.write(f'"{2026000000 + k}","REPORT WRITTEN","911","{priority}","DISTURBANCE","DISTURBANCE",'
                          f'"Jan 1 1900 12:00:00:000AM","Jan 1 1900 12:00:00:000AM","{name}","X","X2"\n')
    return used


def write_detroit(calls, names, path, rnd):
    """A row per unit, UTC times, durations in decimal minutes, precincts as their sectors' first digits."""
    zone = zoneinfo.ZoneInfo("America/Detroit")
    used = []
    with open(path, "w") as out:
        out.write("incident_id,agency,incident_address,priority,callcode,calldescription,category,call_timestamp,"
                  "precinct_sca,respondingunit,officerinitiated,intaketime,dispatchtime,traveltime,"
                  "totalresponsetime,time_on_scene,totaltime\n")

        def minutes_text(m):
            text = f"{m:,.1f}"
            return f'"{text}"' if "," in text else text
        for k, c in enumerate(calls):
            instant = c["when"].replace(tzinfo=zone).astimezone(datetime.timezone.utc)
            stamp = instant.strftime("%Y/%m/%d %H:%M:%S") + "+00"
            local = instant.astimezone(zone)
            priority = str(c["priority"]) if c["priority"] < 3 else str(rnd.randrange(3, 6))
            sca = f"{c['precinct'] + 1:02d}{rnd.randrange(1, 13):02d}"
            car_minutes = 0.0
            rows = []
            for unit, busy in enumerate(c["minutes"]):
                if k % 997 == 0:
                    busy = 1000 + busy % 400  # a long call: its minutes with a thousands comma
                travel = round(min(busy, rnd.uniform(2, 15)), 1)
                scene = round(busy - travel, 1)
                car_minutes += travel + scene
                rows.append(f"{2025000000 + k},DPD,100 MAIN ST,{priority},3410,ASSAULT,ASLT,{stamp},{sca},"
                            f"{unit + 1}A{k % 9},No,1.2,3.5,{minutes_text(travel)},13.1,{minutes_text(scene)},44.7\n")
            if k % 200 == 0:
                rows.append(rows[0])  # an exact copy: dropped by --call-id
            out.writelines(rows)
            if k % 150 == 0:  # an officer's own stop: left out by --exclude
                out.write(f"{3025000000 + k},DPD,1 MAIN ST,{priority},9999,STOP,STOP,{stamp},{sca},9Z,Yes,0,0,0,0,5,5\n")
            used.append({**c, "when": local.replace(tzinfo=None), "cars": len(c["minutes"]),
                         "car_minutes": car_minutes})
    return used


def expected_figures(used, template):
    """Per precinct and day the figures the calls give: the test's own count."""
    first = min(c["when"].date() for c in used)
    last = max(c["when"].date() for c in used)
    dates = [0] * 7
    day = first
    while day <= last:
        dates[day.weekday()] += 1
        day += datetime.timedelta(days=1)
    cells = {}
    for c in used:
        key = (c["precinct"], c["when"].weekday())
        cells.setdefault(key, []).append(c)
    hourly = any(len(v) / dates[k[1]] >= 99.995 for k, v in cells.items())
    figures = {}
    for (p, d), calls in cells.items():
        f = {"rate": len(calls) / dates[d] / (24 if hourly else 1)}
        by_hour = [0] * 24
        for c in calls:
            by_hour[c["when"].hour] += 1
        f["shares"] = largest_remainder(by_hour, 2400 if hourly else 100)
        if calls[0]["car_minutes"] is not None:
            cars = sum(c["cars"] for c in calls)
            mean = sum(c["car_minutes"] for c in calls) / cars
            f["service"] = mean
            factors = []
            for h in range(24):
                hour = [c for c in calls if c["when"].hour == h]
                hour_cars = sum(c["cars"] for c in hour)
                factors.append(sum(c["car_minutes"] for c in hour) / hour_cars / mean if hour_cars else 1.0)
            f["factors"] = factors
        f["tours"] = []
        for a, b in template["tours"]:
            tour = [c for c in calls if a <= c["when"].hour + 1 <= b]
            by_priority = [sum(1 for c in tour if c["priority"] == q) for q in (1, 2, 3)]
            fractions = largest_remainder(by_priority, 1000) if tour else None
            dispatch = []
            for q in (1, 2, 3):
                by_cars = [sum(1 for c in tour if c["priority"] == q and min(c["cars"] or 1, 3) == n) for n in (1, 2, 3)]
                dispatch.append(largest_remainder(by_cars, 1000) if sum(by_cars) else None)
            f["tours"].append((fractions, dispatch))
        figures[(p, d)] = f
    return figures, hourly


def check(name, made, template, figures, has_busy, has_cars):
    problems = []
    for p, (precinct, days) in enumerate(made["blocks"]):
        for d, rec in enumerate(days):
            where = f"{name}: {precinct} {made['days'][d]}"
            source = template["blocks"][p][1][d]
            f = figures.get((p, d))
            if f is None:
                problems.append(f"{where}: no calls drawn")
                continue
            rate = float(rec[0][0:5])
            if abs(rate - f["rate"]) > (0.05 if f["rate"] >= 99.995 else 0.005) + 1e-6:
                problems.append(f"{where}: call rate {rate}, counted {f['rate']:.4f}")
            shares = pattern(rec[1])
            if shares != f["shares"]:
                problems.append(f"{where}: call pattern {shares}, counted {f['shares']}")
            if has_busy:
                service = float(rec[0][6:11])
                if abs(service - f["service"]) > 0.005 + 1e-6:
                    problems.append(f"{where}: service time {service}, counted {f['service']:.4f}")
                for h, x in enumerate(pattern(rec[2])):
                    if abs(x / 100 - f["factors"][h]) > 0.0051:
                        problems.append(f"{where}: hour {h + 1}'s service factor {x}, counted {f['factors'][h]:.4f}")
            elif rec[0][6:11] != source[0][6:11] or rec[2] != source[2]:
                problems.append(f"{where}: the template's service figures are not kept")
            for t, (fractions, dispatch) in enumerate(f["tours"]):
                written = fields(rec[3 + t], 5, 12)
                if written == [""] or rec[3 + t].strip() == "":
                    continue  # the overlay tour on a day it does not work
                values = [round(float(x) * 1000) for x in written[3:5]]
                if fractions and values != fractions[:2]:
                    problems.append(f"{where} tour {t + 1}: priority fractions {written[3:5]}, counted {fractions[:2]}")
                for q in range(3):
                    got = written[6 + 2 * q:8 + 2 * q]
                    want = dispatch[q]
                    if has_cars and want is not None:
                        if [round(float(x) * 1000) for x in got] != want[1:]:
                            problems.append(f"{where} tour {t + 1} priority {q + 1}: dispatch {got}, counted {want[1:]}")
                    elif got != fields(source[3 + t], 5, 12)[6 + 2 * q:8 + 2 * q]:
                        problems.append(f"{where} tour {t + 1} priority {q + 1}: the template's dispatch is not kept")
    return problems


def main():
    truv, source = sys.argv[1], sys.argv[2]
    files, commands = page_parts(os.path.join(source, "docs", "import.md"))
    template = read_database(os.path.join(source, "example", "area.db"))
    names = [name for name, _ in template["blocks"]]
    calls = draw(template, 31)
    failures = []
    with tempfile.TemporaryDirectory() as work:
        shutil.copy(os.path.join(source, "example", "area.db"), work)
        for name, text in files.items():
            open(os.path.join(work, name), "w").write(text)
        shapes = [("new-orleans", write_new_orleans, True, False), ("seattle", write_seattle, False, False),
                  ("detroit", write_detroit, True, True)]
        for name, writer, has_busy, has_cars in shapes:
            used = writer(calls, names, os.path.join(work, name + ".csv"), random.Random(name))
            command = commands[name]
            run = subprocess.run([truv] + command[1:], cwd=work, capture_output=True, text=True)
            if run.returncode != 0:
                failures.append(f"{name}: status {run.returncode}\n{run.stdout}\n{run.stderr}")
                continue
            made = read_database(os.path.join(work, name + ".db"))
            figures, hourly = expected_figures(used, template)
            if hourly != ("mean calls of an hour" in run.stdout):
                failures.append(f"{name}: the call-rate form is not the one the counts ask for")
            failures += check(name, made, template, figures, has_busy, has_cars)[:20]
    for failure in failures:
        print(failure)
    print(f"{3 - len({f.split(':')[0] for f in failures})} passed, {len({f.split(':')[0] for f in failures})} failed")
    return 1 if failures else 0


sys.exit(main())
