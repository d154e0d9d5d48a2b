#!/usr/bin/python3
"""Writes the workbooks of the sheet-level reading tests: sheet_parts_openpyxl.xlsx with
python3-openpyxl, and sheet_parts_libreoffice.xlsx by converting it with LibreOffice
(soffice --headless --convert-to xlsx). Run it from this folder when the fixtures have to be
made again; the tests read the committed files and never run this."""
import datetime
import os
import shutil
import subprocess
import tempfile

from openpyxl import Workbook
from openpyxl.comments import Comment
from openpyxl.formatting.rule import CellIsRule, ColorScaleRule, DataBarRule, FormulaRule, IconSetRule
from openpyxl.packaging.relationship import Relationship
from openpyxl.styles import Font, PatternFill
from openpyxl.workbook.defined_name import DefinedName
from openpyxl.workbook.external_link.external import (ExternalBook, ExternalCell, ExternalDefinedName,
                                                       ExternalLink, ExternalRow, ExternalSheetData,
                                                       ExternalSheetDataSet, ExternalSheetNames)
from openpyxl.worksheet.datavalidation import DataValidation
from openpyxl.worksheet.hyperlink import Hyperlink
from openpyxl.worksheet.pagebreak import Break, RowBreak
from openpyxl.worksheet.table import Table, TableStyleInfo

OUT = "sheet_parts_openpyxl.xlsx"


def data_sheet(wb):
    ws = wb.active
    ws.title = "Data"
    ws.append(["Region", "Name", "Units", "Price"])
    for row in [["North", "Ann", 120, 2.5], ["South", "Bob", 80, 3.25], ["North", "Cid", 150, 1.75],
                ["East", "Dee", 95, 4.0], ["South", "Eve", 60, 2.0]]:
        ws.append(row)
    table = Table(displayName="Sales", ref="A1:D6")
    table.tableStyleInfo = TableStyleInfo(name="TableStyleMedium9", showRowStripes=True, showColumnStripes=False)
    ws.add_table(table)

    regions = DataValidation(type="list", formula1='"North,South,East"', allow_blank=True)
    regions.prompt, regions.promptTitle = "Pick a region", "Region"
    regions.add("A2:A6")
    units = DataValidation(type="whole", operator="between", formula1="1", formula2="1000", showErrorMessage=True)
    units.error, units.errorTitle = "1 to 1000", "Units"
    units.add("C2:C6")
    units.add("F2")
    ws.add_data_validation(regions)
    ws.add_data_validation(units)

    red = PatternFill(start_color="FFFFC7CE", end_color="FFFFC7CE", fill_type="solid")
    ws.conditional_formatting.add("C2:C6", CellIsRule(operator="greaterThan", formula=["100"], fill=red))
    ws.conditional_formatting.add("D2:D6", ColorScaleRule(start_type="min", start_color="FFF8696B",
                                                          mid_type="percentile", mid_value=50, mid_color="FFFFEB84",
                                                          end_type="max", end_color="FF63BE7B"))
    ws.conditional_formatting.add("C2:C6", DataBarRule(start_type="min", end_type="max", color="FF638EC6"))
    ws.conditional_formatting.add("D2:D6", IconSetRule("3Arrows", "percent", [0, 33, 67]))
    ws.conditional_formatting.add("A2:A6 B2:B6", FormulaRule(formula=['$C2>100'], font=Font(bold=True)))

    ws["B2"].comment = Comment("Top seller", "Ann")
    ws["D3"].comment = Comment("Price went up\nin May", "Bob")

    links = [("A8", "https://example.com/a b?q=x y&r=1", None, "Web"), ("A9", "mailto:sales@example.com", None, "Mail"),
             ("A10", None, "Sums!A1", "Place"), ("A11", "C:\\docs\\file name.xlsx", None, "File"),
             ("A12", "\\\\server\\share\\report.doc", None, "Share")]
    for ref, target, location, text in links:
        ws[ref] = text
        ws[ref].hyperlink = Hyperlink(ref=ref, target=target, location=location, tooltip="Go " + text, display=text)

    ws.freeze_panes = "B2"
    ws.sheet_view.zoomScale = 85
    ws.page_setup.orientation = "landscape"
    ws.page_setup.paperSize = 9
    ws.page_setup.fitToWidth = 1
    ws.page_setup.fitToHeight = 0
    ws.sheet_properties.pageSetUpPr.fitToPage = True
    ws.page_margins.left = 0.5
    ws.page_margins.top = 1.0
    ws.oddHeader.center.text = "Page &P of &N"
    ws.oddFooter.right.text = "&D"
    ws.print_options.gridLines = True
    ws.row_breaks.append(Break(id=5))
    ws.print_area = "A1:D6"
    ws.sheet_properties.tabColor = "FF00B050"
    return ws


