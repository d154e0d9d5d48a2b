#!/usr/bin/python3
"""Writes the hand-made .xls fixtures of the formula tests, record by record:

  biff8_formulas.xls  BIFF8: every operand and operator class, 3-D and external references,
                      external and add-in names, sheet-level names, array constants, all error
                      constants, variable-argument functions, space attributes, a shared formula
  biff5_formulas.xls  BIFF5 (Excel 95): the BIFF5 token layouts, 8-bit texts, 3-D references
                      into the own workbook, a sheet's own link table, BIFF5 defined names

  make_biff_books.py OUTDIR [--expected]

With --expected it also has LibreOffice (libreoffice-calc-nogui) save each as .xlsx and writes
the formula texts openpyxl reads from those (expected_texts.py) as biff8_formulas.txt and
biff5_formulas.txt. The tests read only the committed files.
"""
import os
import struct
import subprocess
import sys
import tempfile

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))

# ---- compound document -------------------------------------------------------------------

ENDOFCHAIN, FREESECT, FATSECT = 0xFFFFFFFE, 0xFFFFFFFF, 0xFFFFFFFD


def dir_entry(name, kind, child, start, size):
    encoded = (name + "\0").encode("utf-16-le")
    e = encoded.ljust(64, b"\0") + struct.pack("<HBB", len(encoded), kind, 1)
    e += struct.pack("<iii", -1, -1, child) + b"\0" * 16 + struct.pack("<I", 0) + b"\0" * 16
    return e + struct.pack("<IQ", start, size)


