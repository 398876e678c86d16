#!/usr/bin/env python3
"""Writes area.db, the example police area of TRUV: three divisions of ten
precincts, seven days, six periods of four hours, three tours of two periods
and an overlay tour that bridges the day and evening tours on Thursday to
Saturday. Calls have three priorities, and some need two or three cars.

Run it from this folder: python3 make_area.py > area.db
The file is written in the DATABASE format, with the same columns WRITE uses."""

import math

DAYS = ["MON", "TUE", "WED", "THU", "FRI", "SAT", "SUN"]
PERIOD_ENDS = [4, 8, 12, 16, 20, 24]
# name, first period, last period; the overlay tour comes last.
TOURS = [("MIDNIGHT", 1, 2), ("DAY", 3, 4), ("EVENING", 5, 6), ("OVERLAP", 4, 5)]
OVERLAY_DAYS = {"THU", "FRI", "SAT"}

# name, division, area (sq mi), street miles, B1, B2, calls on a weekday
PRECINCTS = [
    ("HARBOR", "CENTRAL", 3.2, 48.0, 0.10, 0.08, 150),
    ("MARKET", "CENTRAL", 2.1, 35.5, 0.12, 0.10, 132),
    ("OLDTOWN", "CENTRAL", 2.8, 41.0, 0.08, 0.07, 118),
    ("NORTHGAT", "NORTH", 6.5, 72.0, 0.06, 0.05, 96),
    ("HILLSIDE", "NORTH", 9.4, 88.0, 0.05, 0.06, 64),
    ("LAKEVIEW", "NORTH", 7.7, 80.5, 0.07, 0.05, 78),
    ("RIVERSID", "SOUTH", 5.3, 61.0, 0.09, 0.09, 110),
    ("SOUTHEND", "SOUTH", 4.6, 57.5, 0.11, 0.08, 124),
    ("PARKWAY", "SOUTH", 8.9, 79.0, 0.06, 0.07, 70),
    ("AIRPORT", "SOUTH", 11.8, 66.0, 0.04, 0.12, 58),
]

# Calls in each hour relative to the day's mean hourly rate (hundredths, averaging
# 100): a night trough before dawn and an evening peak.
CALL_PATTERN = [96, 72, 72, 48, 48, 48, 48, 72, 72, 96, 96, 120,
                120, 120, 120, 120, 144, 144, 168, 168, 144, 120, 72, 72]
# Factor on the day's service time in each hour (hundredths): longer at night.
SERVICE_FACTORS = [115, 118, 120, 120, 118, 110, 100, 95, 95, 95, 95, 95,
                   95, 95, 95, 98, 100, 100, 102, 105, 108, 110, 112, 114]
# Calls on each day relative to a weekday.
DAY_VOLUME = {"MON": 0.95, "TUE": 0.92, "WED": 0.95, "THU": 1.0, "FRI": 1.18, "SAT": 1.25, "SUN": 1.02}
DAY_SERVICE = {"MON": 38.0, "TUE": 38.0, "WED": 38.0, "THU": 39.0, "FRI": 41.0, "SAT": 42.0, "SUN": 40.0}

P1, P2 = 0.15, 0.45
# Fractions of priority-p calls that need 2 and 3 cars.
DISPATCH = [(0.30, 0.10), (0.12, 0.02), (0.05, 0.00)]
RESPONSE_SPEED, PATROL_SPEED = 24.0, 11.0
EXTRA = [12.0, 8.0, 10.0, 0.0]  # extra officers per car, per cent, by tour


def fortran_f(value, width, decimals):
    text = f"{value:.{decimals}f}"
    if decimals > 0 and text.startswith("0."):
        text = text[1:]
    if len(text) > width:
        raise ValueError(f"{value} does not fit F{width}.{decimals}")
    return text.rjust(width)


def name8(text):
    return text.ljust(8)[:8]


def cars_per_call():
    per = [1 - two - three + 2 * two + 3 * three for two, three in DISPATCH]
    return P1 * per[0] + P2 * per[1] + (1 - P1 - P2) * per[2]


def hour_loads(calls_per_day, minutes):
    n = cars_per_call()
    return [calls_per_day / 24 * pattern / 100 * factor / 100 * minutes / 60 * n
            for pattern, factor in zip(CALL_PATTERN, SERVICE_FACTORS)]


