#!/usr/bin/python3
"""Writes the LibreOffice fixture of the sheet-record tests: a workbook with merged cells, data
validations, conditional formats, an autofilter, hyperlinks, print settings and a tab colour,
made with openpyxl as .xlsx and saved as .xls by LibreOffice (libreoffice-calc-nogui), and the
lines of what it was made with, in the form of SheetPartsDump.h.

  make_lo_sheet_records.py [FOLDER]    writes sheet_records_libreoffice.xls and .expected into
                                       FOLDER (default: data/ here)

LibreOffice saves an autofilter's criteria to .xls only when it opened them from its own format,
so the .xlsx goes through a flat OpenDocument file first. What LibreOffice changes on the way is
said next to the expected line. The fixture and its expected lines are committed; tests never
run LibreOffice."""
import os
import shutil
import subprocess
import sys
import tempfile

import openpyxl
from openpyxl.formatting.rule import CellIsRule, FormulaRule
from openpyxl.styles import Font, PatternFill
from openpyxl.worksheet.datavalidation import DataValidation
from openpyxl.worksheet.filters import CustomFilter, CustomFilters, FilterColumn
from openpyxl.worksheet.hyperlink import Hyperlink
from openpyxl.worksheet.pagebreak import Break

NAME = "sheet_records_libreoffice"


