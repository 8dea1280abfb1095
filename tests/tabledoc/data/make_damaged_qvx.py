#!/usr/bin/python3
"""Makes two small damaged QVX files as they are met in the wild:
  texts-not-utf8.qvx: texts of Windows-1252 and cut UTF-8 bytes where the
      format wants UTF-8 (in a counted text field and in a dual field);
  line-ends-converted.qvx: a file whose LF bytes a transfer in text mode made
      CR LF, which puts a 0x0D inside a double and shifts every byte after it.
Usage: make_damaged_qvx.py [OUTPUT_FOLDER]"""
import os
import struct
import sys

out = os.path.abspath(sys.argv[1] if len(sys.argv) > 1 else os.path.dirname(__file__))


def header(fields):
    h = ('<?xml version="1.0" encoding="UTF-8" standalone="yes"?>\r\n<QvxTableHeader>\r\n'
         '<MajorVersion>1</MajorVersion>\r\n<MinorVersion>0</MinorVersion>\r\n'
         '<TableName>T</TableName>\r\n<UsesSeparatorByte>true</UsesSeparatorByte>\r\n<Fields>\r\n')
    for name, kind in fields:
        if kind == 'text':
            h += ('<QvxFieldHeader><FieldName>%s</FieldName><Type>QVX_TEXT</Type><Extent>QVX_COUNTED</Extent>'
                  '<NullRepresentation>QVX_NULL_NEVER</NullRepresentation><CodePage>65001</CodePage>'
                  '<ByteWidth>2</ByteWidth></QvxFieldHeader>\r\n' % name)
        else:
            h += ('<QvxFieldHeader><FieldName>%s</FieldName><Type>QVX_QV_DUAL</Type><Extent>QVX_QV_SPECIAL</Extent>'
                  '<NullRepresentation>QVX_NULL_NEVER</NullRepresentation></QvxFieldHeader>\r\n' % name)
    return (h + '</Fields>\r\n</QvxTableHeader>\r\n').encode() + b'\0'


def counted(b):
    return struct.pack('<H', len(b)) + b


def dual_text(b):
    return b'\x04' + b + b'\0'


def dual_double(v):
    return b'\x02' + struct.pack('<d', v)


# Record 1 sound, record 2 a Windows-1252 text, record 3 a UTF-8 sequence cut
# short and a stray continuation byte in the dual.
records = [
    (counted('Zürich'.encode()), dual_text(b'ok')),
    (counted(b'Ph\x97lipsburg'), dual_text(b'ok')),
    (counted(b'a\xe2\x82'), dual_text(b'\x80b')),
]
with open(os.path.join(out, 'texts-not-utf8.qvx'), 'wb') as f:
    f.write(header([('Name', 'text'), ('Code', 'dual')]))
    for r in records:
        f.write(b'\x1e' + b''.join(r))
    f.write(b'\x1c')

# Record 2's double holds a 0x0A; after the conversion the double read ends
# one byte early and its last byte, 0x41, is read as field B's value marker.
odd = struct.unpack('<d', b'\x00\x00\x0a\x00\x00\x00\x59\x41')[0]
body = b''
for v in (1.5, odd, 2.5):
    body += b'\x1e' + dual_double(v) + dual_text(b'x')
with open(os.path.join(out, 'line-ends-converted.qvx'), 'wb') as f:
    f.write(header([('A', 'dual'), ('B', 'dual')]) + (body + b'\x1c').replace(b'\n', b'\r\n'))