def period_hours(q, period_ends=PERIOD_ENDS):
    first = 1 if q == 1 else period_ends[q - 2] + 1
    return range(first, period_ends[q - 1] + 1)


def cars_needed(peak, busy, b1, b2, margin):
    # Enough cars that the whole effective cars clear the peak load with a margin.
    need = math.floor(peak + 0.15) + 1 + margin
    return max(2, math.ceil((need + b1 * busy) / (1 - b2)))


def tour_cars(precinct, day):
    name, _, _, _, b1, b2, calls = precinct
    loads = hour_loads(calls * DAY_VOLUME[day], DAY_SERVICE[day])
    overlay = day in OVERLAY_DAYS
    overlay_cars = 2 if overlay else 0
    cars = []
    peaks = []
    for tour, first, last in TOURS[:3]:
        need = 0
        peaks.append(max(loads[h - 1] for q in (first, last) for h in period_hours(q)))
        for q in (first, last):
            hours = [loads[h - 1] for h in period_hours(q)]
            busy = sum(hours) / len(hours)
            shared = overlay and q in (4, 5)
            need = max(need, cars_needed(max(hours), busy, b1, b2, 1.2) - (overlay_cars if shared else 0))
        cars.append(need)
    # Saturday evenings at the airport run one car short: TRUV raises the tour and says so.
    if name == "AIRPORT" and day == "SAT":
        cars[2] = math.floor(peaks[2])
    cars.append(overlay_cars)
    return cars


def database_lines(title, levels, days, period_ends, tours, precincts, overlay_days, tour_cars, extra,
                   period_factors):
    """The DATABASE's records, in the columns WRITE uses. The overlay tour is
    the last of `tours`: a blank record on the days it does not work."""
    out = []
    out.append(f"{name8('DIVISION')}  {name8('PRECINCT')}  {name8('TOUR')} {levels:2d} {len(precincts):3d} "
               f"{len(days):3d} {len(period_ends):2d} {len(tours):2d} 1 0 0 1 ")
    out.append(title.ljust(60))
    out.append("".join(name8(d) for d in days))
    out.append("".join(f"{h:2d} " for h in period_ends))
    for tour, first, last in tours:
        out.append(f"{name8(tour)} {first:2d} {last:2d}")
    for precinct in precincts:
        name, division, area, miles, b1, b2, calls = precinct
        out.append(f"{name8(name)} {name8(division)}  {fortran_f(area, 5, 2)} {fortran_f(miles, 5, 1)} "
                   f"{fortran_f(b1, 5, 3)} {fortran_f(b2, 5, 3)}")
        for day in days:
            overlay = day in overlay_days
            # The call rate parameter is the day's mean calls per hour.
            out.append(f"{fortran_f(calls * DAY_VOLUME[day] / 24, 5, 2)} {fortran_f(DAY_SERVICE[day], 5, 2)} "
                       f"{1 if overlay else 0}")
            out.append("".join(f"{v:3d}" for v in CALL_PATTERN))
            out.append("".join(f"{v:3d}" for v in SERVICE_FACTORS))
            cars = tour_cars(precinct, day)
            for t in range(len(tours)):
                if t == len(tours) - 1 and not overlay:
                    out.append(" ")  # the overlay tour does not work this day
                    continue
                fields = [fortran_f(cars[t], 5, 1), fortran_f(RESPONSE_SPEED, 5, 1),
                          fortran_f(PATROL_SPEED, 5, 1), fortran_f(P1, 5, 3), fortran_f(P2, 5, 3),
                          fortran_f(extra[t], 5, 1)]
                fields += [fortran_f(v, 5, 3) for pair in DISPATCH for v in pair]
                out.append("".join(f + " " for f in fields))
            out.append("".join(fortran_f(v, 3, 1) for v in period_factors))
    return out


def main():
    print("\n".join(database_lines("METRO CITY PATROL AREA, TEN PRECINCTS, EXAMPLE PLAN", 3, DAYS, PERIOD_ENDS,
                                   TOURS, PRECINCTS, OVERLAY_DAYS, tour_cars, EXTRA,
                                   [1.0, 1.0, 1.5, 1.5, 2.0, 2.0])))


if __name__ == "__main__":
    main()
