"""Writes the small workbooks of the workbook reader tests into the folder given."""
import os
import sys

import openpyxl


def book(path, sheets):
    wb = openpyxl.Workbook()
    wb.remove(wb.active)
    for name, cells in sheets:
        ws = wb.create_sheet(name)
        for (row, col), value in cells.items():
            ws.cell(row=row, column=col, value=value)
    wb.save(path)


def grid(tag, rows, cols, first=1):
    return {(r, c): f"{tag}{r}{c}" for r in range(first, first + rows) for c in range(1, cols + 1)}


out = sys.argv[1]
book(os.path.join(out, "header.xlsx"),
     [("Data", {(1, 1): "Customer ID", (1, 2): "Name", (2, 1): 1, (2, 2): "ann", (3, 1): 2, (3, 2): "bob"})])
book(os.path.join(out, "row3.xlsx"), [("S", grid("v", 2, 2, first=3))])
book(os.path.join(out, "all.xlsx"), [("A", grid("a", 3, 2)), ("B", grid("b", 4, 2))])
book(os.path.join(out, "narrow.xlsx"), [("A", grid("a", 2, 3)), ("B", grid("b", 3, 2))])
book(os.path.join(out, "middle.xlsx"), [("A", grid("a", 2, 1)), ("H", grid("h", 1, 1)), ("C", grid("c", 3, 1))])
book(os.path.join(out, "emptyfirst.xlsx"), [("Empty", {}), ("Data", grid("d", 2, 2))])
book(os.path.join(out, "nosheet.xlsx"), [("Empty", {})])
# A number under "0", a date under a German date format, a boolean, a text of digits, an error
# and formulas that openpyxl saves without a value (it does not calculate).
values = openpyxl.Workbook()
sheet = values.active
sheet.title = "V"
sheet.append([2.6, 43831.75, True, "007", "#DIV/0!", "=A1*2", '=D1&"x"'])
sheet["A1"].number_format = "0"
sheet["B1"].number_format = "dd.mm.yyyy"
values.save(os.path.join(out, "values.xlsx"))
