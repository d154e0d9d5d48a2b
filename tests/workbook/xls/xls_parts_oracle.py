#!/usr/bin/python3
"""Compares what our reader holds beside the cells of .xls workbooks (merged cells, hyperlinks,
the sheet view with its pane, zooms, grid colour and page-break preview, page breaks) with what
xlrd reads from the same files.
Usage: xls_parts_oracle.py WORKBOOK OURS [WORKBOOK OURS ...]
OURS holds the lines of SheetPartsDump.h: KIND TAB KEY (TAB field=value)...
Sheets are matched by name; only what xlrd reads is compared. Hyperlink addresses are worked
out here from xlrd's target by the classification rules, independently of our code.
Prints each difference; exit 0 when there is none, 1 otherwise, 3 without xlrd."""
import re
import sys

try:
    import xlrd
except ImportError:
    sys.exit(3)


def unesc(s):
    codes = {"t": "\t", "n": "\n", "r": "\r", "\\": "\\"}
    return re.sub(r"\\(.)", lambda m: codes.get(m.group(1), m.group(1)), s)


def ours(path):
    items = {}
    with open(path, encoding="utf-8", newline="\n") as f:
        for line in f:
            parts = line.rstrip("\n").split("\t")
            fields = (p.split("=", 1) for p in parts[2:])
            items[(parts[0], unesc(parts[1]))] = {name: unesc(value) for name, value in fields}
    return items


def col_name(c):
    s = ""
    c += 1
    while c:
        c, r = divmod(c - 1, 26)
        s = chr(65 + r) + s
    return s


def cell(c, r):
    return "%s%d" % (col_name(c), r + 1)


def area(c1, r1, c2, r2):
    return cell(c1, r1) if (c1, r1) == (c2, r2) else cell(c1, r1) + ":" + cell(c2, r2)


# ---- hyperlink addresses, by the classification rules ----

ENCODED = set(" #$&+,;=@[]^`{}~\x7f")


def encode(t):
    out = []
    for i, ch in enumerate(t):
        if ch == "%":
            nxt = t[i + 1:i + 3]
            out.append("%" if len(nxt) == 2 and all(c in "0123456789abcdefABCDEF" for c in nxt) else "%25")
        elif ch in ENCODED:
            out.append("%%%02X" % ord(ch))
        else:
            out.append(ch)
    return "".join(out)


def classify(t):
    if not t:
        return ""
    if re.match(r"^[A-Za-z]*://", t) or t.lower().startswith("www."):
        if "?" not in t:
            return encode(t)
        base, query = t.rsplit("?", 1)
        pairs = [p.rsplit("=", 1)[0] + "=" + encode(p.rsplit("=", 1)[1]) if "=" in p else encode(p)
                 for p in query.split("&")]
        return base + "?" + "&".join(pairs)
    if t.startswith("\\\\") or (len(t) >= 2 and t[1] == ":" and t[0].isalpha()):
        return "file:///" + encode(t)
    if t.lower().startswith("mailto:"):
        return t
    return encode(t)


def without_updirs(t):
    while t.startswith("..\\"):
        t = t[3:]
    return t


# ---- the comparison ----

def sheet_lines(book, sheet, fmt):
    """What xlrd reads of one sheet, as (kind, key) -> fields to check."""
    name = sheet.name
    out = {}
    if fmt:
        for r1, r2, c1, c2 in sheet.merged_cells:
            out[("merged", "%s/%s" % (name, area(c1, r1, c2 - 1, r2 - 1)))] = {}
        out[("breaks", name + "/row")] = {"ids": "|".join("%d:%d-%d" % b for b in sheet.horizontal_page_breaks)}
        out[("breaks", name + "/col")] = {"ids": "|".join("%d:%d-%d" % b for b in sheet.vertical_page_breaks)}
    for h in sheet.hyperlink_list:
        fields = {"display": h.desc or "", "location": h.textmark or "", "tooltip": h.quicktip or ""}
        target = h.url_or_path
        if isinstance(target, bytes):
            target = target.decode("cp1252", "replace")
        if h.type in ("url", "unc"):
            fields["address"] = classify(target)
        elif h.type == "local file":
            fields["address~"] = without_updirs(classify(target))
        out[("hyperlink", "%s/%s" % (name, area(h.fcolx, h.frowx, h.lcolx, h.lrowx)))] = fields
    flags = "".join(str(getattr(sheet, a)) for a in (
        "show_formulas", "show_grid_lines", "show_sheet_headers", "show_zero_values", "automatic_grid_line_colour",
        "columns_from_right_to_left", "show_outline_symbols", "sheet_selected"))
    view = {"topLeft": cell(sheet.first_visible_colx, sheet.first_visible_rowx), "flags": flags}
    if book.biff_version >= 80:
        view["zoom"] = str(sheet.cached_normal_view_mag_factor or 100)
        view["previewZoom"] = str(sheet.cached_page_break_preview_mag_factor)
        view["color"] = str(sheet.gridline_colour_index)
    # A sheet shown in page-break preview has that custom view.
    view["customViews"] = "1" if sheet.show_in_page_break_preview else ""
    if sheet.has_pane_record:
        view["pane~"] = "%d,%d,%s,%d,%d" % (sheet.vert_split_pos, sheet.horz_split_pos,
                                            cell(sheet.vert_split_first_visible, sheet.horz_split_first_visible),
                                            sheet.split_active_pane, 1 if sheet.panes_are_frozen else 0)
    out[("view", name)] = view
    return out


def same(field, mine, theirs):
    if field == "address~":
        return without_updirs(mine) == theirs
    if field == "pane~":  # our state may also say a frozen pane was split first
        return mine.rsplit(",", 1)[0] == theirs.rsplit(",", 1)[0] and (mine[-1] != "0") == (theirs[-1] != "0")
    return mine == theirs


def compare(path, ours_path):
    try:
        try:
            book = xlrd.open_workbook(path, formatting_info=True, logfile=open("/dev/null", "w"))
            fmt = True
        except Exception:  # noqa: BLE001 - some files read only without formats
            book = xlrd.open_workbook(path, logfile=open("/dev/null", "w"))
            fmt = False
    except Exception as e:  # noqa: BLE001 - a file xlrd cannot read gives no verdict
        print("SKIP %s: xlrd cannot read it: %s" % (path, e))
        return 0
    us = ours(ours_path)
    names = {k[1].split("/")[0] for k in us}
    problems = []
    for sheet in book.sheets():
        if sheet.name not in names:
            continue
        them = sheet_lines(book, sheet, fmt)
        for kind in ("merged", "hyperlink"):
            extra = [k for k in us if k[0] == kind and k[1].split("/")[0] == sheet.name and k not in them]
            problems += ["%s %s: we have it, xlrd nothing" % k for k in extra]
        for key, fields in them.items():
            if key not in us:
                problems.append("%s %s: xlrd has %s, we have nothing" % (key[0], key[1], fields))
                continue
            for field, value in fields.items():
                mine = us[key].get(field.rstrip("~"))
                if mine is None or not same(field, mine, value):
                    problems.append("%s %s %s: we have %r, xlrd %r" % (key[0], key[1], field, mine, value))
        compare.lines += len(them)
    if problems:
        print("== %s" % path)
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
