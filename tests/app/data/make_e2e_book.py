#!/usr/bin/python3
"""Writes the fixture workbooks of the end-to-end conversion test (run it from any folder;
needs python3-openpyxl):

  e2e_book.xlsx  sheet "Mixed": a header row and 24 rows of text with accented letters,
                 integers, decimals, amounts under five money formats, dates under three
                 date formats, booleans, blanks in all columns but one and long text (up to 1,500
                 characters).
  e2e_bad.xlsx   sheet "Bad": the same first columns, 6 rows, the fourth with a text in the
                 integer column.

Every text stays inside Windows-1252, the code page the test's tables are written in."""
import datetime
import os

import openpyxl

HERE = os.path.dirname(os.path.abspath(__file__))

HEADER = ["Name", "Count", "Ratio", "Dollars", "Euros", "Pounds", "Kroner", "Signed", "Day", "Dated",
          "Shown", "Paid", "Story"]
NAMES = ["Zoë Müller", "Ærøskøbing", "François Léger", "Ñandú", "Œuvre complète", "€uro Straße",
         "plain ascii", "Þórður Ðóra", "Ångström", "çà et là"]
# One number format per column, as workbooks have them: four currencies and a signed amount.
MONEY_FORMATS = ['"$"#,##0.00', '#,##0.00 [$€-407]', '[$£-809]#,##0.00', '_-* #,##0.00 "kr"_-;-* #,##0.00 "kr"_-',
                 '#,##0.00;[Red]-#,##0.00']
DATE_FORMATS = ["yyyy-mm-dd", "dd/mm/yyyy", "d mmm yyyy"]
COUNTS = [0, 1, -1, 42, 123456789, -98765, 7, 1000000, 31, -2]
RATIOS = [0.5, -12.3456, 1234.0001, 3.1416, 0.0001, -0.25, 99.9, 2.0, 17.125, -3333.3333]
PRICES = [0.0, 19.99, 1234.5, -45.1, 99999.99, 0.01, 250.0, -0.99, 1000000.0, 12.34]
DAYS = [datetime.date(1900, 3, 1), datetime.date(1999, 12, 31), datetime.date(2000, 2, 29),
        datetime.date(2026, 7, 4), datetime.date(1970, 1, 1), datetime.date(2038, 1, 19)]


def story(i):
    # Long texts of growing length; beyond 254 characters they need a memo field.
    words = ["Grüße", "aus", "Köln,", "naïve", "café", "über", "alles", "—", "fin."]
    text = " ".join(words[(i + k) % len(words)] for k in range(i * 14))
    return text[:1500]


def write_mixed(path):
    book = openpyxl.Workbook()
    sheet = book.active
    sheet.title = "Mixed"
    sheet.append(HEADER)
    for i in range(24):
        prices = [PRICES[(i + k) % len(PRICES)] for k in range(len(MONEY_FORMATS))]
        days = [DAYS[(i + k) % len(DAYS)] for k in range(len(DATE_FORMATS))]
        row = ([NAMES[i % len(NAMES)], COUNTS[i % len(COUNTS)], RATIOS[i % len(RATIOS)]] + prices + days +
               [i % 3 == 0, story(i) if i % 4 else "short"])
        # A blank in every other row, moving along the columns (all but "Day" get one).
        if i % 2 == 1:
            row[i * 5 % len(row)] = None
        sheet.append(row)
        r = i + 2
        sheet.cell(row=r, column=3).number_format = "0.0000"
        for k, f in enumerate(MONEY_FORMATS):
            sheet.cell(row=r, column=4 + k).number_format = f
        for k, f in enumerate(DATE_FORMATS):
            sheet.cell(row=r, column=4 + len(MONEY_FORMATS) + k).number_format = f
    sheet.column_dimensions["M"].width = 60
    book.save(path)


def write_bad(path):
    book = openpyxl.Workbook()
    sheet = book.active
    sheet.title = "Bad"
    sheet.append(["Name", "Count", "Ratio", "Price", "Day"])
    for i in range(6):
        count = "not a number" if i == 3 else COUNTS[i]
        sheet.append([NAMES[i], count, RATIOS[i], PRICES[i], DAYS[i]])
        sheet.cell(row=i + 2, column=5).number_format = "yyyy-mm-dd"
    book.save(path)


if __name__ == "__main__":
    write_mixed(os.path.join(HERE, "e2e_book.xlsx"))
    write_bad(os.path.join(HERE, "e2e_bad.xlsx"))
