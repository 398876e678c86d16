#!/usr/bin/env python3
"""Writes shifts.db, the second example police area of TRUV: a department that
works 12-hour shifts with a 10-hour power shift. Two divisions of three
precincts, seven days, four periods (hours 1-8, 9-12, 13-18 and 19-24), the
EARLY and LATE tours of 12 hours and the POWER tour of 10 hours (hours 9-18),
an overlay tour that bridges them on Thursday to Saturday. Calls have three
priorities, and some need two or three cars.

Run it from this folder: python3 make_shifts.py > shifts.db
The file is written in the DATABASE format, with the same columns WRITE uses."""

import math

DAYS = ["MON", "TUE", "WED", "THU", "FRI", "SAT", "SUN"]
PERIOD_ENDS = [8, 12, 18, 24]
# name, first period, last period; the overlay tour comes last.
TOURS = [("EARLY", 1, 2), ("LATE", 3, 4), ("POWER", 2, 3)]
OVERLAY_DAYS = {"THU", "FRI", "SAT"}

# name, division, area (sq mi), street miles, B1, B2, calls on a weekday
PRECINCTS = [
    ("BAYSIDE", "WEST", 3.6, 52.0, 0.10, 0.08, 140),
    ("CANNERY", "WEST", 2.4, 38.5, 0.12, 0.09, 122),
    ("FERRY", "WEST", 5.1, 60.0, 0.08, 0.07, 96),
    ("MILLS", "EAST", 4.3, 55.5, 0.09, 0.08, 108),
    ("ORCHARD", "EAST", 8.2, 76.0, 0.06, 0.06, 70),
    ("RIDGE", "EAST", 10.5, 84.0, 0.05, 0.10, 54),
]

# The hourly profiles of calls and service times, the day volumes and service
# times, the priorities, dispatch fractions and speeds are area.db's.
from make_area import (CALL_PATTERN, DAY_SERVICE, DAY_VOLUME, DISPATCH, P1, P2, PATROL_SPEED,
                       RESPONSE_SPEED, SERVICE_FACTORS, cars_per_call, fortran_f, hour_loads, name8)

EXTRA = [10.0, 10.0, 0.0]  # extra officers per car, per cent, by tour


def period_hours(q):
    first = 1 if q == 1 else PERIOD_ENDS[q - 2] + 1
    return range(first, PERIOD_ENDS[q - 1] + 1)


def tour_cars(precinct, day):
    """The DATABASE's cars: every period's peak load, the whole part plus two,
    over the cars free for calls; the power shift puts 2 cars where it works."""
    _, _, _, _, b1, b2, calls = precinct
    loads = hour_loads(calls * DAY_VOLUME[day], DAY_SERVICE[day])
    power = 2 if day in OVERLAY_DAYS else 0
    cars = []
    for _, first, last in TOURS[:2]:
        need = 0
        for q in (first, last):
            hours = [loads[h - 1] for h in period_hours(q)]
            busy = sum(hours) / len(hours)
            shared = power and q in (2, 3)
            need = max(need, math.ceil((math.floor(max(hours)) + 2 + b1 * busy) / (1 - b2)) - (power if shared else 0))
        cars.append(need)
    cars.append(power)
    return cars


def main():
    out = []
    out.append(f"{name8('DIVISION')}  {name8('PRECINCT')}  {name8('TOUR')} {2:2d} {len(PRECINCTS):3d} "
               f"{len(DAYS):3d} {len(PERIOD_ENDS):2d} {len(TOURS):2d} 1 0 0 1 ")
    out.append("HARBOR COUNTY, 12-HOUR SHIFTS AND A 10-HOUR POWER SHIFT".ljust(60))
    out.append("".join(name8(d) for d in DAYS))
    out.append("".join(f"{h:2d} " for h in PERIOD_ENDS))
    for tour, first, last in TOURS:
        out.append(f"{name8(tour)} {first:2d} {last:2d}")
    for precinct in PRECINCTS:
        name, division, area, miles, b1, b2, calls = precinct
        out.append(f"{name8(name)} {name8(division)}  {fortran_f(area, 5, 2)} {fortran_f(miles, 5, 1)} "
                   f"{fortran_f(b1, 5, 3)} {fortran_f(b2, 5, 3)}")
        for day in DAYS:
            overlay = day in OVERLAY_DAYS
            # The call rate parameter is the day's mean calls per hour.
            out.append(f"{fortran_f(calls * DAY_VOLUME[day] / 24, 5, 2)} {fortran_f(DAY_SERVICE[day], 5, 2)} "
                       f"{1 if overlay else 0}")
            out.append("".join(f"{v:3d}" for v in CALL_PATTERN))
            out.append("".join(f"{v:3d}" for v in SERVICE_FACTORS))
            cars = tour_cars(precinct, day)
            for t, _ in enumerate(TOURS):
                if t == 2 and not overlay:
                    out.append(" ")  # the power shift does not work this day
                    continue
                fields = [fortran_f(cars[t], 5, 1), fortran_f(RESPONSE_SPEED, 5, 1),
                          fortran_f(PATROL_SPEED, 5, 1), fortran_f(P1, 5, 3), fortran_f(P2, 5, 3),
                          fortran_f(EXTRA[t], 5, 1)]
                fields += [fortran_f(v, 5, 3) for pair in DISPATCH for v in pair]
                out.append("".join(f + " " for f in fields))
            out.append("".join(fortran_f(v, 3, 1) for v in [1.0, 1.0, 1.5, 1.5]))
    print("\n".join(out))


main()
