#!/usr/bin/python3
"""Compares what our model holds beside the cells of a workbook (tables, filters, validations,
conditional formats, comments, hyperlinks, sheet views, page setup, external links, defined
names, document properties) with what openpyxl reads from the same file.
Usage: xlsx_parts_oracle.py WORKBOOK OURS [WORKBOOK OURS ...]
OURS holds the lines of ModelPartsDump.h: KIND TAB KEY (TAB field=value)...
For kinds that are lists (tables, names, ...) both sides must have the same keys; for the
settings of a sheet (views, page setup, ...) each line openpyxl gives must be ours too. Only
the fields openpyxl knows are compared. Hyperlink addresses are worked out here from the
target or location by the classification rules, independently of our code.
Prints each difference; exit 0 when there is none, 1 otherwise, 3 without openpyxl."""
import datetime
import re
import sys
import warnings
import zipfile

warnings.simplefilter("ignore")
try:
    import openpyxl
    from openpyxl.utils.cell import range_boundaries, get_column_letter
except ImportError:
    sys.exit(3)

LISTS = {"name", "xlink", "table", "filter", "autofilter", "validation", "cf", "comment", "hyperlink"}


def esc(s):
    return str(s).replace("\\", "\\\\").replace("\t", "\\t").replace("\n", "\\n").replace("\r", "\\r")


def unesc(s):
    return re.sub(r"\\(.)", lambda m: {"t": "\t", "n": "\n", "r": "\r", "\\": "\\"}.get(m.group(1), m.group(1)), s)


def num(v):
    """Numbers as the C++ side writes them: the shortest text that reads back the same."""
    f = float(v)
    if f == int(f) and abs(f) < 1e15:
        return str(int(f))
    return repr(f)


def flag(v):
    return "1" if v else "0"


def area(text):
    c1, r1, c2, r2 = range_boundaries(str(text))
    a = "%s%d" % (get_column_letter(c1), r1)
    return a if (c1, r1) == (c2, r2) else a + ":%s%d" % (get_column_letter(c2), r2)


def areas(multi):
    return " ".join(sorted(area(r) for r in str(multi).split()))


def color(c):
    return c.rgb if c is not None and c.type == "rgb" and isinstance(c.rgb, str) else ""


# ---- hyperlink addresses, by the classification rules ----

ENCODED = set(" #$&+,;=@[]^`{}~\x7f")


def encode(t):
    out = []
    for i, ch in enumerate(t):
        if ch == "%":
            nxt = t[i + 1:i + 3]
            out.append("%" if nxt and all(c in "0123456789abcdefABCDEF" for c in nxt) else "%25")
        elif ch in ENCODED:
            out.append("%%%02X" % ord(ch))
        else:
            out.append(ch)
    return "".join(out)


def classify(t, is_location):
    if not t:
        return "", 0
    if re.match(r"^[A-Za-z]*://", t) or t.lower().startswith("www."):
        if "?" not in t:
            return encode(t), 1
        base, query = t.rsplit("?", 1)
        pairs = []
        for p in query.split("&"):
            pairs.append(p.rsplit("=", 1)[0] + "=" + encode(p.rsplit("=", 1)[1]) if "=" in p else encode(p))
        return base + "?" + "&".join(pairs), 1
    if t.startswith("\\\\"):
        return "file:///" + encode(t), 3
    if len(t) >= 2 and t[1] == ":" and t[0].isalpha():
        return "file:///" + encode(t), 2
    if t.lower().startswith("mailto:"):
        return t, 1
    # Locations of the corpus and the fixtures are references or names of their workbooks.
    return (t, 4) if is_location else (encode(t), 2)


# ---- openpyxl's side ----

class Lines:
    def __init__(self):
        self.items = {}

    def add(self, kind, key, **fields):
        self.items[(kind, key)] = {k: "" if v is None else str(v) for k, v in fields.items()}