def workbook():
    """The workbook, and the expected lines: (kind, key, {field: value})."""
    expected = []

    def expect(kind, key, **fields):
        expected.append((kind, key, fields))

    wb = openpyxl.Workbook()
    ws = wb.active
    ws.title = "Data"
    for c, title in enumerate(["Id", "Price", "Count", "Share", "Total"], 1):
        ws.cell(1, c, title)
    for r in range(2, 21):
        for c in range(1, 6):
            ws.cell(r, c, r * 10 + c)

    ws.merge_cells("G2:H3")
    ws.merge_cells("G5:I5")
    expect("merged", "Data/G2:H3")
    expect("merged", "Data/G5:I5")

    # Validations. LibreOffice stores a missing second formula as the number 0, shows the input
    # and error boxes of every validation it writes, and splits ranges at other ranges' rows.
    dv = DataValidation(type="list", formula1='"red,green,blue"', allow_blank=True)
    dv.add("A25:A30")
    ws.add_data_validation(dv)
    expect("validation", "Data/A25:A30", type="3", operator="2", style="0", options="13",
           formula1='"red,green,blue"', formula2="0")
    dv = DataValidation(type="whole", operator="between", formula1="1", formula2="10", showErrorMessage=True,
                        errorTitle="Bad", error="Between 1 and 10", promptTitle="Enter", prompt="A whole number",
                        showInputMessage=True)
    dv.add("B25:B30")
    ws.add_data_validation(dv)
    expect("validation", "Data/B25:B30", type="1", operator="0", style="0", options="12", inputTitle="Enter",
           inputMsg="A whole number", errorTitle="Bad", errorMsg="Between 1 and 10", formula1="1", formula2="10")
    dv = DataValidation(type="custom", formula1="ISNUMBER(C25)")
    dv.add("C25:C30")
    ws.add_data_validation(dv)
    expect("validation", "Data/C25:C30", type="7", formula1="ISNUMBER(C25)")
    dv = DataValidation(type="list", formula1="$A$2:$A$6")
    dv.add("E25")
    ws.add_data_validation(dv)
    expect("validation", "Data/E25", type="3", formula1="$A$2:$A$6")
    dv = DataValidation(type="decimal", operator="greaterThan", formula1="2.5", errorStyle="warning")
    dv.add("F25:F26")
    ws.add_data_validation(dv)
    expect("validation", "Data/F25:F26", type="2", operator="4", style="1", formula1="2.5")
    dv = DataValidation(type="textLength", operator="lessThanOrEqual", formula1="8", errorStyle="information")
    dv.add("G25")
    ws.add_data_validation(dv)
    expect("validation", "Data/G25", type="6", operator="7", style="2", formula1="8")

    # Conditional formats. LibreOffice writes a font block with every condition it saves.
    red = PatternFill(start_color="FFFF0000", end_color="FFFF0000", fill_type="solid")
    ws.conditional_formatting.add("A2:A20", CellIsRule(operator="between", formula=["50", "150"], fill=red))
    expect("cf", "Data/A2:A20/1", compare="1", operator="1", formula1="50", formula2="150")
    ws.conditional_formatting.add("B2:B20", CellIsRule(operator="greaterThan", formula=["150"], font=Font(bold=True)))
    expect("cf", "Data/B2:B20/1", compare="1", operator="5", formula1="150", formula2="")
    ws.conditional_formatting.add("C2:C20", FormulaRule(formula=["MOD(C2,2)=0"], fill=red))
    expect("cf", "Data/C2:C20/1", compare="0", formula1="MOD(C2,2)=0", formula2="")

    # The autofilter: the Count column between 50 and 150 (LibreOffice writes the numbers as texts).
    ws.auto_filter.ref = "A1:E20"
    ws.auto_filter.filterColumn.append(FilterColumn(colId=2, customFilters=CustomFilters(_and=True, customFilter=[
        CustomFilter(operator="greaterThan", val="50"), CustomFilter(operator="lessThan", val="150")])))
    expect("autofilter", "Data", range="Data!$A$1:$E$20", entries="5")
    expect("filter", "Data/2", column="2", flags="0", c1="4:2:50", c2="1:2:150")

    # Hyperlinks: a web address with a tool tip (which LibreOffice leaves out of .xls files), a
    # mail address, a place in the workbook.
    ws["F1"] = "site"
    ws["F1"].hyperlink = Hyperlink(ref="F1", target="http://example.com/path?a=1", tooltip="Example site")
    expect("hyperlink", "Data/F1", type="1", address="http://example.com/path?a=1", display="site", tooltip="")
    ws["F2"] = "mail"
    ws["F2"].hyperlink = "mailto:someone@example.com"
    expect("hyperlink", "Data/F2", type="1", address="mailto:someone@example.com", display="mail")
    ws["F3"] = "plan"
    ws["F3"].hyperlink = Hyperlink(ref="F3", location="Plan!B3")
    expect("hyperlink", "Data/F3", location="Plan!B3", display="plan")

    # Printing.
    ws.page_setup.orientation = "landscape"
    ws.page_setup.paperSize = 9
    ws.page_setup.scale = 80
    ws.page_setup.firstPageNumber = 3
    ws.page_setup.useFirstPageNumber = True
    expect("pagesetup", "Data", paper="9", scale="80", firstPage="3", orientation="2")
    ws.page_margins.left, ws.page_margins.right = 1.0, 0.5
    ws.page_margins.top, ws.page_margins.bottom = 1.25, 0.75
    ws.page_margins.header, ws.page_margins.footer = 0.5, 0.25
    expect("margins", "Data", left="1", right="0.5", top="1.25", bottom="0.75", header="0.5", footer="0.25")
    ws.oddHeader.center.text = "Prices"
    ws.oddFooter.right.text = "Page &P"
    expect("header", "Data", header="&CPrices", footer="&RPage &P")
    ws.print_options.gridLines = True
    ws.print_options.horizontalCentered = True
    expect("printoptions", "Data", gridLines="1", headings="0", hcenter="1", vcenter="0")
    ws.row_breaks.append(Break(id=10))
    ws.col_breaks.append(Break(id=3))
    expect("breaks", "Data/row", ids="10:0-255")
    expect("breaks", "Data/col", ids="3:0-65535")
    ws.sheet_properties.tabColor = "FF00FF00"
    expect("sheetpr", "Data", tab="11")  # the palette's green

    plan = wb.create_sheet("Plan")
    plan["A1"] = 1
    plan.merge_cells("B2:C4")
    expect("merged", "Plan/B2:C4")
    plan.sheet_properties.pageSetUpPr.fitToPage = True
    plan.page_setup.fitToWidth = 1
    plan.page_setup.fitToHeight = 2
    plan.page_setup.orientation = "portrait"
    expect("pagesetup", "Plan", fit="1x2", orientation="1")
    expect("sheetpr", "Plan", fitToPage="1")
    return wb, expected


def convert(source, target_ext, folder):
    subprocess.run(["soffice", "--headless", "--convert-to", target_ext, "--outdir", folder, source], check=True,
                   stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    return os.path.join(folder, os.path.splitext(os.path.basename(source))[0] + "." + target_ext)


def esc(s):
    return s.replace("\\", "\\\\").replace("\t", "\\t").replace("\n", "\\n").replace("\r", "\\r")


def main(argv):
    folder = argv[1] if len(argv) > 1 else os.path.join(os.path.dirname(os.path.abspath(__file__)), "data")
    wb, expected = workbook()
    with tempfile.TemporaryDirectory() as tmp:
        xlsx = os.path.join(tmp, NAME + ".xlsx")
        wb.save(xlsx)
        fods = convert(xlsx, "fods", tmp)
        shutil.copy(convert(fods, "xls", tmp), os.path.join(folder, NAME + ".xls"))
    with open(os.path.join(folder, NAME + ".expected"), "w", encoding="utf-8", newline="\n") as f:
        for kind, key, fields in expected:
            f.write("\t".join([kind, esc(key)] + ["%s=%s" % (k, esc(v)) for k, v in fields.items()]) + "\n")
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
