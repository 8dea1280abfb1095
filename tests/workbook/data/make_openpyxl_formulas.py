#!/usr/bin/python3
"""Writes openpyxl-formulas.xlsx: formulas that openpyxl stores without
their results (<f>..</f><v></v>), between plain cells.
Usage: make_openpyxl_formulas.py [OUT]"""
import sys

from openpyxl import Workbook

wb = Workbook()
ws = wb.active
ws.title = "Sums"
ws.append(["a", "b", "sum"])
ws.append([1, 2, "=A2+B2"])
ws.append([3, 4.5, "=SUM(A3:B3)"])
ws["D4"] = "after"
wb.save(sys.argv[1] if len(sys.argv) > 1 else "openpyxl-formulas.xlsx")