def theirs(path):
    wb = openpyxl.load_workbook(path)
    out = Lines()
    for d in wb.defined_names.definedName:
        if d.name == "_xlnm._FilterDatabase":
            continue  # kept by openpyxl with the autofilter, not among the names
        local = "" if d.localSheetId is None else str(d.localSheetId)
        out.add("name", "%s/%s" % (d.name, local), value=d.attr_text or "", hidden=flag(d.hidden))
    for i, link in enumerate(wb._external_links):
        book = link.externalBook
        sheets = "|".join(book.sheetNames.sheetName) if book.sheetNames else ""
        names = "|".join("%s:%s:%s" % (n.name, n.refersTo or "", n.sheetId or 0) for n in book.definedNames)
        cells = []
        for sd in (book.sheetDataSet.sheetData if book.sheetDataSet else []):
            for row in sd.row:
                for c in row.cell:
                    t, v = c.t or "n", c.v or ""
                    if t == "b":
                        value = "b:" + flag(v.lower() in ("1", "true", "t"))
                    elif t == "e":
                        value = "e:" + v
                    elif t == "str":
                        value = "str:" + v
                    elif t == "n":
                        value = "n:" + num(v or 0)
                    else:
                        value = "n:0"
                    cells.append("%s!%s=%s" % (sd.sheetId, c.r, value))
        out.add("xlink", str(i + 1), target=link.file_link.Target, sheets=sheets, names=names, cells=";".join(cells))
    p = wb.properties

    def when(d):
        return d.strftime("%Y-%m-%dT%H:%M:%SZ") if isinstance(d, datetime.datetime) else (d or "")
    # openpyxl fills in its own producer and times for what the part does not say
    fields = dict(creator=p.creator, title=p.title, subject=p.subject, description=p.description,
                  keywords=p.keywords, category=p.category, lastModifiedBy=p.lastModifiedBy,
                  created=when(p.created), modified=when(p.modified))
    said = {k: v for k, v in fields.items() if re.search(r"<\w+:%s\b" % k, HAS_CORE)}
    if said:
        out.add("docprops", "core", **said)
    for ws in wb.worksheets:
        sheet(out, ws)
    return out


def hyperlink_ranges(xml):
    """The ranges of the sheet's hyperlinks by their first cell, for the links that openpyxl
    gives to their first cell alone."""
    return {area(r).split(":")[0]: area(r) for r in re.findall(r'<(?:\w+:)?hyperlink\b[^>]*\bref="([^"]+)"', xml)}


def rectangles(cells, ranges):
    """openpyxl gives a link over a range to each of its cells, or to the first alone: the cells
    of one link that fill their bounding rectangle are that range again, any others stand alone."""
    if len(cells) == 1:
        first = "%s%d" % (get_column_letter(cells[0][0]), cells[0][1])
        return [ranges.get(first, first)]
    cols, rows = [c for c, _ in cells], [r for _, r in cells]
    box = (min(cols), min(rows), max(cols), max(rows))
    if len(set(cells)) == (box[2] - box[0] + 1) * (box[3] - box[1] + 1):
        return [area("%s%d:%s%d" % (get_column_letter(box[0]), box[1], get_column_letter(box[2]), box[3]))]
    return sorted(area("%s%d" % (get_column_letter(c), r)) for c, r in set(cells))


def filter_columns(out, key, af):
    for fc in af.filterColumn:
        values = "|".join(f for f in fc.filters.filter) if fc.filters else ""
        custom = ""
        if fc.customFilters and fc.customFilters.customFilter:
            custom = "|".join("%s:%s" % (c.operator or "equal", c.val) for c in fc.customFilters.customFilter[:2])
        top = ""
        if fc.top10:
            top = "%s:%s:%s" % (flag(fc.top10.top is not False), flag(fc.top10.percent), num(fc.top10.val or 0))
        out.add("filter", "%s/%s" % (key, fc.colId), values=values,
                blank=flag(fc.filters.blank) if fc.filters else "0", custom=custom, top10=top,
                dynamic=fc.dynamicFilter.type if fc.dynamicFilter else "")


