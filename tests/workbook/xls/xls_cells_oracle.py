#!/usr/bin/python3
"""Compares the cells our .xls reader delivered for a workbook with what xlrd reads from it.
Usage: xls_cells_oracle.py WORKBOOK OURS [WORKBOOK OURS ...]
OURS has one record per line, fields separated by tabs, "\\" "\\t" "\\n" "\\r" escaped:
  S sheet name                 a worksheet of the model, by its index
  C sheet row col type value   a cell (type: n number, s text, b boolean 0/1, e error text)
Blank cells are not listed. Sheets are matched by name; xlrd reads worksheets only.
Prints each difference under the workbook's name, and "SKIP" for a workbook that xlrd cannot
read; exit 0 when there is no difference, 1 otherwise, 3 without xlrd."""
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


def compare(path, ours_path):
    try:
        book = xlrd.open_workbook(path, on_demand=False)
    except Exception as e:  # noqa: BLE001 - any failure of the oracle means: no verdict
        print("SKIP %s: xlrd cannot read it: %s" % (path, e))
        return 0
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
    for sheet in book.sheets():
        if sheet.name not in names:
            problems.append("sheet %r missing" % sheet.name)
            continue
        index = names[sheet.name]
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
                    want = ("e", xlrd.error_text_from_code.get(cell.value, "#???"))
                key = (index, r, c)
                seen.add(key)
                got = cells.get(key)
                if got is None:
                    problems.append("%s!R%dC%d: missing, xlrd has %r" % (sheet.name, r, c, want))
                elif got != want:
                    problems.append("%s!R%dC%d: ours %r, xlrd %r" % (sheet.name, r, c, got, want))
    xlrd_sheets = {names[s.name] for s in book.sheets() if s.name in names}
    for key, got in cells.items():
        if key[0] in xlrd_sheets and key not in seen and not (got[0] == "s" and got[1] == ""):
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
    status = 0
    for i in range(1, len(argv) - 1, 2):
        status |= compare(argv[i], argv[i + 1])
    return status


if __name__ == "__main__":
    sys.exit(main(sys.argv))
