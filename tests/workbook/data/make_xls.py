#!/usr/bin/python3
"""Makes the XLS test workbooks of other programs: LibreOffice (headless)
converts workbooks written by openpyxl, xlwt writes one of its own.
Needs libreoffice-calc-nogui, python3-openpyxl, python3-xlwt.
Usage: make_xls.py [OUTPUT_FOLDER]"""
import datetime
import os
import subprocess
import sys
import tempfile

import openpyxl
import xlwt

out = os.path.abspath(sys.argv[1] if len(sys.argv) > 1 else os.path.dirname(__file__))
work = tempfile.mkdtemp()

# LibreOffice: formula results (number, text, boolean, error, empty text),
# booleans and errors typed in, dates and times under date formats, and
# texts long enough to go on in CONTINUE records.
wb = openpyxl.Workbook()
ws = wb.active
ws.title = "Formulas"
rows = [
    ("=2+3", "=\"x\"&\"y\"", "=1=1", "=1/0", "=\"\""),
    (True, False, "=NA()", "=SQRT(-1)", "=\"a\"+1"),
    (1.5, "text", None, "=A1*2", "=A2&\"z\""),
]
for r, row in enumerate(rows, 1):
    for c, v in enumerate(row, 1):
        if v is not None:
            ws.cell(r, c, v)
ws = wb.create_sheet("Dates")
dates = [
    (datetime.datetime(1900, 1, 1), "yyyy-mm-dd"),
    (datetime.datetime(1900, 2, 28), "yyyy-mm-dd"),
    (datetime.datetime(1900, 3, 1), "yyyy-mm-dd"),
    (datetime.datetime(2100, 3, 1), "yyyy-mm-dd"),
    (datetime.datetime(9999, 12, 31), "yyyy-mm-dd"),
    (datetime.datetime(2024, 3, 5, 3, 4, 5, 678000), "yyyy-mm-dd hh:mm:ss.000"),
    (datetime.time(13, 45, 30), "hh:mm:ss"),
    (datetime.datetime(2024, 3, 5, 10, 20), "dd/mm/yyyy hh:mm"),
]
for r, (v, fmt) in enumerate(dates, 1):
    cell = ws.cell(r, 1, v)
    cell.number_format = fmt
    ws.cell(r, 2, fmt)
ws = wb.create_sheet("Long")
ws.cell(1, 1, "".join(chr(ord("a") + i % 26) for i in range(25000)))
ws.cell(2, 1, "\u20ac" * 9000)
ws.cell(3, 1, "after")
src = os.path.join(work, "libreoffice.xlsx")
wb.save(src)
subprocess.run(["soffice", "--headless", "--calc", "--convert-to", "xls", "--outdir", work, src],
               check=True, stdout=subprocess.DEVNULL)
os.replace(os.path.join(work, "libreoffice.xls"), os.path.join(out, "libreoffice.xls"))

# xlwt: a workbook of the 1904 date system with its own number records,
# booleans and errors as BOOLERR records, a cell in the last column.
book = xlwt.Workbook()
book.dates_1904 = True
ws = book.add_sheet("Dates1904")
date = xlwt.easyxf(num_format_str="yyyy-mm-dd")
stamp = xlwt.easyxf(num_format_str="yyyy-mm-dd hh:mm:ss")
ws.write(0, 0, datetime.date(1904, 1, 1), date)
ws.write(1, 0, datetime.date(2024, 3, 5), date)
ws.write(2, 0, datetime.datetime(2024, 3, 5, 13, 45, 30), stamp)
ws.write(3, 0, 42)
ws.write(3, 1, -1.25)
ws.write(4, 0, "x" * 300)
ws.write(4, 255, "last column")
ws.write(5, 0, True)
ws.write(5, 1, False)
ws.row(5).set_cell_error(2, "#DIV/0!")
ws.row(5).set_cell_error(3, 0x2A)  # "#N/A": xlwt knows it by its code only
ws.row(5).set_cell_error(4, "#NULL!")
book.save(os.path.join(out, "xlwt-1904.xls"))
