#!/usr/bin/python3
# Skyfield's find_events over the same year of passes as kvt-pass-bench, for
# the ratio in its note. Arguments: LINE1 LINE2 LAT LON ALT_M FROM_UNIX DAYS.
# Prints the processor seconds find_events took and the rises it found.
import sys
import time
from datetime import datetime, timezone

from skyfield.api import EarthSatellite, load, wgs84

line1, line2 = sys.argv[1], sys.argv[2]
lat, lon, alt, start, days = (float(x) for x in sys.argv[3:8])
ts = load.timescale(builtin=True)
satellite = EarthSatellite(line1, line2, None, ts)
place = wgs84.latlon(lat, lon, elevation_m=alt)
t0 = ts.from_datetime(datetime.fromtimestamp(start, tz=timezone.utc))
t1 = ts.tt_jd(t0.tt + days)
began = time.process_time()
times, events = satellite.find_events(place, t0, t1, altitude_degrees=0.0)
print("%.3f %d" % (time.process_time() - began, int((events == 0).sum())))
