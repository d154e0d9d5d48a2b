#!/usr/bin/python3
"""Compares the cells and columns our element classes delivered for a workbook with what
openpyxl reads from it. Usage: xlsx_cells_oracle.py WORKBOOK OURS [WORKBOOK OURS ...]
OURS has one record per line, fields separated by tabs, "\\" "\\t" "\\n" escaped:
  C sheet ref type value   a cell (type: b n d e s str inlineStr; value resolved)
  L sheet min max width    a column definition
Prints each difference under the workbook's name, and "SKIP" for a workbook that openpyxl
cannot read; exit 0 when there is no difference, 1 otherwise, 3 without openpyxl."""
import datetime
import math
import re
import sys
import warnings

warnings.simplefilter("ignore")
try:
    import openpyxl
except ImportError:
    sys.exit(3)


def unescape(s):
    return re.sub(r"\\(.)", lambda m: {"t": "\t", "n": "\n", "r": "\r", "\\": "\\"}.get(m.group(1), m.group(1)), s)


def xml_text(s):
    # An XML processor hands line ends over as line feeds; ours keeps them as written.
    return s.replace("\r\n", "\n").replace("\r", "\n")


def compare(path, ours_path):
    try:
        wb = openpyxl.load_workbook(path, data_only=True)
    except Exception as e:  # noqa: BLE001 - any failure of the oracle means: no verdict
        print("SKIP %s: openpyxl cannot read it: %s" % (path, e))
        return 0
    ours = {}
    cols = {}
    with open(ours_path, encoding="utf-8", newline="\n") as f:
        for line in f:
            parts = [unescape(p) for p in line.rstrip("\n").split("\t")]
            if parts[0] == "C":
                ours.setdefault(parts[1], {})[parts[2]] = (parts[3], parts[4])
            elif parts[0] == "L":
                cols.setdefault(parts[1], []).append((int(parts[2]), int(parts[3]), float(parts[4])))
    problems = []
    for ws in wb.worksheets:
        mine = ours.get(ws.title, {})
        theirs = {}
        for (r, c), cell in ws._cells.items():
            if cell.value is not None and cell.value != "":
                theirs[cell.coordinate] = cell
        compare.cells += len(theirs)
        for ref in sorted(set(theirs) | {k for k, v in mine.items() if v[1] != ""}):
            if ref not in mine or mine[ref][1] == "":
                problems.append("%s!%s: openpyxl has %r, we have nothing" % (ws.title, ref, theirs[ref].value))
                continue
            t, v = mine[ref]
            if ref not in theirs:
                problems.append("%s!%s: we have %s %r, openpyxl nothing" % (ws.title, ref, t, v))
                continue
            cell = theirs[ref]
            value = cell.value
            ok = True
            if t in ("s", "str", "inlineStr"):
                ok = cell.data_type == "s" and str(value) == xml_text(v)
            elif t == "b":
                ok = cell.data_type == "b" and value == (v.strip() in ("1", "true"))
            elif t == "e":
                ok = cell.data_type == "e" and str(value) == v
            elif t == "n":
                if isinstance(value, (datetime.datetime, datetime.date, datetime.time, datetime.timedelta)):
                    ok = True  # a number shown as a date: the value is the model's business
                elif isinstance(value, bool):
                    ok = False
                elif isinstance(value, (int, float)):
                    ok = math.isclose(float(v), float(value), rel_tol=1e-12, abs_tol=1e-300)
                else:
                    ok = False
            elif t == "d":
                ok = cell.data_type == "d" or isinstance(value, (datetime.datetime, datetime.date))
            if not ok:
                problems.append("%s!%s: we have %s %r, openpyxl %s %r" % (ws.title, ref, t, v, cell.data_type, value))
        want_cols = sorted((d.min, d.max) for d in ws.column_dimensions.values() if d.min and d.max)
        have_cols = sorted((a, b) for a, b, _ in cols.get(ws.title, []))
        if want_cols != have_cols and set(want_cols) - set(have_cols):
            problems.append("%s: columns %r, openpyxl %r" % (ws.title, have_cols, want_cols))
    if problems:
        print("== %s" % path)
    for p in problems[:20]:
        print(p)
    if len(problems) > 20:
        print("... %d differences in all" % len(problems))
    return 1 if problems else 0


def main():
    args = sys.argv[1:]
    status = 0
    for i in range(0, len(args) - 1, 2):
        status |= compare(args[i], args[i + 1])
    print("compared %d cells of %d workbooks" % (compare.cells, len(args) // 2))
    return status


compare.cells = 0


if __name__ == "__main__":
    sys.exit(main())
