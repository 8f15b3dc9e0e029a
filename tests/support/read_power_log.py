#!/usr/bin/env python3
# SPDX-License-Identifier: GPL-3.0-or-later
"""Reads a spectrum log the way a user's script would, with the csv module,
and prints each row as: epoch seconds, lowest Hz, highest Hz, Hz step,
samples, then the levels, separated by spaces (repr, so they read back exactly)."""
import csv
import sys
from datetime import datetime, timezone

with open(sys.argv[1], newline="") as f:
    for cells in csv.reader(f, skipinitialspace=True):
        when = datetime.strptime(cells[0] + " " + cells[1], "%Y-%m-%d %H:%M:%S")
        when = when.replace(tzinfo=timezone.utc)
        low, high, step, samples = int(cells[2]), int(cells[3]), float(cells[4]), int(cells[5])
        levels = [float(c) for c in cells[6:]]
        if len(levels) != round((high - low) / step):
            sys.exit("bins do not match the span: %d levels" % len(levels))
        print(int(when.timestamp()), low, high, repr(step), samples,
              " ".join(repr(v) for v in levels))