def compound(stream_name, data):
    """One stream in a version 3 compound document; the stream is padded past the mini-stream
    cutoff so that it lives in ordinary sectors."""
    data = data.ljust(max(4096, (len(data) + 511) // 512 * 512), b"\0")
    n = len(data) // 512
    dir_sector = n
    fat_sector = n + 1
    fat = list(range(1, n)) + [ENDOFCHAIN, ENDOFCHAIN, FATSECT]
    fat += [FREESECT] * (128 - len(fat))
    header = b"\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1" + b"\0" * 16
    header += struct.pack("<HHHHH", 0x3E, 3, 0xFFFE, 9, 6) + b"\0" * 6
    header += struct.pack("<IIIIIIIII", 0, 1, dir_sector, 0, 4096, ENDOFCHAIN, 0, ENDOFCHAIN, 0)
    header += struct.pack("<I", fat_sector) + struct.pack("<I", FREESECT) * 108
    directory = dir_entry("Root Entry", 5, 1, ENDOFCHAIN, 0) + dir_entry(stream_name, 2, -1, 0, len(data))
    directory = directory.ljust(512, b"\0")
    return header + data + directory + b"".join(struct.pack("<I", v) for v in fat)


# ---- records -------------------------------------------------------------------------------


def rec(rid, data=b""):
    return struct.pack("<HH", rid, len(data)) + data


def u16(v):
    return struct.pack("<H", v & 0xFFFF)


def s16(v):
    return struct.pack("<h", v)


def num(v):
    return struct.pack("<d", v)


def ustr8(text):  # BIFF8 string with an 8-bit count and option byte
    wide = any(ord(c) > 255 for c in text)
    return bytes([len(text), 1 if wide else 0]) + text.encode("utf-16-le" if wide else "latin-1")


def ustr16(text):  # BIFF8 string with a 16-bit count and option byte
    wide = any(ord(c) > 255 for c in text)
    return u16(len(text)) + bytes([1 if wide else 0]) + text.encode("utf-16-le" if wide else "latin-1")


class Book:
    def __init__(self, biff8):
        self.biff8 = biff8

    def bof(self, kind):
        if self.biff8:
            return rec(0x0809, struct.pack("<HHHHII", 0x0600, kind, 0x0DBB, 0x07CC, 0, 6))
        return rec(0x0809, struct.pack("<HHHH", 0x0500, kind, 0x0DBB, 0x07CC))

    def boundsheet(self, name):
        if self.biff8:
            return rec(0x0085, struct.pack("<IBB", 0, 0, 0) + ustr8(name))
        return rec(0x0085, struct.pack("<IBB", 0, 0, 0) + bytes([len(name)]) + name.encode("cp1252"))

    def font(self):
        name = "Arial"
        if self.biff8:
            return rec(0x0031, struct.pack("<HHHHHBBBB", 200, 0, 0x7FFF, 400, 0, 0, 0, 0, 0) + ustr8(name))
        return rec(0x0031, struct.pack("<HHHHHBBBB", 200, 0, 0x7FFF, 400, 0, 0, 0, 0, 0) + bytes([len(name)]) +
                   name.encode())

    def xf(self, style):
        kind = 0xFFF5 if style else 0x0001
        if self.biff8:
            return rec(0x00E0, struct.pack("<HHHBBBBIIH", 0, 0, kind, 0x20, 0, 0, 0, 0, 0, 0x20C0))
        return rec(0x00E0, struct.pack("<HHHHHHHH", 0, 0, kind, 0x20, 0x20C0, 0, 0, 0))

    # Every sheet tells its used area: LibreOffice stops reading sheets after one without records.
    def dimensions(self):
        if self.biff8:
            return rec(0x0200, struct.pack("<IIHHH", 0, 100, 0, 10, 0))
        return rec(0x0200, struct.pack("<HHHHH", 0, 100, 0, 10, 0))

    def formula(self, row, col, rgce, extra=b"", shared=False):
        head = struct.pack("<HHH", row, col, 15) + num(0.0) + u16(0x08 if shared else 0) + struct.pack("<I", 0)
        return rec(0x0006, head + u16(len(rgce)) + rgce + extra)

    # A BIFF5 name of a sheet also names that sheet's EXTERNSHEET record (`ixals`, 1-based).
    def name(self, text, rgce, itab=0, builtin=None, extra=b"", ixals=0):
        options = 0x20 if builtin is not None else 0
        if self.biff8:
            raw = bytes([0, builtin]) if builtin is not None else ustr8(text)[1:]
            n = 1 if builtin is not None else len(text)
        else:
            raw = bytes([builtin]) if builtin is not None else text.encode("cp1252")
            n = len(raw)
        head = struct.pack("<HBBHHHBBBB", options, 0, n, len(rgce), ixals, itab, 0, 0, 0, 0)
        return rec(0x0018, head + raw + rgce + extra)

    def workbook(self, globals_recs, sheets):
        """Globals (records before and after the sheet list) and the sheets; each BOUNDSHEET
        holds the position of its sheet's BOF."""
        bound = [self.boundsheet(name) for name, _ in sheets]
        head = self.bof(0x0005) + b"".join(globals_recs[0])
        tail = b"".join(globals_recs[1]) + rec(0x000A)
        pos = len(head) + sum(len(x) for x in bound) + len(tail)
        bodies = []
        for i, (_, recs) in enumerate(sheets):
            bound[i] = bound[i][:4] + struct.pack("<I", pos) + bound[i][8:]
            body = self.bof(0x0010) + self.dimensions() + b"".join(recs) + rec(0x000A)
            bodies.append(body)
            pos += len(body)
        out = head + b"".join(bound) + tail + b"".join(bodies)
        return compound("Workbook" if self.biff8 else "Book", out)

    def styles(self):
        return [rec(0x0042, u16(1200 if self.biff8 else 1252))] + [self.font()] * 5 + \
            [self.xf(True)] * 15 + [self.xf(False)]


# ---- tokens (classes: R 0x00/0x20 reference, V 0x40 value, A 0x60 array) -------------------

R, V, A = 0x00, 0x20, 0x40


def t_int(v):
    return b"\x1E" + u16(v)


def t_num(v):
    return b"\x1F" + num(v)


def t_bool(v):
    return b"\x1D" + bytes([1 if v else 0])


def t_err(code):
    return b"\x1C" + bytes([code])


def t_str8(text):
    return b"\x17" + ustr8(text)


def t_str5(text):
    raw = text.encode("cp1252")
    return b"\x17" + bytes([len(raw)]) + raw


def colword(col, col_rel=True, row_rel=True):
    return col | (0x4000 if col_rel else 0) | (0x8000 if row_rel else 0)


def t_ref8(row, col, cls=R, col_rel=True, row_rel=True):
    return bytes([0x24 + cls]) + u16(row) + u16(colword(col, col_rel, row_rel))


def t_area8(r1, r2, c1, c2, cls=R, rel=True):
    return bytes([0x25 + cls]) + u16(r1) + u16(r2) + u16(colword(c1, rel, rel)) + u16(colword(c2, rel, rel))


def t_ref3d8(xti, row, col, cls=R, rel=False):
    return bytes([0x3A + cls]) + u16(xti) + u16(row) + u16(colword(col, rel, rel))


def t_area3d8(xti, r1, r2, c1, c2, cls=R, rel=False):
    return bytes([0x3B + cls]) + u16(xti) + u16(r1) + u16(r2) + u16(colword(c1, rel, rel)) + u16(colword(c2, rel, rel))


def rowword5(row, col_rel=True, row_rel=True):
    return row | (0x4000 if col_rel else 0) | (0x8000 if row_rel else 0)


def t_ref5(row, col, cls=R, rel=True):
    return bytes([0x24 + cls]) + u16(rowword5(row, rel, rel)) + bytes([col])


def t_area5(r1, r2, c1, c2, cls=R, rel=True):
    return bytes([0x25 + cls]) + u16(rowword5(r1, rel, rel)) + u16(rowword5(r2, rel, rel)) + bytes([c1, c2])


def t_ref3d5(ixals, first, last, row, col, cls=R, rel=False):
    return bytes([0x3A + cls]) + s16(ixals) + b"\0" * 8 + s16(first) + s16(last) + u16(rowword5(row, rel, rel)) + \
        bytes([col])


def t_area3d5(ixals, first, last, r1, r2, c1, c2, cls=R, rel=False):
    return bytes([0x3B + cls]) + s16(ixals) + b"\0" * 8 + s16(first) + s16(last) + u16(rowword5(r1, rel, rel)) + \
        u16(rowword5(r2, rel, rel)) + bytes([c1, c2])


def t_func(fid, cls=V):
    return bytes([0x21 + cls]) + u16(fid)


def t_funcvar(fid, argc, cls=V):
    return bytes([0x22 + cls]) + bytes([argc]) + u16(fid)


def t_attr(flags, data=0):
    return b"\x19" + bytes([flags]) + u16(data)


def t_space(kind, count):
    return b"\x19\x40" + bytes([kind, count])


ADD, SUB, MUL, DIV, POW, CAT, LT, LE, EQ, GE, GT, NE, ISECT, UNION, RANGE, UPLUS, UMINUS, PERCENT, PAREN, MISS = \
    [bytes([i]) for i in (3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20, 21, 22)]
ERRORS = [0x00, 0x07, 0x0F, 0x17, 0x1D, 0x24, 0x2A]


def array_extra(rows, biff8):
    # BIFF8 stores the column and row counts less one, BIFF5 as they are.
    less = 1 if biff8 else 0
    out = bytes([len(rows[0]) - less]) + u16(len(rows) - less)
    for row in rows:
        for v in row:
            if isinstance(v, bool):
                out += b"\x04" + bytes([1 if v else 0]) + b"\0" * 7
            elif isinstance(v, (int, float)):
                out += b"\x01" + num(v)
            elif isinstance(v, str) and v.startswith("#"):
                out += b"\x10" + bytes([{"#DIV/0!": 0x07, "#N/A": 0x2A}[v]]) + b"\0" * 7
            elif biff8:
                out += b"\x02" + ustr16(v)
            else:
                raw = v.encode("cp1252")
                out += b"\x02" + bytes([len(raw)]) + raw
    return out


# ---- BIFF8 book ----------------------------------------------------------------------------

SHEETS = ["Data", "My Sheet", "Bob's", "Sheet4", "Calc"]


def biff8_formulas():
    b = Book(True)
    # EXTERNSHEET entries: 0 Data, 1 My Sheet, 2 Data:Sheet4, 3 [ext]Sheet1, 4 [ext]Other Sheet,
    # 5 the external names of ext.xls, 6 add-in functions, 7 Bob's, 8 a deleted sheet, 9 Calc
    link = [
        rec(0x01AE, u16(len(SHEETS)) + u16(0x0401)),
        rec(0x01AE, u16(2) + ustr16("\x01\x01Cdir\x03ext.xls") + ustr16("Sheet1") + ustr16("Other Sheet")),
        rec(0x0023, u16(0) + b"\0\0\0\0" + ustr8("ExtName") + u16(7) + t_ref3d8(3, 0, 0)),
        rec(0x0059, s16(1) + u16(0)),
        rec(0x005A, bytes([0, 0]) + u16(0) + b"\x01" + num(42.0)),
        rec(0x01AE, u16(1) + u16(0x3A01)),
        rec(0x0023, u16(0) + b"\0\0\0\0" + ustr8("ISODD") + u16(2) + t_err(0x17)),
        rec(0x0017, u16(10) + b"".join(u16(s) + u16(f) + u16(l) for s, f, l in [
            (0, 0, 0), (0, 1, 1), (0, 0, 3), (1, 0, 0), (1, 1, 1), (1, 0xFFFE, 0xFFFE), (2, 0xFFFE, 0xFFFE),
            (0, 2, 2), (0, 0xFFFF, 0xFFFF), (0, 4, 4)])),
    ]
    names = [
        b.name("Rate", t_ref3d8(0, 0, 0)),
        b.name("LocalN", t_ref3d8(1, 0, 0), itab=2),
        b.name("Expr", t_ref3d8(0, 0, 0, V) + t_int(2) + MUL + t_int(1) + ADD),
        b.name("Arr", b"\x60" + b"\0" * 7, extra=array_extra([[1, "x"], [True, "#DIV/0!"]], True)),
        b.name("Span", t_area3d8(2, 0, 2, 0, 1)),
        b.name("", t_area3d8(9, 0, 4, 0, 3), itab=5, builtin=6),
    ]
    data_cells = [rec(0x0203, struct.pack("<HHH", r, c, 15) + num(r * 10 + c)) for r in range(5) for c in range(4)]
    cells = []
    formulas = [
        # every binary operator, with operands of the three classes
        t_ref8(0, 0, V) + t_ref8(0, 1, V) + ADD,
        t_ref8(0, 0, V) + t_int(1) + t_int(2) + MUL + t_int(3) + t_int(2) + POW + DIV + SUB,
        t_str8("a") + t_ref8(0, 2, V) + CAT,
        t_int(1) + t_int(2) + LT, t_int(1) + t_int(2) + LE, t_int(1) + t_int(2) + EQ,
        t_int(1) + t_int(2) + GE, t_int(1) + t_int(2) + GT, t_int(1) + t_int(2) + NE,
        t_ref8(0, 0, V) + UMINUS + t_int(2) + POW, t_ref8(0, 0, V) + UPLUS, t_int(5) + PERCENT + UMINUS,
        t_int(1) + t_int(2) + ADD + PAREN + t_int(3) + MUL,
        # reference operators
        t_area8(0, 2, 0, 1) + t_area8(1, 3, 1, 2) + ISECT + t_funcvar(4, 1),
        t_ref8(0, 0) + t_ref8(1, 1) + UNION + PAREN + t_funcvar(4, 1),
        b"\x29" + u16(11) + t_ref8(0, 0) + t_ref8(1, 1) + UNION + PAREN + t_funcvar(4, 1),
        t_ref8(0, 0) + t_ref8(2, 1) + RANGE + t_funcvar(4, 1),
        # constants
        t_int(0) + t_int(65535) + ADD, t_num(1.5) + t_num(-0.25) + MUL, t_num(1e20), t_num(123456789012.0),
        t_bool(True) + t_bool(False) + ADD, t_str8("") + t_str8("a\"b") + CAT, t_str8("Grüße ĳ €"),
        # all seven error constants
        *[t_err(code) for code in ERRORS],
        # array constants (values in the extra data)
        (b"\x60" + b"\0" * 7 + t_funcvar(4, 1), array_extra([[1, 2], [3, 4]], True)),
        (b"\x40" + b"\0" * 7, array_extra([[1, "x", True, "#N/A"]], True)),
        (b"\x40" + b"\0" * 7 + b"\x40" + b"\0" * 7 + t_func(165, A),
         array_extra([[1, 2]], True) + array_extra([[3], [4]], True)),
        # references in each class, absolute and relative, and their error forms
        t_ref8(1, 1, R, False, False), t_ref8(1, 1, V, True, False), t_ref8(1, 1, A, False, True),
        t_area8(0, 1, 0, 1, V, False), t_area8(0, 65535, 0, 0) + t_funcvar(4, 1), b"\x2A" + b"\0" * 4,
        b"\x2B" + b"\0" * 8 + t_funcvar(4, 1),
        # 3-D references: own sheets, a range of sheets, another workbook, a deleted sheet
        t_ref3d8(0, 0, 0), t_ref3d8(1, 1, 1, V, True), t_area3d8(2, 0, 1, 0, 1) + t_funcvar(4, 1),
        t_ref3d8(7, 0, 0), t_ref3d8(3, 0, 0), t_area3d8(4, 0, 1, 0, 1) + t_funcvar(4, 1),
        b"\x3C" + u16(0) + b"\0" * 4, b"\x3D" + u16(2) + b"\0" * 8 + t_funcvar(4, 1), t_ref3d8(8, 0, 0),
        # names: workbook level, another sheet's, external, add-in function
        b"\x23" + u16(1) + u16(0) + t_int(2) + MUL, b"\x43" + u16(2) + u16(0), b"\x23" + u16(5) + u16(0) +
        t_funcvar(4, 1), b"\x59" + u16(5) + u16(1) + u16(0),
        b"\x39" + u16(6) + u16(1) + u16(0) + t_int(3) + t_funcvar(255, 2),
        # functions: fixed (MID has three), variable with 1 to 4 arguments, missing arguments
        t_func(19), t_ref8(0, 2, V) + t_int(2) + t_int(3) + t_func(31),
        t_str8("x") + t_int(3) + t_func(30), t_ref8(0, 0, V) + t_func(24),
        t_ref8(0, 0, V) + t_int(1) + GT + t_attr(0x02, 7) + t_str8("big") + t_attr(0x08, 10) + t_str8("small") +
        t_attr(0x08, 3) + t_funcvar(1, 3),
        t_ref8(0, 0, V) + t_attr(0x02, 7) + MISS + t_attr(0x08, 7) + t_int(2) + t_attr(0x08, 3) + t_funcvar(1, 3),
        t_int(2) + t_attr(0x04, 2) + u16(6) + u16(10) + u16(14) + t_str8("a") + t_attr(0x08, 8) + t_str8("b") +
        t_attr(0x08, 4) + t_funcvar(100, 3),
        t_area8(0, 4, 0, 0) + t_attr(0x10, 0), t_attr(0x01, 0) + t_func(63) + t_func(74) + ADD,
        t_int(1) + t_int(2) + t_int(3) + t_int(4) + t_funcvar(4, 4), t_ref8(0, 0, V) + t_funcvar(8, 1, R),
        t_funcvar(8, 0, R), t_str8("A1") + t_funcvar(148, 1, R), t_err(0x2A) + t_func(261),
        # spaces written in front of tokens
        t_int(1) + t_space(0, 1) + t_int(2) + t_space(0, 2) + ADD,
        t_int(1) + t_int(2) + ADD + t_space(2, 1) + t_space(4, 1) + PAREN,
    ]
    for i, f in enumerate(formulas):
        rgce, extra = f if isinstance(f, tuple) else (f, b"")
        cells.append(b.formula(i, 5, rgce, extra))
    # a shared formula over G1:G3: =A1*2 relative to each cell
    cells.append(b.formula(0, 6, b"\x01" + u16(0) + u16(6), shared=True))
    shared = b"\x4C" + u16(0) + u16(0xC000 | 0xFA) + t_int(2) + MUL
    cells.append(rec(0x04BC, u16(0) + u16(2) + bytes([6, 6, 0, 3]) + u16(len(shared)) + shared))
    for r in (1, 2):
        cells.append(b.formula(r, 6, b"\x01" + u16(0) + u16(6), shared=True))
    local = [b.formula(0, 1, b"\x43" + u16(2) + u16(0) + t_int(1) + ADD)]
    sheets = [("Data", data_cells), ("My Sheet", local + [rec(0x0203, struct.pack("<HHH", 0, 0, 15) + num(5))]),
              ("Bob's", []), ("Sheet4", []), ("Calc", data_cells + cells)]
    return b.workbook((b.styles(), link + names), sheets)


# ---- BIFF5 book ----------------------------------------------------------------------------


def biff5_formulas():
    b = Book(False)
    glob = [rec(0x0016, u16(3)), rec(0x0017, b"\x05\x03Data"), rec(0x0017, b"\x09\x03My Sheet"),
            rec(0x0017, b"\x01\x04")]
    names = [
        b.name("Rate", t_ref3d5(-1, 0, 0, 0, 0)),
        b.name("LocalN", t_ref3d5(-2, 1, 1, 0, 0), itab=2, ixals=2),
        b.name("Expr", t_ref3d5(-1, 0, 0, 0, 0, V) + t_int(2) + MUL),
    ]
    # The sheet's own link table: the own sheets it names and a sheet of another workbook.
    external = b"\x01\x01Cdir\x03[ext.xls]Sheet1"
    local = [rec(0x0016, u16(3)), rec(0x0017, b"\x05\x03Data"), rec(0x0017, bytes([len(external)]) + external),
             rec(0x0017, b"\x07\x03Sheet4")]
    data_cells = [rec(0x0203, struct.pack("<HHH", r, c, 15) + num(r * 10 + c)) for r in range(5) for c in range(4)]
    formulas = [
        t_ref5(0, 0, V) + t_ref5(0, 1, V) + ADD, t_int(1) + t_int(2) + MUL + t_num(0.5) + SUB,
        t_str5("text") + t_str5("Grüße") + CAT, t_str5("") + t_str5('a"b') + CAT,
        t_ref5(1, 1, R, False), t_area5(0, 2, 0, 1, R, False) + t_funcvar(4, 1), t_area5(0, 1, 0, 1, V) +
        t_funcvar(5, 1), b"\x2A" + b"\0" * 3, b"\x2B" + b"\0" * 6 + t_funcvar(4, 1),
        t_ref3d5(-1, 0, 0, 0, 0), t_ref3d5(-2, 1, 1, 1, 1, V, True), t_area3d5(-1, 0, 3, 0, 1, 0, 1) + t_funcvar(4, 1),
        t_ref3d5(2, 0, 0, 0, 0), b"\x3C" + s16(-1) + b"\0" * 8 + s16(-1) + s16(-1) + b"\0" * 3,
        b"\x23" + u16(1) + b"\0" * 12 + t_int(2) + MUL, b"\x43" + u16(2) + b"\0" * 12,
        (b"\x60" + b"\0" * 7 + t_funcvar(4, 1), array_extra([[1, "x"], [True, "#N/A"]], False)),
        t_ref5(0, 2, V) + t_int(2) + t_int(3) + t_func(31), t_ref5(0, 0, V) + t_int(1) + GT + t_attr(0x02, 7) +
        t_str5("y") + t_attr(0x08, 6) + t_str5("n") + t_attr(0x08, 3) + t_funcvar(1, 3),
        *[t_err(code) for code in ERRORS], t_bool(True), t_int(1) + t_int(2) + ADD + PAREN + UMINUS + PERCENT,
    ]
    cells = []
    for i, f in enumerate(formulas):
        rgce, extra = f if isinstance(f, tuple) else (f, b"")
        cells.append(b.formula(i, 5, rgce, extra))
    sheets = [("Data", data_cells), ("My Sheet", [rec(0x0203, struct.pack("<HHH", 0, 0, 15) + num(5))]),
              ("Bob's", []), ("Sheet4", []), ("Calc", local + data_cells + cells)]
    return b.workbook((b.styles(), glob + names), sheets)


def main():
    outdir = os.path.abspath(sys.argv[1])
    books = {"biff8_formulas": biff8_formulas(), "biff5_formulas": biff5_formulas()}
    for name, data in books.items():
        with open(os.path.join(outdir, name + ".xls"), "wb") as f:
            f.write(data)
    if "--expected" in sys.argv:
        from expected_texts import write_expected
        with tempfile.TemporaryDirectory() as tmp:
            for name in books:
                subprocess.run(["soffice", "--headless", "--convert-to", "xlsx", "--outdir", tmp,
                                os.path.join(outdir, name + ".xls")],
                               check=True, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
                write_expected(os.path.join(tmp, name + ".xlsx"), os.path.join(outdir, name + ".txt"))


if __name__ == "__main__":
    main()
