#!/usr/bin/python3
"""Compares the cells our reader stored for a workbook with what openpyxl reads
(load_workbook(data_only=True)). Usage: xlsx_model_oracle.py WORKBOOK OURS [WORKBOOK OURS ...]
OURS holds "# sheet NAME KIND" lines, a "# date1904 0|1" line and one line per stored cell:
  SHEET!REF <tab> TYPE <tab> VALUE <tab> NUMBER FORMAT     ("\\" "\\t" "\\n" "\\r" escaped)
TYPE: blank boolean error string number formula-number formula-string formula-boolean
formula-error. Numbers that openpyxl shows as dates are compared as dates.
Prints each difference; "SKIP" for a workbook openpyxl cannot read; exit 0 when there is no
difference, 1 otherwise, 3 without openpyxl."""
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

KNOWN_ERRORS = {"#NULL!", "#DIV/0!", "#VALUE!", "#REF!", "#NAME?", "#NUM!", "#N/A", "#GETTING_DATA"}


def unescape(s):
    return re.sub(r"\\(.)", lambda m: {"t": "\t", "n": "\n", "r": "\r", "\\": "\\"}.get(m.group(1), m.group(1)), s)


def xml_text(s):
    # openpyxl leaves _xHHHH_ escapes as written; ours are decoded.
    return re.sub(r"_x([0-9A-Fa-f]{4})_", lambda m: chr(int(m.group(1), 16)), s)


def serial_to_datetime(serial, date1904):
    base = datetime.datetime(1904, 1, 1) if date1904 else datetime.datetime(1899, 12, 30)
    return base + datetime.timedelta(days=serial)


def same_date(serial, value, date1904):
    if isinstance(value, datetime.timedelta):
        ours = datetime.timedelta(days=serial)
        return abs((ours - value).total_seconds()) < 0.001
    if isinstance(value, datetime.time):
        frac = serial - math.floor(serial)
        secs = value.hour * 3600 + value.minute * 60 + value.second + value.microsecond / 1e6
        return abs(frac * 86400 - secs) < 0.001
    mine = serial_to_datetime(serial, date1904)
    if isinstance(value, datetime.datetime):
        return abs((mine - value).total_seconds()) < 0.001
    if isinstance(value, datetime.date):
        return mine.date() == value
    return False


def compare(path, ours_path):
    try:
        wb = openpyxl.load_workbook(path, data_only=True)
    except Exception as e:  # noqa: BLE001 - any failure of the oracle means: no verdict
        print("SKIP %s: openpyxl cannot read it: %s" % (path, e))
        return 0
    ours = {}
    date1904 = False
    with open(ours_path, encoding="utf-8", newline="\n") as f:
        for line in f:
            line = line.rstrip("\n")
            if line.startswith("# date1904 "):
                date1904 = line.endswith("1")
                continue
            if line.startswith("#"):
                continue
            parts = [unescape(p) for p in line.split("\t")]
            sheet, ref = parts[0].rsplit("!", 1)
            ours.setdefault(sheet, {})[ref] = (parts[1], parts[2])
    problems = []
    for ws in wb.worksheets:
        mine = ours.get(ws.title, {})
        theirs = {}
        for (_r, _c), cell in ws._cells.items():
            if cell.value is not None and cell.value != "":
                theirs[cell.coordinate] = cell
        compare.cells += len(theirs)
        ours_with_value = {k for k, v in mine.items() if v[0] != "blank" and not (v[0].endswith("string") and v[1] == "")}
        for ref in sorted(set(theirs) | ours_with_value):
            if ref not in ours_with_value:
                problems.append("%s!%s: openpyxl has %r, we have nothing" % (ws.title, ref, theirs[ref].value))
                continue
            t, v = mine[ref]
            if ref not in theirs:
                problems.append("%s!%s: we have %s %r, openpyxl nothing" % (ws.title, ref, t, v))
                continue
            value = theirs[ref].value
            kind = t.replace("formula-", "")
            if kind == "string":
                ok = isinstance(value, str) and xml_text(value) == v
            elif kind == "boolean":
                ok = isinstance(value, bool) and value == (v == "TRUE")
            elif kind == "error":
                ok = isinstance(value, str) and (value == v or (v == "#UNKNOWN" and value not in KNOWN_ERRORS))
            elif kind == "number":
                x = float(v)
                if isinstance(value, (datetime.datetime, datetime.date, datetime.time, datetime.timedelta)):
                    ok = same_date(x, value, date1904)
                elif isinstance(value, bool):
                    ok = False
                elif isinstance(value, (int, float)):
                    ok = math.isclose(x, float(value), rel_tol=1e-12, abs_tol=1e-300)
                else:
                    ok = False
            else:
                ok = False
            if not ok:
                problems.append("%s!%s: we have %s %r, openpyxl %r" % (ws.title, ref, t, v, value))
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
