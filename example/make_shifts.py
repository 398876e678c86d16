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
from make_area import DAY_SERVICE, DAY_VOLUME, database_lines, hour_loads, period_hours

EXTRA = [10.0, 10.0, 0.0]  # extra officers per car, per cent, by tour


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
            hours = [loads[h - 1] for h in period_hours(q, PERIOD_ENDS)]
            busy = sum(hours) / len(hours)
            shared = power and q in (2, 3)
            need = max(need, math.ceil((math.floor(max(hours)) + 2 + b1 * busy) / (1 - b2)) - (power if shared else 0))
        cars.append(need)
    cars.append(power)
    return cars


def main():
    print("\n".join(database_lines("HARBOR COUNTY, 12-HOUR SHIFTS AND A 10-HOUR POWER SHIFT", 2, DAYS, PERIOD_ENDS,
                                   TOURS, PRECINCTS, OVERLAY_DAYS, tour_cars, EXTRA, [1.0, 1.0, 1.5, 1.5])))


main()
