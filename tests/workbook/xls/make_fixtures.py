#!/usr/bin/python3
"""Writes the small .xls fixtures of the reader tests from BIFF records, each file showing one
kind of valid (or damaged) workbook that the reader must handle. (The fixtures with a .fods
beside them were made from it by LibreOffice: soffice --convert-to xls NAME.fods.)
Usage: make_fixtures.py [FOLDER]          writes every fixture into FOLDER (default: data/ here)
       make_fixtures.py --many-sheets PATH writes a workbook stream of 100,000 sheet-list records
The fixtures are committed; run this again only to change them."""
import os
import struct
import sys

# ---- records ----


def rec(rid, data=b""):
    return struct.pack("<HH", rid, len(data)) + data


def bof(version, kind):
    """BOF of BIFF8 (version 0x0600) or BIFF5 (0x0500); kind 0x0005 globals, 0x0010 sheet."""
    if version == 0x0600:
        return rec(0x0809, struct.pack("<HHHHII", 0x0600, kind, 0x0DBB, 0x07CC, 0, 6))
    return rec(0x0809, struct.pack("<HHHH", 0x0500, kind, 0x0DBB, 0x07CC))


EOF = rec(0x000A)


def short8(text):
    """BIFF8 short string: count byte, option byte, characters (8-bit when Latin-1 fits)."""
    try:
        raw = text.encode("latin-1")
        return struct.pack("<BB", len(text), 0) + raw
    except UnicodeEncodeError:
        return struct.pack("<BB", len(text), 1) + text.encode("utf-16-le")


def boundsheet8(name, kind=0):
    return rec(0x0085, struct.pack("<IBB", 0, 0, kind) + short8(name))


def cell(row, col, xf=0):
    return struct.pack("<HHH", row, col, xf)


def number(row, col, value):
    return rec(0x0203, cell(row, col) + struct.pack("<d", value))


def boolerr(row, col, value, is_error):
    return rec(0x0205, cell(row, col) + struct.pack("<BB", value, is_error))


def labelsst(row, col, index):
    return rec(0x00FD, cell(row, col) + struct.pack("<I", index))


def sst(strings):
    body = struct.pack("<II", len(strings), len(strings))
    for s in strings:
        body += struct.pack("<HB", len(s), 1) + s.encode("utf-16-le")
    return rec(0x00FC, body)


def formula(row, col, result, tokens, options=0):
    """FORMULA with an 8-byte result field, its options and tokens."""
    return rec(0x0006, cell(row, col) + result + struct.pack("<HIH", options, 0, len(tokens)) + tokens)


def num_result(value):
    return struct.pack("<d", value)


def special_result(kind, value=0):
    """Cached result that is no number: 0 text (a STRING follows), 1 boolean, 2 error, 3 ''."""
    return struct.pack("<BBBBBBBB", kind, 0, value, 0, 0, 0, 0xFF, 0xFF)


PTG_INT_1 = b"\x1E\x01\x00"  # the constant 1


def ptg_exp(row, col):
    return struct.pack("<BHH", 0x01, row, col)


