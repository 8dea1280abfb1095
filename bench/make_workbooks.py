#!/usr/bin/python3
"""Workbooks for timing and measuring the workbook readers (qvdtool sheets):
a 100,000 x 12 sheet written by xlsxwriter, an XLSB of 1,025,000 x 20
numbers written record by record here (no Debian program writes XLSB) and
an XLSX of the same cells, and small hostile packages whose parts inflate to
hundreds of MB of empty items.

Usage: bench/make_workbooks.py FOLDER
Then e.g.: /usr/bin/time -v build/bench/qvdtool sheets FOLDER/rows100k.xlsx
"""
import datetime
import os
import struct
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


def xlsb_record(rtype, body=b""):
    """A binary record: type and size in 7-bit groups, low first."""
    out = bytearray()
    for value, most in ((rtype, 2), (len(body), 4)):
        for _ in range(most):
            out.append((value & 0x7F) | (0x80 if value > 0x7F else 0))
            value >>= 7
            if not value:
                break
    return bytes(out) + body


def big_xlsb(path, rows=1_025_000, columns=20):
    """One sheet of RK numbers in short cell records (as Excel writes a
    sheet of numbers), 20.5 M cells; its part inflates 26 times."""
    wide = lambda t: struct.pack("<I", len(t)) + t.encode("utf-16-le")
    with zipfile.ZipFile(path, "w", zipfile.ZIP_DEFLATED, compresslevel=6) as z:
        z.writestr("[Content_Types].xml",
                   '<Types xmlns="http://schemas.openxmlformats.org/package/2006/content-types">'
                   '<Default Extension="bin" ContentType="application/vnd.ms-excel.sheet.binary.macroEnabled.main"/>'
                   "</Types>")
        z.writestr("_rels/.rels",
                   '<Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships">'
                   '<Relationship Id="r" Type="%sofficeDocument" Target="xl/workbook.bin"/></Relationships>' % REL)
        z.writestr("xl/_rels/workbook.bin.rels",
                   '<Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships">'
                   '<Relationship Id="s1" Type="%sworksheet" Target="sheet1.bin"/></Relationships>' % REL)
        z.writestr("xl/workbook.bin", xlsb_record(131) + xlsb_record(143) +
                   xlsb_record(156, struct.pack("<II", 0, 1) + wide("s1") + wide("Data")) +
                   xlsb_record(144) + xlsb_record(132))
        with z.open("xl/sheet1.bin", "w", force_zip64=True) as f:
            f.write(xlsb_record(129) + xlsb_record(145))
            # A row header (type 0, 17 bytes), then short RK cells (type 13,
            # 8 bytes: style, flags, the RK integer).
            row = struct.Struct("<BBIIHBBBI" + "BBHBBI" * columns)
            chunk = []
            for r in range(rows):
                args = [0, 17, r, 0, 300, 0, 0, 0, 0]
                for c in range(columns):
                    args += [13, 8, 0, 0, 0, (r + c) << 2 | 2]
                chunk.append(row.pack(*args))
                if len(chunk) == 10_000:
                    f.write(b"".join(chunk))
                    chunk.clear()
            f.write(b"".join(chunk) + xlsb_record(146) + xlsb_record(130))


def big_xlsx_numbers(path, rows=1_025_000, columns=20):
    """The cells of big_xlsb in an XLSX, to compare the two readers; its
    part inflates 62 times."""
    def sheet():
        yield b'<worksheet xmlns="%s"><sheetData>' % NS.encode()
        chunk = []
        for r in range(rows):
            chunk.append(b"<row>" + b"".join(b"<c><v>%d</v></c>" % (r + c) for c in range(columns)) + b"</row>")
            if len(chunk) == 10_000:
                yield b"".join(chunk)
                chunk.clear()
        yield b"".join(chunk) + b"</sheetData></worksheet>"
    package(path, sheet())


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
    big_xlsb(os.path.join(folder, "cells20m.xlsb"))
    big_xlsx_numbers(os.path.join(folder, "cells20m.xlsx"))
