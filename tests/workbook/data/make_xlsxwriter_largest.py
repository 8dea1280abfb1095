#!/usr/bin/python3
"""Writes xlsxwriter-largest.xlsx: XlsxWriter writes the largest doubles as
1.797693134862316E+308, just past the range of a double, here between
plain cells of sheet "M".
Usage: make_xlsxwriter_largest.py [OUT]"""
import sys

import xlsxwriter

wb = xlsxwriter.Workbook(sys.argv[1] if len(sys.argv) > 1 else "xlsxwriter-largest.xlsx")
ws = wb.add_worksheet("M")
ws.write_row(0, 0, ["before"])
ws.write_row(1, 0, [1.7976931348623157e308, -1.7976931348623157e308, 5e-324, 1])
ws.write_row(2, 0, ["after"])
wb.close()
