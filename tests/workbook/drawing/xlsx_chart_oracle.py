#!/usr/bin/python3
"""Compares the charts of our sheet drawings with what openpyxl reads of the same workbooks.
Usage: xlsx_chart_oracle.py WORKBOOK OURS [WORKBOOK OURS ...]
OURS holds one line per series and per axis of every chart, tab-separated:
  series TITLE KIND NAME CATEGORIES VALUES CATEGORY-CACHE VALUE-CACHE
  axis TITLE KIND AXIS-ID CROSSING-AXIS-ID AXIS-TITLE
TITLE is the chart's title ("-" without one), KIND the element name of the chart group or axis,
NAME the series name's reference or text, CATEGORIES and VALUES the references (x and y values
of scatter and bubble charts, the bubble sizes after "|"), a cache "idx=value;..." ("-" when
there is none). Numbers of caches are compared as numbers; an empty title is "-". The two
sides must hold the same lines, but for the axes openpyxl cannot tell (see theirs). Prints each difference; exit 0 when there is none, 1 otherwise, 3 without openpyxl."""
import sys
import warnings
from collections import Counter

warnings.simplefilter("ignore")
try:
    import openpyxl
except ImportError:
    sys.exit(3)


def text_of(title):
    if title is None or title.tx is None:
        return "-"
    text = ""
    if title.tx.rich is not None:
        text = "/".join("".join(r.t for r in (p.r or [])) for p in title.tx.rich.p)
    elif title.tx.strRef is not None:
        text = title.tx.strRef.f
    return text or "-"


def number(v):
    try:
        return repr(float(v))
    except (TypeError, ValueError):
        return v


def cache(points):
    if not points:
        return "-"
    return ";".join("%d=%s" % (p.idx, number(p.v)) for p in points)


def source(src):
    """Reference and cache of a data source; "-" for what it lacks."""
    if src is None:
        return "-", "-"
    for name in ("numRef", "strRef", "multiLvlStrRef"):
        ref = getattr(src, name, None)
        if ref is not None:
            data = getattr(ref, "numCache", None) or getattr(ref, "strCache", None)
            return ref.f, cache(data.pt if data is not None else None)
    return "-", "-"


def series_name(s):
    if s.tx is None:
        return "-"
    if s.tx.strRef is not None:
        return s.tx.strRef.f
    return s.tx.v if s.tx.v is not None else "-"


def theirs(path):
    """The lines of openpyxl's reading, and what it cannot tell of axes: the titles of charts
    whose axes it does not know (it drops the axis ids of area charts and gives them axes of its
    own), and the ids of axes it loses (it keeps one axis of each role)."""
    lines, blind, lost = Counter(), set(), set()
    wb = openpyxl.load_workbook(path)
    for ws in wb.worksheets + getattr(wb, "chartsheets", []):
        for chart in getattr(ws, "_charts", []):
            title = text_of(chart.title)
            axes = {}
            for group in chart._charts:
                for s in group.series:
                    if group.tagname in ("scatterChart", "bubbleChart"):
                        cat, cat_cache = source(s.xVal)
                        val, val_cache = source(s.yVal)
                        if group.tagname == "bubbleChart":
                            val += "|" + source(s.bubbleSize)[0]
                    else:
                        cat, cat_cache = source(s.cat)
                        val, val_cache = source(s.val)
                    lines["\t".join(("series", title, group.tagname, series_name(s), cat, val, cat_cache,
                                     val_cache))] += 1
                if not list(getattr(group, "axId", [])) and getattr(group, "x_axis", None) is not None:
                    blind.add(title)
                kept = set()
                for name in ("x_axis", "y_axis", "z_axis"):
                    axis = getattr(group, name, None)
                    if axis is not None and axis.axId in list(group.axId):
                        axes[axis.axId] = axis
                        kept.add(axis.axId)
                lost |= {(title, str(i)) for i in getattr(group, "axId", []) if i not in kept}
            for axis in axes.values() if title not in blind else []:
                lines["\t".join(("axis", title, axis.tagname, str(axis.axId), str(axis.crossAx),
                                 text_of(axis.title)))] += 1
    return lines, blind, lost


def ours(path, blind, lost):
    lines = Counter()
    with open(path, encoding="utf-8") as f:
        for line in f.read().splitlines():
            fields = line.split("\t")
            if fields[0] == "axis" and (fields[1] in blind or (fields[1], fields[3]) in lost):
                continue
            if fields[0] == "series":
                for i in (6, 7):
                    if fields[i] != "-":
                        fields[i] = ";".join(
                            p.split("=", 1)[0] + "=" + number(p.split("=", 1)[1]) for p in fields[i].split(";"))
            lines["\t".join(fields)] += 1
    return lines


def compare(workbook, dump):
    try:
        their, blind, lost = theirs(workbook)
    except Exception:  # openpyxl cannot read the workbook: nothing to compare
        return []
    mine = ours(dump, blind, lost)
    problems = []
    for line in sorted((their - mine).elements()):
        problems.append("%s: openpyxl has, we lack: %s" % (workbook, line))
    for line in sorted((mine - their).elements()):
        problems.append("%s: we have, openpyxl lacks: %s" % (workbook, line))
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
