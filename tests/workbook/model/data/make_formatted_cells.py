#!/usr/bin/python3
# Developer tool: remakes formatted_cells.tsv, the texts LibreOffice shows for numbers in a
# small workbook made with openpyxl. Needs python3-openpyxl and libreoffice-calc-nogui; the
# tests only read the committed table. Rows where our text differs on purpose keep our text
# and the reason in two more columns (copied from the old table).
import csv, os, subprocess, sys, tempfile
import openpyxl

here = os.path.dirname(os.path.abspath(__file__))
table = os.path.join(here, "formatted_cells.tsv")
rows = [l.rstrip("\n").split("\t") for l in open(table, encoding="utf-8") if not l.startswith("#")]
with tempfile.TemporaryDirectory() as tmp:
    wb = openpyxl.Workbook()
    ws = wb.active
    for i, r in enumerate(rows, 1):
        c = ws.cell(row=i, column=1, value=float(r[0]))
        c.number_format = r[1]
    book = os.path.join(tmp, "formatted.xlsx")
    wb.save(book)
    subprocess.run(["soffice", "--headless", "--convert-to",
                    "csv:Text - txt - csv (StarCalc):9,34,76,1,,0,false,true,true", "--outdir", tmp, book],
                   check=True, stdout=subprocess.DEVNULL)
    shown = [l.rstrip("\n") for l in open(os.path.join(tmp, "formatted.csv"), encoding="utf-8")]
with open(table, "w", encoding="utf-8") as out:
    out.write("# value\tformat\tLibreOffice text\t[our text\treason, where they differ]\n")
    for r, t in zip(rows, shown):
        out.write("\t".join(r[:2] + [t] + r[3:5]) + "\n")
