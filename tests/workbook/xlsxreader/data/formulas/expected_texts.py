#!/usr/bin/python3
"""The formula texts openpyxl reads from an .xlsx (one LibreOffice saved), in the line format
of the formula tests: "cell SHEET!REF<TAB>TEXT" for every formula cell, "name NAME<TAB>SHEET
<TAB>TEXT" for every defined name (SHEET empty for a workbook-level one). Texts without the
leading "="; tab, line feed and backslash written \\t, \\n and \\\\.

  expected_texts.py BOOK.xlsx OUT.txt
"""
import sys

import openpyxl


def escape(text):
    return text.replace("\\", "\\\\").replace("\t", "\\t").replace("\n", "\\n")


def strip(text):
    return text[1:] if text.startswith("=") else text


def write_expected(book, out):
    wb = openpyxl.load_workbook(book)
    lines = []
    for n in wb.defined_names.definedName:
        sheet = wb.sheetnames[n.localSheetId] if n.localSheetId is not None else ""
        lines.append("name %s\t%s\t%s" % (n.name, sheet, escape(strip(n.attr_text or ""))))
    for ws in wb.worksheets:
        # openpyxl keeps a sheet's print area apart from the names: written back as its name.
        if ws.print_area:
            areas = ws.print_area if isinstance(ws.print_area, list) else [ws.print_area]
            sheet = ws.title if ws.title.replace("_", "").isalnum() else "'%s'" % ws.title.replace("'", "''")
            text = ",".join(a if "!" in a else "%s!%s" % (sheet, a) for a in areas)
            lines.append("name _xlnm.Print_Area\t%s\t%s" % (ws.title, text))
        for row in ws.iter_rows():
            for cell in row:
                if cell.data_type == "f":
                    lines.append("cell %s!%s\t%s" % (ws.title, cell.coordinate, escape(strip(str(cell.value)))))
    with open(out, "w", encoding="utf-8", newline="\n") as f:
        f.write("\n".join(lines) + "\n")


if __name__ == "__main__":
    write_expected(sys.argv[1], sys.argv[2])