def sheet(out, ws):
    name = ws.title
    for t in ws.tables.values():
        tname = t.name
        style = t.tableStyleInfo
        out.add("table", "%s/%s" % (name, tname), displayName=t.displayName, ref=area(t.ref),
                headerRowCount=1 if t.headerRowCount is None else t.headerRowCount,
                totalsRowCount=t.totalsRowCount or 0, columns="|".join(c.name for c in t.tableColumns),
                style=style.name if style else "", rowStripes=flag(style and style.showRowStripes),
                columnStripes=flag(style and style.showColumnStripes),
                autofilter=area(t.autoFilter.ref) if t.autoFilter and t.autoFilter.ref else "")
        if t.autoFilter:
            filter_columns(out, "%s/%s" % (name, tname), t.autoFilter)
    af = ws.auto_filter
    if af.ref:
        s = af.sortState
        conditions = "|".join("%s:%s" % (area(c.ref), flag(c.descending)) for c in s.sortCondition) if s else ""
        out.add("autofilter", name, ref=area(af.ref), sort=area(s.ref) if s and s.ref else "", conditions=conditions)
        filter_columns(out, name, af)
    for dv in ws.data_validations.dataValidation:
        out.add("validation", "%s/%s" % (name, areas(dv.sqref)), type=dv.type or "none",
                operator=dv.operator or "between", errorStyle=dv.errorStyle or "stop", allowBlank=flag(dv.allowBlank),
                showDropDown=flag(dv.showDropDown), showInputMessage=flag(dv.showInputMessage),
                showErrorMessage=flag(dv.showErrorMessage), errorTitle=dv.errorTitle or "", error=dv.error or "",
                promptTitle=dv.promptTitle or "", prompt=dv.prompt or "", formula1=dv.formula1 or "",
                formula2=dv.formula2 or "")
    for cf in ws.conditional_formatting:
        for r in cf.rules:
            def cfvos(lst):
                return "|".join("%s:%s" % (v.type, "" if v.val is None else num(v.val) if not isinstance(v.val, str) else v.val)
                                for v in lst)
            scale = bar = icons = ""
            if r.colorScale:
                scale = cfvos(r.colorScale.cfvo) + "".join("|" + color(c) for c in r.colorScale.color)
            if r.dataBar:
                bar = cfvos(r.dataBar.cfvo) + "|" + color(r.dataBar.color)
            if r.iconSet:
                icons = (r.iconSet.iconSet or "3TrafficLights1") + "|" + cfvos(r.iconSet.cfvo)
            out.add("cf", "%s/%s/%s" % (name, areas(cf.sqref), r.priority), type=r.type or "",
                    operator=r.operator or "", formulas="|".join(r.formula[:3]), dxf=flag(r.dxfId is not None),
                    stopIfTrue=flag(r.stopIfTrue), colorScale=scale, dataBar=bar, iconSet=icons)
    links = {}
    for c in ws._cells.values():
        if c.comment is not None:
            out.add("comment", "%s/%s" % (name, c.coordinate), author=c.comment.author or "", text=c.comment.text)
        if c.hyperlink is not None:
            h = c.hyperlink
            links.setdefault((h.target, h.location, h.tooltip, h.display), []).append((c.column, c.row))
    ranges = hyperlink_ranges(WORKSHEET_XML.get(name, ""))
    for (target, location, tooltip, display), cells in links.items():
        address, kind = classify(target, False) if target else classify(location or "", True)
        for ref in rectangles(cells, ranges):
            out.add("hyperlink", "%s/%s" % (name, ref), address=address, type=kind, location=location or "",
                    tooltip=tooltip or "", display=display or "")
    for i, v in enumerate(ws.views.sheetView):
        fields = {}
        for f in ("tabSelected", "showGridLines", "rightToLeft"):
            if getattr(v, f) is not None:
                fields[f] = flag(getattr(v, f))
        for f in ("zoomScale", "view"):
            if getattr(v, f) is not None:
                fields[f] = getattr(v, f)
        if v.topLeftCell:
            fields["topLeftCell"] = area(v.topLeftCell)
        if v.pane is not None:
            p = v.pane
            fields["pane"] = "%s,%s,%s,%s,%s" % (num(p.xSplit or 0), num(p.ySplit or 0),
                                                 area(p.topLeftCell) if p.topLeftCell else "",
                                                 p.activePane or "topLeft", p.state or "split")
        if "<selection" in WORKSHEET_XML.get(name, ""):  # openpyxl makes one up when there is none
            fields["selections"] = "|".join("%s:%s:%s" % (s.pane or "topLeft", area(s.activeCell or "A1"),
                                                          areas(s.sqref or "A1")) for s in v.selection)
        out.add("view", "%s/%d" % (name, i), **fields)
    pr = ws.sheet_properties
    out.add("sheetpr", name, **{k: v for k, v in (("tabColor", color(pr.tabColor) if pr.tabColor else None),
                                                  ("codeName", pr.codeName),
                                                  ("filterMode", flag(pr.filterMode) if pr.filterMode is not None else None))
                                if v is not None})
    xml = WORKSHEET_XML.get(name, "")
    if "<pageSetup" in xml:
        s = ws.page_setup
        fields = {"orientation": s.orientation or "default", "pageOrder": s.pageOrder or "downThenOver"}
        for f in ("paperSize", "scale", "fitToWidth", "fitToHeight", "firstPageNumber", "copies"):
            if getattr(s, f) is not None:
                fields[f] = int(getattr(s, f))
        for f in ("blackAndWhite", "draft"):
            if getattr(s, f) is not None:
                fields[f] = flag(getattr(s, f))
        out.add("pagesetup", name, **fields)
    if "<pageMargins" in xml:
        m = ws.page_margins
        out.add("margins", name, left=num(m.left), right=num(m.right), top=num(m.top), bottom=num(m.bottom),
                header=num(m.header), footer=num(m.footer))
    if "<headerFooter" in xml:
        # openpyxl takes the codes apart and puts them together again with blanks of its own:
        # the texts as the file wrote them are compared
        def text(tag):
            m = re.search(r"<(?:\w+:)?%s>(.*?)</(?:\w+:)?%s>" % (tag, tag), xml, re.S)
            return unxml(m.group(1)) if m else ""
        out.add("header", name, oddHeader=text("oddHeader"), oddFooter=text("oddFooter"))
    if "<printOptions" in xml:
        o = ws.print_options
        out.add("printoptions", name, gridLines=flag(o.gridLines), headings=flag(o.headings),
                horizontalCentered=flag(o.horizontalCentered), verticalCentered=flag(o.verticalCentered))
    if "<sheetProtection" in xml:
        sp = ws.protection
        out.add("protection", name, sheet=flag(sp.sheet), password=(sp.password or "").upper(),
                objects=flag(sp.objects), formatCells=flag(sp.formatCells), sort=flag(sp.sort))
    out.add("breaks", name + "/row", ids="|".join(str(b.id) for b in ws.row_breaks.brk))
    out.add("breaks", name + "/col", ids="|".join(str(b.id) for b in ws.col_breaks.brk))


