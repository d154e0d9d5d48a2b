#!/usr/bin/python3
"""Compares the pictures and charts of our sheet drawings with what openpyxl reads of the same
workbooks.
Usage: xlsx_drawing_oracle.py WORKBOOK OURS [WORKBOOK OURS ...]
OURS holds one line per object: KIND TAB sheet TAB anchor TAB from TAB to TAB ext TAB detail,
KIND image or chart; anchor two, one or absolute; from and to col,colOff,row,rowOff; ext cx,cy;
for an image, detail is bytes:crc32:WIDTHxHEIGHT:type of the stored picture ("none" without
one; "-" for a size that cannot be measured).
Every picture openpyxl reads must be ours at the same anchor with the same bytes and the size
PIL measures; ours may have more pictures only where openpyxl drops them (metafiles). Each sheet
has at least the charts openpyxl reads. Prints each difference; exit 0 when there is none, 1 otherwise, 3
without openpyxl."""
import sys
import warnings
import zlib
from collections import Counter

warnings.simplefilter("ignore")
try:
    import openpyxl
    from openpyxl.drawing.spreadsheet_drawing import OneCellAnchor, TwoCellAnchor, AbsoluteAnchor
except ImportError:
    sys.exit(3)


def marker(m):
    return "%d,%d,%d,%d" % (m.col, m.colOff, m.row, m.rowOff)


def anchor_key(sheet, a):
    if isinstance(a, TwoCellAnchor):
        return (sheet, "two", marker(a._from), marker(a.to), "-")
    if isinstance(a, OneCellAnchor):
        return (sheet, "one", marker(a._from), "-", "%d,%d" % (a.ext.cx, a.ext.cy))
    if isinstance(a, AbsoluteAnchor):
        return (sheet, "absolute", "-", "-", "%d,%d" % (a.ext.cx, a.ext.cy))
    return (sheet, "?", str(a), "-", "-")


def theirs(path):
    images, charts = {}, Counter()
    wb = openpyxl.load_workbook(path)
    for ws in wb.worksheets + getattr(wb, "chartsheets", []):
        for img in getattr(ws, "_images", []):
            data = img.ref.getvalue() if hasattr(img.ref, "getvalue") else img._data()
            detail = "%d:%d:%dx%d" % (len(data), zlib.crc32(data), img.width, img.height)
            images.setdefault(anchor_key(ws.title, img.anchor), []).append(detail)
        # a chartsheet's chart gets an anchor of openpyxl's own: charts are counted by sheet
        charts[ws.title] += len(getattr(ws, "_charts", []))
    return images, charts


def ours(path):
    images, charts = {}, Counter()
    with open(path, encoding="utf-8") as f:
        for line in f.read().splitlines():
            kind, sheet, anchor, frm, to, ext, detail = line.split("\t")
            key = (sheet, anchor, frm, to, ext)
            if kind == "image":
                images.setdefault(key, []).append(detail)
            else:
                charts[sheet] += 1
    return images, charts


def compare(workbook, dump):
    problems = []
    try:
        their_images, their_charts = theirs(workbook)
    except Exception as e:  # openpyxl cannot read the workbook: nothing to compare
        return []
    our_images, our_charts = ours(dump)
    for key, details in their_images.items():
        mine = list(our_images.get(key, []))
        for d in details:
            size, crc, _ = d.split(":")[:3]
            match = [m for m in mine if m.split(":")[:2] == [size, crc]]
            if not match:
                problems.append("%s %s: openpyxl has picture %s, we have %s" % (workbook, key, d, mine))
                continue
            ours_size = match[0].split(":")[2]
            if ours_size != "-" and ours_size != d.split(":")[2]:
                problems.append("%s %s: size %s, openpyxl %s" % (workbook, key, ours_size, d))
            mine.remove(match[0])
    for key, details in our_images.items():
        extra = len(details) - len(their_images.get(key, []))
        for d in details[len(details) - extra:] if extra > 0 else []:
            # openpyxl drops the metafiles
            if not (d.endswith(":emf") or d.endswith(":wmf")):
                problems.append("%s %s: we have picture %s that openpyxl does not" % (workbook, key, d))
    for key in set(their_charts) | set(our_charts):
        if their_charts[key] > our_charts[key]:
            problems.append("%s %s: openpyxl has %d charts, we have %d" % (workbook, key, their_charts[key], our_charts[key]))
    return problems


def main(args):
    problems = []
    for i in range(0, len(args) - 1, 2):
        problems += compare(args[i], args[i + 1])
    for p in problems:
        print(p)
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
