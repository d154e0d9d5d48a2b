#!/usr/bin/python3
"""Compares the cells our .xls reader delivered for a workbook with what xlrd reads from it.
Usage: xls_cells_oracle.py [--strict [--xlrd-refuses=NAME:WORDS ...]] WORKBOOK OURS [WORKBOOK OURS ...]
OURS has one record per line, fields separated by tabs, "\\" "\\t" "\\n" "\\r" escaped:
  S sheet name                 a worksheet of the model, by its index
  C sheet row col type value   a cell (type: n number, s text, b boolean 0/1, e error text)
Blank cells are not listed. Sheets are matched by name, or by the name our reader gives a
sheet whose name repeats an earlier one in another letter case ("DATA" read as "DATA_2");
xlrd reads worksheets only. The one sheet of a BIFF2 to BIFF4 file is ours whatever its name.
Error codes without a name are expected as #N/A.
Prints each difference under the workbook's name, and "SKIP" for a workbook that xlrd cannot
read. With --strict that is a difference too, unless the workbook's file name is listed by
--xlrd-refuses with words of xlrd's message; a listed workbook that xlrd reads is one as well.
Exit 0 when there is no difference, 1 otherwise, 3 without xlrd."""
import os
import re
import sys

try:
    import xlrd
except ImportError:
    sys.exit(3)


def unescape(s):
    return re.sub(r"\\(.)", lambda m: {"t": "\t", "n": "\n", "r": "\r", "\\": "\\"}.get(m.group(1), m.group(1)), s)


def number(v):
    return "%.17g" % float(v)


def error_text(code):
    """The text of a BIFF error code: xlrd's names, #GETTING_DATA, and #N/A for the rest."""
    if code == 0x2B:
        return "#GETTING_DATA"
    return xlrd.error_text_from_code.get(code, "#N/A")


def our_sheet(name, names, used):
    """Our index of xlrd's sheet `name`: the same name, else its renamed form name_N."""
    if name in names and names[name] not in used:
        return names[name]
    for ours, index in sorted(names.items(), key=lambda item: item[1]):
        suffix = ours[len(name) + 1:]
        if index not in used and ours.startswith(name + "_") and suffix.isdigit():
            return index
    return None


def compare(path, ours_path, strict=False, refuses=None):
    expected = (refuses or {}).get(os.path.basename(path))
    try:
        book = xlrd.open_workbook(path, on_demand=False, logfile=open(os.devnull, "w"))
    except Exception as e:  # noqa: BLE001 - any failure of the oracle means: no verdict
        message = "%s: %s" % (type(e).__name__, e)
        print("SKIP %s: xlrd cannot read it: %s" % (path, message))
        if strict and (expected is None or expected not in message):
            print("  xlrd's refusal is not the one listed (%r)" % expected)
            return 1
        return 0
    if expected is not None:
        print("%s: xlrd reads it although it is listed as refused (%r)" % (path, expected))
        return 1
    names = {}
    cells = {}
    with open(ours_path, encoding="utf-8", newline="\n") as f:
        for line in f:
            fields = [unescape(x) for x in line.rstrip("\n").split("\t")]
            if fields[0] == "S":
                names[fields[2]] = int(fields[1])
            elif fields[0] == "C":
                cells[(int(fields[1]), int(fields[2]), int(fields[3]))] = (fields[4], fields[5])
    problems = []
    seen = set()
    used = set()
    for sheet in book.sheets():
        # A BIFF2 to BIFF4 worksheet file has no sheet names: its one sheet is "Sheet1" to us.
        index = 0 if book.biff_version < 50 and len(names) == 1 else our_sheet(sheet.name, names, used)
        if index is None:
            problems.append("sheet %r missing" % sheet.name)
            continue
        used.add(index)
        for r in range(sheet.nrows):
            for c in range(sheet.ncols):
                cell = sheet.cell(r, c)
                t = cell.ctype
                if t in (xlrd.XL_CELL_EMPTY, xlrd.XL_CELL_BLANK):
                    continue
                if t in (xlrd.XL_CELL_NUMBER, xlrd.XL_CELL_DATE):
                    want = ("n", number(cell.value))
                elif t == xlrd.XL_CELL_TEXT:
                    want = ("s", cell.value)
                elif t == xlrd.XL_CELL_BOOLEAN:
                    want = ("b", str(int(cell.value)))
                else:
                    want = ("e", error_text(cell.value))
                key = (index, r, c)
                seen.add(key)
                got = cells.get(key)
                if got is None:
                    problems.append("%s!R%dC%d: missing, xlrd has %r" % (sheet.name, r, c, want))
                elif got != want:
                    problems.append("%s!R%dC%d: ours %r, xlrd %r" % (sheet.name, r, c, got, want))
    for key, got in cells.items():
        if key[0] in used and key not in seen and not (got[0] == "s" and got[1] == ""):
            problems.append("sheet %d R%dC%d: ours %r, xlrd has nothing" % (key[0], key[1], key[2], got))
    if problems:
        print("%s:" % path)
        for p in problems[:40]:
            print("  " + p)
        if len(problems) > 40:
            print("  ... %d more" % (len(problems) - 40))
        return 1
    return 0


def main(argv):
    strict = "--strict" in argv
    refuses = dict(a.split("=", 1)[1].split(":", 1) for a in argv if a.startswith("--xlrd-refuses="))
    files = [a for a in argv[1:] if not a.startswith("--")]
    status = 0
    for i in range(0, len(files) - 1, 2):
        status |= compare(files[i], files[i + 1], strict, refuses)
    return status


if __name__ == "__main__":
    sys.exit(main(sys.argv))
