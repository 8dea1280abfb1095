#!/usr/bin/python3
"""Writes openpyxl-durations.xlsx: elapsed times under [h], [hh] and [mm]
formats, over a day, below a day and negative (sheet "Durations"); and the
largest doubles, which openpyxl writes rounded to 16 digits, just past the
range of a double, between plain cells (sheet "M").
Usage: make_openpyxl_durations.py [OUT]"""
import datetime
import sys

from openpyxl import Workbook

wb = Workbook()
ws = wb.active
ws.title = "Durations"
for v, fmt in [
    (1.5, "[h]:mm:ss"),
    (30.25, "[h]:mm:ss"),
    (0.5, "[h]:mm:ss"),
    (-1.5, "[h]:mm:ss"),
    (1.5 + 0.5 / 86400, "[h]:mm:ss.000"),
    (2.0, "[mm]:ss"),
]:
    ws.append([v])
    ws.cell(ws.max_row, 1).number_format = fmt
ws.append([datetime.timedelta(days=3, hours=1, minutes=2, seconds=3)])  # openpyxl's own [hh]:mm:ss
ws = wb.create_sheet("M")
ws.append(["before"])
ws.append([1.7976931348623157e308, -1.7976931348623157e308, 5e-324, 1])
ws.append(["after"])
wb.save(sys.argv[1] if len(sys.argv) > 1 else "openpyxl-durations.xlsx")
