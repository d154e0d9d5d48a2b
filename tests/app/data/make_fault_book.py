#!/usr/bin/python3
"""Writes the fixture workbook of the tests of a failing disk (run it from any folder; needs
python3-openpyxl):

  fault_book.xlsx  sheet "Rows": a header row (ID, Name, Note) and 3,000 rows: ID n, Name
                   "name n", Note "note n" followed by (n % 7) * 90 points; the rows whose ID
                   is 500, 1500 or 2500 hold the text "bad n" in the ID column instead, so the
                   conversion rejects them into the bad file.

check_failed_load.py knows the same rows."""
import os

import openpyxl

HERE = os.path.dirname(os.path.abspath(__file__))
ROWS = 3000
BAD = (500, 1500, 2500)


def main():
    book = openpyxl.Workbook()
    sheet = book.active
    sheet.title = "Rows"
    sheet.append(["ID", "Name", "Note"])
    for n in range(ROWS):
        sheet.append(["bad %d" % n if n in BAD else n, "name %d" % n, "note %d" % n + "." * ((n % 7) * 90)])
    book.save(os.path.join(HERE, "fault_book.xlsx"))


if __name__ == "__main__":
    main()