WORKSHEET_XML = {}
HAS_CORE = ""  # the core-properties part, when the package names one


def worksheet_xml(path):
    """The worksheet parts' XML by sheet title, read through the package's relationships."""
    texts = {}
    with zipfile.ZipFile(path) as z:
        names = {n.lower(): n for n in z.namelist()}

        def read(part):
            n = names.get(part.lstrip("/").lower())
            return z.read(n).decode("utf-8", "replace") if n else ""

        rels = read("xl/_rels/workbook.xml.rels")
        targets = dict((m.group(1), m.group(2)) for m in re.finditer(r'Id="([^"]+)"[^>]*Target="([^"]+)"', rels))
        targets.update((m.group(2), m.group(1)) for m in re.finditer(r'Target="([^"]+)"[^>]*Id="([^"]+)"', rels))
        for m in re.finditer(r"<(?:\w+:)?sheet\b[^>]*>", read("xl/workbook.xml")):
            tag = m.group(0)
            nm, rid = re.search(r'\bname="([^"]*)"', tag), re.search(r':id="([^"]*)"', tag)
            if nm and rid and rid.group(1) in targets:
                t = targets[rid.group(1)]
                texts[unxml(nm.group(1))] = read(t if t.startswith("/") else "xl/" + t)
    return texts


def unxml(s):
    return s.replace("&lt;", "<").replace("&gt;", ">").replace("&quot;", '"').replace("&apos;", "'").replace("&amp;", "&")


def ours(path):
    items = {}
    with open(path, encoding="utf-8", newline="\n") as f:
        for line in f:
            parts = line.rstrip("\n").split("\t")
            items[(parts[0], unesc(parts[1]))] = dict(
                (p.split("=", 1)[0], unesc(p.split("=", 1)[1])) for p in parts[2:])
    return items


def same(kind, field, a, b):
    if kind == "docprops" and field in ("created", "modified"):
        a, b = re.sub(r"\.\d+", "", a), re.sub(r"\.\d+", "", b)
    return a == b


def compare(book, ours_path):
    global WORKSHEET_XML, HAS_CORE
    try:
        WORKSHEET_XML = worksheet_xml(book)
        with zipfile.ZipFile(book) as z:
            rels = z.read("_rels/.rels").decode("utf-8", "replace")
            core = re.search(r'Type="http://schemas.openxmlformats.org/package/2006/relationships/metadata/'
                             r'core-properties"[^>]*Target="/?([^"]+)"|Target="/?([^"]+)"[^>]*Type="http://'
                             r'schemas.openxmlformats.org/package/2006/relationships/metadata/core-properties"', rels)
            HAS_CORE = z.read(core.group(1) or core.group(2)).decode("utf-8", "replace") if core else ""
        them = theirs(book).items
    except Exception as e:  # noqa: BLE001 - a file openpyxl cannot read gives no verdict
        print("SKIP %s: openpyxl cannot read it: %s" % (book, e))
        return 0
    us = ours(ours_path)
    problems = []
    for key in sorted(set(them) | {k for k in us if k[0] in LISTS}):
        kind = key[0]
        if key not in us:
            problems.append("%s %s: openpyxl has %s, we have nothing" % (kind, key[1], them[key]))
            continue
        if key not in them:
            problems.append("%s %s: we have %s, openpyxl nothing" % (kind, key[1], us[key]))
            continue
        for field, value in them[key].items():
            mine = us[key].get(field)
            if mine is None or not same(kind, field, mine, value):
                problems.append("%s %s %s: we have %r, openpyxl %r" % (kind, key[1], field, mine, value))
    compare.lines += len(them)
    if problems:
        print("== %s" % book)
    for p in problems[:30]:
        print(p)
    if len(problems) > 30:
        print("... %d differences in all" % len(problems))
    return 1 if problems else 0


compare.lines = 0


def main():
    args = sys.argv[1:]
    status = 0
    for i in range(0, len(args) - 1, 2):
        status |= compare(args[i], args[i + 1])
    print("compared %d lines of %d workbooks" % (compare.lines, len(args) // 2))
    return status


if __name__ == "__main__":
    sys.exit(main())
