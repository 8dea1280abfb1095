#!/usr/bin/python3
"""Workbooks for timing and measuring the workbook readers (qvdtool sheets):
a 100,000 x 12 sheet written by xlsxwriter, and small hostile packages whose
parts inflate to hundreds of MB of empty items.

Usage: bench/make_workbooks.py FOLDER
Then e.g.: /usr/bin/time -v build/bench/qvdtool sheets FOLDER/rows100k.xlsx
"""
import datetime
import os
import sys
import zipfile

import xlsxwriter

REL = "http://schemas.openxmlformats.org/officeDocument/2006/relationships/"
NS = "http://schemas.openxmlformats.org/spreadsheetml/2006/main"


def big(path, rows=100_000):
    wb = xlsxwriter.Workbook(path)
    ws = wb.add_worksheet("Data")
    date = wb.add_format({"num_format": "yyyy-mm-dd"})
    stamp = wb.add_format({"num_format": "yyyy-mm-dd hh:mm:ss"})
    ws.write_row(0, 0, ["Id", "Name", "City", "Amount", "Count", "When", "At",
                        "Code", "Ratio", "Flag", "Note", "Group"])
    day = datetime.date(2020, 1, 1)
    at = datetime.datetime(2020, 1, 1, 8, 30)
    for r in range(1, rows):
        ws.write_number(r, 0, r)
        ws.write_string(r, 1, "Name %d" % r)
        ws.write_string(r, 2, "City %d" % (r % 500))
        ws.write_number(r, 3, r * 1.25)
        ws.write_number(r, 4, r % 97)
        ws.write_datetime(r, 5, day + datetime.timedelta(days=r % 3000), date)
        ws.write_datetime(r, 6, at + datetime.timedelta(minutes=r), stamp)
        ws.write_string(r, 7, "C%06d" % (r * 7 % 1000003))
        ws.write_number(r, 8, r / 7)
        ws.write_boolean(r, 9, r % 2 == 0)
        ws.write_string(r, 10, "a longer note that repeats itself" if r % 3 else "")
        ws.write_string(r, 11, "G%d" % (r % 12))
    wb.close()


def package(path, sheet_xml, shared_xml=None):
    """An XLSX of one sheet whose sheet and shared-strings parts are given
    as byte iterables (deflated as they stream)."""
    with zipfile.ZipFile(path, "w", zipfile.ZIP_DEFLATED, compresslevel=9) as z:
        z.writestr("_rels/.rels",
                   '<Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships">'
                   '<Relationship Id="r" Type="%sofficeDocument" Target="xl/workbook.xml"/></Relationships>' % REL)
        rels = ('<Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships">'
                '<Relationship Id="s1" Type="%sworksheet" Target="sheet1.xml"/>' % REL)
        if shared_xml is not None:
            rels += '<Relationship Id="ss" Type="%ssharedStrings" Target="sharedStrings.xml"/>' % REL
        z.writestr("xl/_rels/workbook.xml.rels", rels + "</Relationships>")
        z.writestr("xl/workbook.xml",
                   '<workbook xmlns="%s" xmlns:r="%s"><sheets><sheet name="S" r:id="s1"/></sheets></workbook>'
                   % (NS, REL[:-1]))
        for name, parts in (("xl/sheet1.xml", sheet_xml), ("xl/sharedStrings.xml", shared_xml)):
            if parts is None:
                continue
            with z.open(name, "w", force_zip64=True) as f:
                for piece in parts:
                    f.write(piece)


def repeated(head, item, count, tail, per_write=1 << 16):
    yield head
    while count > 0:
        n = min(count, per_write)
        yield item * n
        count -= n
    yield tail


def hostile(folder):
    sheet = b'<worksheet xmlns="%s"><sheetData><row r="1"><c r="A1" t="s"><v>0</v></c></row></sheetData></worksheet>' % NS.encode()
    package(os.path.join(folder, "shared30M.xlsx"), [sheet],
            repeated(b'<sst xmlns="%s">' % NS.encode(), b"<si/>", 30_000_000, b"</sst>"))
    package(os.path.join(folder, "rows.xlsx"),
            repeated(b'<worksheet xmlns="%s"><sheetData>' % NS.encode(), b"<row/>", 60_000_000,
                     b"</sheetData></worksheet>"))
    package(os.path.join(folder, "cells.xlsx"),
            repeated(b'<worksheet xmlns="%s"><sheetData><row>' % NS.encode(), b"<c/>", 80_000_000,
                     b"</row></sheetData></worksheet>"))


if __name__ == "__main__":
    folder = sys.argv[1] if len(sys.argv) > 1 else "."
    os.makedirs(folder, exist_ok=True)
    hostile(folder)
    big(os.path.join(folder, "rows100k.xlsx"))
