#!/usr/bin/python3
"""Writes openpyxl-formulas.xlsx: formulas that openpyxl stores without
their results (<f>..</f><v></v>), between plain cells; and a sheet of dates
from 1900-01-01 to 9999-12-31, a date-time with milliseconds and a time.
Usage: make_openpyxl_formulas.py [OUT]"""
import datetime
import sys

from openpyxl import Workbook

wb = Workbook()
ws = wb.active
ws.title = "Sums"
ws.append(["a", "b", "sum"])
ws.append([1, 2, "=A2+B2"])
ws.append([3, 4.5, "=SUM(A3:B3)"])
ws["D4"] = "after"
ws = wb.create_sheet("Dates")
for v, fmt in [
    (datetime.datetime(1900, 1, 1), "yyyy-mm-dd"),
    (datetime.datetime(1900, 2, 28), "yyyy-mm-dd"),
    (datetime.datetime(1900, 3, 1), "yyyy-mm-dd"),
    (datetime.datetime(2100, 3, 1), "yyyy-mm-dd"),
    (datetime.datetime(9999, 12, 31), "yyyy-mm-dd"),
    (datetime.datetime(2024, 3, 5, 3, 4, 5, 678000), "yyyy-mm-dd hh:mm:ss.000"),
    (datetime.time(13, 45, 30), "hh:mm:ss"),
]:
    ws.append([v])
    ws.cell(ws.max_row, 1).number_format = fmt
wb.save(sys.argv[1] if len(sys.argv) > 1 else "openpyxl-formulas.xlsx")