def string_records(text, wide, first_chars):
    """A STRING record holding the first `first_chars` characters of `text` and CONTINUE
    records for the rest, each starting with its option byte as Excel splits them."""
    width = 2 if wide else 1
    encoding = "utf-16-le" if wide else "latin-1"
    out = rec(0x0207, struct.pack("<HB", len(text), width - 1) + text[:first_chars].encode(encoding))
    rest = text[first_chars:]
    while rest:
        part, rest = rest[: 8223 // width], rest[8223 // width :]
        out += rec(0x003C, struct.pack("<B", width - 1) + part.encode(encoding))
    return out


def workbook8(sheets, globals_=b""):
    """A BIFF8 workbook stream: globals (with one BOUNDSHEET per sheet, each pointing at its
    sheet's BOF), then each sheet's records between BOF and EOF. `sheets` is a list of
    (name, records)."""
    head = bof(0x0600, 0x0005) + rec(0x0042, struct.pack("<H", 1200)) + globals_
    size = len(head) + sum(len(boundsheet8(name)) for name, _ in sheets) + len(EOF)
    listing, bodies = b"", b""
    for name, records in sheets:
        listing += rec(0x0085, struct.pack("<IBB", size + len(bodies), 0, 0) + short8(name))
        bodies += bof(0x0600, 0x0010) + dimensions(records) + records + EOF
    return head + listing + EOF + bodies


CELL_RECORDS = {0x0006, 0x00FD, 0x0201, 0x0203, 0x0204, 0x0205}


def dimensions(records):
    """DIMENSIONS of the cells among `records` (LibreOffice drops a sheet's first cell
    without it)."""
    last_row = last_col = -1
    at = 0
    while at < len(records):
        rid, length = struct.unpack_from("<HH", records, at)
        if rid in CELL_RECORDS:
            row, col = struct.unpack_from("<HH", records, at + 4)
            last_row, last_col = max(last_row, row), max(last_col, col)
        at += 4 + length
    return rec(0x0200, struct.pack("<IIHHH", 0, last_row + 1, 0, last_col + 1, 0))


# ---- compound document ----

ENDOFCHAIN, FREESECT, FATSECT, NOSTREAM = 0xFFFFFFFE, 0xFFFFFFFF, 0xFFFFFFFD, 0xFFFFFFFF


def dir_entry(name, kind, child, start, size):
    """A 128-byte directory entry: name, its length, type, colour (black), siblings and child,
    class id, state, two times, first sector and size."""
    encoded = (name + "\0").encode("utf-16-le") if name else b""
    return (encoded.ljust(64, b"\0") + struct.pack("<HBBIII", len(encoded), kind, 1, NOSTREAM, NOSTREAM, child)
            + b"\0" * 16 + b"\0" * 4 + b"\0" * 16 + struct.pack("<IQ", start, size))


def compound(stream, name="Workbook"):
    """A version 3 compound document holding `stream` as its only stream. Streams shorter than
    the mini-stream cutoff are padded to 4,096 bytes after their last record (readers stop at
    the last EOF), so that every stream lives in regular sectors."""
    stream = stream.ljust(4096, b"\0")
    data_sectors = (len(stream) + 511) // 512
    fat_sectors = 1
    while data_sectors + 1 + fat_sectors > 128 * fat_sectors:
        fat_sectors += 1
    if fat_sectors > 109:
        raise ValueError("stream too large for a header-only DIFAT")
    dir_sector = data_sectors
    fat = list(range(1, data_sectors)) + [ENDOFCHAIN, ENDOFCHAIN] + [FATSECT] * fat_sectors
    fat += [FREESECT] * (128 * fat_sectors - len(fat))
    difat = list(range(dir_sector + 1, dir_sector + 1 + fat_sectors)) + [FREESECT] * (109 - fat_sectors)
    header = (b"\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1" + b"\0" * 16
              + struct.pack("<HHHHH", 0x003E, 0x0003, 0xFFFE, 9, 6) + b"\0" * 6
              + struct.pack("<IIIIIIIII", 0, fat_sectors, dir_sector, 0, 4096, ENDOFCHAIN, 0, ENDOFCHAIN, 0)
              + struct.pack("<109I", *difat))
    directory = (dir_entry("Root Entry", 5, 1, ENDOFCHAIN, 0) + dir_entry(name, 2, NOSTREAM, 0, len(stream))
                 + dir_entry("", 0, NOSTREAM, 0, 0) * 2)
    return (header + stream.ljust(512 * data_sectors, b"\0") + directory
            + struct.pack("<%dI" % len(fat), *fat))


# ---- the fixtures ----


def error_codes():
    """Cached formula errors and error cells with the codes of BIFF8, #GETTING_DATA (0x2B)
    and codes that have no name."""
    rows = b""
    for r, code in enumerate([0x07, 0x2A, 0x2B, 0x99, 0xFF]):
        rows += number(r, 0, code)
        rows += formula(r, 1, special_result(2, code), PTG_INT_1)
        rows += boolerr(r, 2, code, 1)
    return compound(workbook8([("Errors", rows)]))


def long_string_results():
    """Cached text results too long for one STRING record, continued in CONTINUE records:
    UTF-16 text, 8-bit text, and 8-bit text whose continuation is UTF-16."""
    wide = "".join(chr(0x0400 + i % 200) for i in range(9000))
    narrow = "".join(chr(ord("a") + i % 26) for i in range(12000))
    mixed = "x" * 8000 + "\u05e2\u05d1\u05e8\u05d9\u05ea" * 100
    rows = (formula(0, 0, special_result(0), PTG_INT_1) + string_records(wide, True, 4110)
            + formula(1, 0, special_result(0), PTG_INT_1) + string_records(narrow, False, 8221)
            + formula(2, 0, special_result(0), PTG_INT_1)
            + rec(0x0207, struct.pack("<HB", len(mixed), 0) + mixed[:8000].encode("latin-1"))
            + rec(0x003C, b"\x01" + mixed[8000:].encode("utf-16-le"))
            + number(3, 0, 4))
    return compound(workbook8([("Texts", rows)]))


def sheet_names_in_case():
    """Sheets whose names repeat an earlier one in another letter case, one of them also the
    name the first renaming would choose."""
    sheets = [("data", number(0, 0, 1)), ("DATA", number(0, 0, 2)), ("Data_2", number(0, 0, 3)),
              ("dAtA", number(0, 0, 4))]
    return compound(workbook8(sheets))


def shared_formula_without_flag():
    """A FORMULA whose token is a ptgExp but whose shared flag is clear, followed by the
    SHRFMLA it opens and a STRING; then cells of that shared formula with the flag set; then a
    text-result formula followed by a SHRFMLA that no cell uses."""
    shared = struct.pack("<HHBBHH", 0, 2, 1, 1, 0, 3) + PTG_INT_1
    rows = (number(0, 0, 10) + number(1, 0, 20) + number(2, 0, 30)
            + formula(0, 1, special_result(0), ptg_exp(0, 1), options=0)
            + rec(0x04BC, shared) + rec(0x0207, struct.pack("<HB", 3, 0) + b"one")
            + formula(1, 1, num_result(2), ptg_exp(0, 1), options=0x08)
            + formula(2, 1, num_result(3), ptg_exp(0, 1), options=0x08)
            + formula(4, 1, special_result(0), PTG_INT_1)
            + rec(0x04BC, struct.pack("<HHBBHH", 4, 4, 1, 1, 0, 3) + PTG_INT_1)
            + rec(0x0207, struct.pack("<HB", 4, 0) + b"four"))
    return compound(workbook8([("Shared", rows)]))


def sst_index_out_of_range():
    """Text cells that point at shared strings 0, 1 and 7 of a table of two."""
    rows = labelsst(0, 0, 0) + labelsst(1, 0, 1) + labelsst(2, 0, 7) + number(3, 0, 5)
    return compound(workbook8([("Strings", rows)], globals_=sst(["first", "second"])))


def biff4_long_record():
    """A plain BIFF4 worksheet with a record longer than BIFF4's 2,080 bytes (a label of 3,000
    characters) and cells after it."""
    def bof4():
        return rec(0x0409, struct.pack("<HHH", 0, 0x0010, 0))
    text = "".join(chr(ord("A") + i % 26) for i in range(3000))
    return (bof4() + rec(0x0203, cell(0, 0) + struct.pack("<d", 1.5))
            + rec(0x0204, cell(1, 0) + struct.pack("<H", len(text)) + text.encode("latin-1"))
            + rec(0x0203, cell(2, 0) + struct.pack("<d", 2.5))
            + rec(0x0204, cell(3, 0) + struct.pack("<H", 5) + b"after") + EOF)


def biff2_long_record():
    """A plain BIFF2 worksheet with an unknown record of 2,500 bytes between its cells."""
    def cell2(row, col):
        return struct.pack("<HH", row, col) + b"\0\0\0"
    return (rec(0x0009, struct.pack("<HH", 2, 0x0010))
            + rec(0x0003, cell2(0, 0) + struct.pack("<d", 7.25))
            + rec(0x00FE, b"\x55" * 2500)
            + rec(0x0003, cell2(1, 0) + struct.pack("<d", 8.5))
            + rec(0x0004, cell2(2, 0) + b"\x04" + b"tail") + EOF)


def filepass(data, version=0x0600):
    """A workbook whose globals start with a FILEPASS record holding `data`."""
    if version == 0x0600:
        return compound(workbook8([("Locked", number(0, 0, 1))], globals_=rec(0x002F, data)))
    stream = (bof(0x0500, 0x0005) + rec(0x002F, data)
              + rec(0x0085, struct.pack("<IBBB", 0, 0, 0, 6) + b"Locked") + EOF
              + bof(0x0500, 0x0010) + EOF)
    return compound(stream, name="Book")


# ---- records beside the cells ----


def utf16z(text):
    """A hyperlink string: character count with the terminating zero, the characters, zero."""
    return struct.pack("<I", len(text) + 1) + (text + "\0").encode("utf-16-le")


URL_MONIKER = bytes.fromhex("e0c9ea79f9bace118c8200aa004ba90b")
FILE_MONIKER = bytes.fromhex("0303000000000000c000000000000046")
STD_LINK = bytes.fromhex("d0c9ea79f9bace118c8200aa004ba90b")


def hlink_data(col, row, flags, *parts):
    return struct.pack("<HHHH", row, row, col, col) + STD_LINK + struct.pack("<II", 2, flags) + b"".join(parts)


def hlink(col, row, flags, *parts):
    return rec(0x01B8, hlink_data(col, row, flags, *parts))


def url_moniker(url):
    data = (url + "\0").encode("utf-16-le")
    return URL_MONIKER + struct.pack("<I", len(data)) + data


def file_moniker(up, path):
    """A relative path of 8-bit characters, `up` folders up."""
    return (FILE_MONIKER + struct.pack("<HI", up, len(path) + 1) + path.encode("latin-1") + b"\0"
            + struct.pack("<H", 0xDEAD) + b"\0" * 22 + struct.pack("<I", 0))


def tooltip(col, row, text):
    return rec(0x0800, struct.pack("<HHHHH", 0x0800, row, row, col, col) + (text + "\0").encode("utf-16-le"))


def area8(c1, r1, c2, r2):
    return struct.pack("<HHHH", r1, r2, c1, c2)


def selection(pane, col, row, areas):
    body = struct.pack("<BHHHH", pane, row, col, 0, len(areas))
    for c1, r1, c2, r2 in areas:
        body += struct.pack("<HHBB", r1, r2, c1, c2)
    return rec(0x001D, body)


def dv_text(text):
    return struct.pack("<HB", len(text), 0) + text.encode("latin-1") if text else struct.pack("<H", 0)


def sheet_records():
    """Records beside the cells as Excel writes them, in two sheets: a frozen pane and a split
    one with their selections, hyperlinks of each kind (a web address with a tool tip, a file two
    folders up, a network path, a place in the workbook), merged cells (one area given twice),
    page breaks, a list validation, a conditional format and an autofilter with the sheet's
    filter-database name. Returns the file and the lines of what it holds (SheetPartsDump.h)."""
    cells = b"".join(number(r, c, r * 10 + c) for r in range(5) for c in range(3))
    frozen = (cells
              + rec(0x001B, struct.pack("<HHHH", 1, 3, 0, 255)) + rec(0x001A, struct.pack("<HHHH", 1, 2, 0, 65535))
              + rec(0x023E, struct.pack("<HHHHHHHI", 0x06B6 | 0x0008 | 0x0100, 0, 0, 64, 0, 0, 0, 0))
              + rec(0x0041, struct.pack("<HHHHB", 1, 2, 2, 1, 0))
              + selection(3, 0, 0, [(0, 0, 0, 0)]) + selection(1, 1, 0, [(1, 0, 1, 0)])
              + selection(2, 0, 3, [(0, 3, 0, 3)]) + selection(0, 2, 4, [(1, 2, 2, 4), (2, 4, 2, 4)])
              + rec(0x00E5, struct.pack("<H", 3) + area8(1, 6, 2, 7) + area8(1, 6, 2, 7) + area8(4, 6, 4, 8))
              + hlink(0, 9, 0x17, utf16z("Example"), url_moniker("http://example.com/x")) + tooltip(0, 9, "Opens it")
              + hlink(0, 10, 0x15, utf16z("Data"), file_moniker(2, "data.xls"))
              + hlink(0, 11, 0x103, utf16z("\\\\server\\share\\f.xls"))
              + hlink(0, 12, 0x1C, utf16z("Back"), utf16z("Frozen!A1"))
              + rec(0x01B2, struct.pack("<HIIiI", 0, 0, 0, -1, 1))
              + rec(0x01BE, struct.pack("<I", 3 | 0x100 | 0x80000) + dv_text("Answer") + dv_text("") + dv_text("")
                    + dv_text("Yes or no") + struct.pack("<HH", 9, 0) + b"\x17\x06\x00yes\x00no"
                    + struct.pack("<HHH", 0, 0, 1) + area8(3, 1, 3, 4))
              + rec(0x01B0, struct.pack("<HH", 1, 0) + area8(0, 0, 0, 4) + struct.pack("<H", 1) + area8(0, 0, 0, 4))
              + rec(0x01B1, struct.pack("<BBHHIH", 1, 5, 3, 0, 0x003FFFFF, 0) + b"\x1e\x1e\x00")
              + rec(0x009B) + rec(0x009D, struct.pack("<H", 3))
              + rec(0x009E, struct.pack("<HH", 0, 0) + struct.pack("<BBd", 0x04, 2, 10.0)
                    + struct.pack("<BB8x", 0, 0))
              + rec(0x009E, struct.pack("<HH", 2, 1) + struct.pack("<BBIBBH", 0x06, 2, 0, 3, 1, 0)
                    + struct.pack("<BBIBBH", 0x06, 5, 0, 2, 1, 0) + b"\x00abc\x00de"))
    split = (number(0, 0, 1)
             + rec(0x023E, struct.pack("<HHHHHHHI", 0x04B6 | 0x0800, 8, 3, 64, 0, 75, 120, 0))
             + rec(0x0041, struct.pack("<HHHHB", 2000, 1500, 10, 4, 1)))
    # The filter-database name of the first sheet: its A1:C5, through the link table.
    names = (rec(0x01AE, struct.pack("<HH", 2, 0x0401)) + rec(0x0017, struct.pack("<HHHH", 1, 0, 0, 0))
             + rec(0x0018, struct.pack("<HBBHHHBBBB", 0x0021, 0, 1, 11, 0, 1, 0, 0, 0, 0) + b"\x00\x0d"
                   + struct.pack("<BHHHHH", 0x3B, 0, 0, 4, 0, 2)))
    book = compound(workbook8([("Frozen", frozen), ("Split", split)], globals_=names))
    expected = [
        "merged\tFrozen/B7:C8", "merged\tFrozen/E7:E9",
        "hyperlink\tFrozen/A10\ttype=1\taddress=http://example.com/x\tdisplay=Example\ttooltip=Opens it",
        "hyperlink\tFrozen/A11\ttype=2\taddress=..\\\\..\\\\data.xls\tdisplay=Data",
        "hyperlink\tFrozen/A12\ttype=3\taddress=file:///\\\\\\\\server\\\\share\\\\f.xls",
        "hyperlink\tFrozen/A13\tlocation=Frozen!A1\tdisplay=Back",
        "view\tFrozen\ttopLeft=A1\tpane=1,2,B3,0,1\tselections=3:A1:0:A1|1:B1:0:B1|2:A4:0:A4|0:C5:0:B3:C5 C5",
        "view\tSplit\ttopLeft=D9\tzoom=120\tpreviewZoom=75\tcustomViews=1\tpane=2000,1500,E11,1,0"
        "\tflags=01111010",
        "breaks\tFrozen/row\tids=3:0-255", "breaks\tFrozen/col\tids=2:0-65535",
        "validation\tFrozen/D2:D5\ttype=3\toptions=9\tinputTitle=Answer\terrorMsg=Yes or no"
        "\tformula1=\"yes,no\"\tformula2=",
        "cf\tFrozen/A1:A5/1\tcompare=1\toperator=5\tformula1=30",
        "autofilter\tFrozen\trange=Frozen!$A$1:$C$5\tentries=3",
        "filter\tFrozen/0\tcolumn=0\tflags=0\tc1=2:1:10\tc2=0:0:",
        "filter\tFrozen/2\tcolumn=2\tflags=1\tc1=2:2:abc\tc2=5:2:de",
    ]
    return book, "".join(line + "\n" for line in expected)


def damaged_sheet_records():
    """Records beside the cells that do not read, each between cells: a WINDOW2 cut short, a
    hyperlink cut short with its tool tip, merged cells announcing more areas than they hold, a
    DVAL announcing more DV records than follow, a CONDFMT with four CF records, an AUTOFILTER
    for column 300. Every cell reads."""
    body = (number(0, 0, 1) + rec(0x023E, struct.pack("<HH", 0x06B6, 0)) + number(1, 0, 2)
            + rec(0x01B8, hlink_data(0, 5, 0x17, utf16z("Cut"))[:-3]) + tooltip(0, 5, "left") + number(2, 0, 3)
            + rec(0x00E5, struct.pack("<H", 5) + area8(0, 0, 1, 1)) + number(3, 0, 4)
            + rec(0x01B2, struct.pack("<HIIiI", 0, 0, 0, -1, 4)) + number(4, 0, 5)
            + rec(0x01B0, struct.pack("<HH", 4, 0) + area8(0, 0, 0, 0) + struct.pack("<H", 0)) + number(5, 0, 6)
            + rec(0x009D, struct.pack("<H", 1)) + rec(0x009E, struct.pack("<HH", 300, 0) + b"\0" * 20)
            + number(6, 0, 7))
    return compound(workbook8([("Damaged", body)]))


FIXTURES = {
    "cell_error_codes.xls": error_codes,
    "string_result_continued.xls": long_string_results,
    "sheet_names_differ_in_case.xls": sheet_names_in_case,
    "shrfmla_after_unshared_formula.xls": shared_formula_without_flag,
    "sst_index_out_of_range.xls": sst_index_out_of_range,
    "biff4_record_over_2080_bytes.xls": biff4_long_record,
    "biff2_record_over_2080_bytes.xls": biff2_long_record,
    "encrypted_xor_biff8.xls": lambda: filepass(struct.pack("<HHH", 0, 0x1234, 0x5678)),
    "encrypted_xor_biff5.xls": lambda: filepass(struct.pack("<HH", 0x1234, 0x5678), version=0x0500),
    "encrypted_rc4_cryptoapi.xls": lambda: filepass(struct.pack("<HHHI", 1, 4, 2, 0x24) + b"\0" * 32),
    "encrypted_type_7.xls": lambda: filepass(struct.pack("<HHH", 7, 1, 1)),
    "sheet_records_damaged.xls": damaged_sheet_records,
}

# Fixtures with the lines of what they hold: NAME.xls and NAME.expected.
FIXTURES_WITH_LINES = {
    "sheet_records_biff8": sheet_records,
}


def many_sheets(count=100000):
    """A workbook stream whose globals list `count` sheets that the stream does not hold."""
    out = bof(0x0600, 0x0005)
    for i in range(count):
        out += rec(0x0085, struct.pack("<IBB", 0, 0, 0) + short8("S%d" % i))
    return out + EOF


def main(argv):
    if len(argv) == 3 and argv[1] == "--many-sheets":
        with open(argv[2], "wb") as f:
            f.write(many_sheets())
        return 0
    folder = argv[1] if len(argv) > 1 else os.path.join(os.path.dirname(os.path.abspath(__file__)), "data")
    os.makedirs(folder, exist_ok=True)
    for name, make in FIXTURES.items():
        with open(os.path.join(folder, name), "wb") as f:
            f.write(make())
    for name, make in FIXTURES_WITH_LINES.items():
        book, lines = make()
        with open(os.path.join(folder, name + ".xls"), "wb") as f:
            f.write(book)
        with open(os.path.join(folder, name + ".expected"), "w", encoding="utf-8", newline="\n") as f:
            f.write(lines)
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
