#!/usr/bin/python3
# The reference the pass tests compare with: Skyfield's find_events at 0°
# altitude over one element set and place, on its builtin timescale (no
# network). Arguments: LINE1 LINE2 LAT LON ALT_M FROM_UNIX HOURS.
# Prints one line per event: "rise|culminate|set UNIX_TIME ELEVATION AZIMUTH".
# find_events leaves a slow rise of a high orbit seconds off (its own
# altitude then already 0.08°): each event is polished on Skyfield's own
# altitude.
import sys
from datetime import datetime, timezone

import numpy as np
from skyfield.api import EarthSatellite, load, wgs84

line1, line2 = sys.argv[1], sys.argv[2]
lat, lon, alt, start, hours = (float(x) for x in sys.argv[3:8])
ts = load.timescale(builtin=True)
satellite = EarthSatellite(line1, line2, None, ts)
place = wgs84.latlon(lat, lon, elevation_m=alt)
t0 = ts.from_datetime(datetime.fromtimestamp(start, tz=timezone.utc))
t1 = ts.from_datetime(datetime.fromtimestamp(start + hours * 3600, tz=timezone.utc))
times, events = satellite.find_events(place, t0, t1, altitude_degrees=0.0)
names = ("rise", "culminate", "set")
# Newton's steps on Skyfield's own altitude, every event at once: to 0° for
# a rise or set, to the top for a culmination.
h = 0.5 / 86400.0
tt = times.tt.copy()
culminating = events == 1
for _ in range(8):
    around = ts.tt_jd(np.concatenate([tt - h, tt, tt + h]))
    below, here, above = (satellite - place).at(around).altaz()[0].degrees.reshape(3, len(tt))
    slope = (above - below) / (2 * h)
    bend = (above - 2 * here + below) / (h * h)
    with np.errstate(divide="ignore", invalid="ignore"):
        step = np.where(culminating, -slope / bend, -here / slope)
    tt += np.clip(np.nan_to_num(step), -30 / 86400.0, 30 / 86400.0)
polished = ts.tt_jd(tt)
elevation, azimuth, _ = (satellite - place).at(polished).altaz()
for i, event in enumerate(events):
    print(names[event], "%.3f" % polished[i].utc_datetime().timestamp(), "%.4f" % elevation.degrees[i],
          "%.4f" % azimuth.degrees[i])