def sums_sheet(wb):
    ws = wb.create_sheet("Sums")
    ws.append(["Item", "Amount"])
    for item, amount in [("a", 3), ("b", 1), ("c", 2), ("d", 5)]:
        ws.append([item, amount])
    ws["D1"] = "=SUM(B2:B5)"
    ws["D2"] = "=[1]Rates!$A$1*2"
    ws.auto_filter.ref = "A1:B5"
    ws.auto_filter.add_filter_column(0, ["a", "c"])
    ws.auto_filter.add_sort_condition("B2:B5", descending=True)
    ws.protection.sheet = True
    ws.protection.password = "secret"
    ws.sheet_view.tabSelected = False
    return ws


def external_link(wb):
    cells = [ExternalRow(r=1, cell=[ExternalCell(r="A1", v="1.25"), ExternalCell(r="B1", t="str", v="rate")]),
             ExternalRow(r=2, cell=[ExternalCell(r="A2", t="b", v="1"), ExternalCell(r="B2", t="e", v="#N/A")])]
    book = ExternalBook(sheetNames=ExternalSheetNames(sheetName=["Rates", "Other"]),
                        definedNames=[ExternalDefinedName(name="Base", refersTo="=Rates!$A$1", sheetId=0)],
                        sheetDataSet=ExternalSheetDataSet(sheetData=[ExternalSheetData(sheetId=0, row=cells)]),
                        id="rId1")
    link = ExternalLink(externalBook=book)
    link.file_link = Relationship(type="externalLinkPath", Target="rates%20book.xlsx", TargetMode="External", Id="rId1")
    wb._external_links.append(link)


def main():
    wb = Workbook()
    data_sheet(wb)
    sums_sheet(wb)
    external_link(wb)
    wb.defined_names.append(DefinedName("Rate", attr_text="Data!$D$2"))
    wb.defined_names.append(DefinedName("LocalTotal", localSheetId=1, attr_text="Sums!$B$2:$B$5"))
    p = wb.properties
    p.title, p.subject, p.creator, p.keywords = "Parts", "Sheet-level parts", "Quillmoor tests", "fixture"
    p.description, p.category, p.lastModifiedBy = "Tables, filters and links", "test", "make_fixtures.py"
    p.created = datetime.datetime(2024, 3, 1, 10, 30, 0)
    p.modified = datetime.datetime(2024, 3, 2, 11, 45, 0)
    wb.save(OUT)
    # Converted in a folder of its own, written beside its source (which takes another
    # extension for that), so that the external link's target stays relative to the workbook.
    with tempfile.TemporaryDirectory() as d:
        source = os.path.join(d, "sheet_parts_libreoffice.xlsm")
        shutil.copy(OUT, source)
        subprocess.run(["soffice", "--headless", "-env:UserInstallation=file://" + d + "/profile",
                        "--convert-to", "xlsx", "--outdir", d, source], check=True, capture_output=True)
        shutil.copy(os.path.join(d, "sheet_parts_libreoffice.xlsx"), "sheet_parts_libreoffice.xlsx")


if __name__ == "__main__":
    main()
