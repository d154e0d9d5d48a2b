#!/usr/bin/python3
"""Writes the orders example into OUTDIR: a workbook of a few hundred orders (orders.xlsx),
the script that creates its empty destination table (create.sql), the one-to-one session that
loads the sheet into that table (orders.xlf) and the table folder (dbf/).

Usage: make_orders.py OUTDIR [ROWS]   (default 300 rows; needs python3-openpyxl)

The session names its files by absolute paths, because a session's paths are taken as they
are written, relative to the folder the program runs in."""
import datetime
import os
import random
import sys

import openpyxl

CUSTOMERS = [
    "Zoë Müller", "Søren Ødegård", "François Léger", "José Núñez", "Ægir Þórsson",
    "Chloé Dubois", "Jürgen Groß", "Inês Conceição", "Åsa Ångström", "Björn Köhler",
    "Ana Peña", "Mary O'Neill", "Renée Faÿ", "Ólafur Jónsson", "Lucía Gómez",
]
NOTES = ["", "urgent", "gift wrap, fragile", "deliver to the back door, ring twice",
         "paid by transfer — check the statement", "café order: 2 × espresso beans"]

# The destination table: the program reads its structure from the table itself.
CREATE_SQL = """CREATE TABLE orders (
  ORDER_ID NUMERIC(8, 0),
  CUSTOMER CHAR(30),
  ORDERED DATE,
  AMOUNT NUMERIC(12, 2),
  PAID LOGICAL,
  NOTE CHAR(60)
);
"""

# Sheet columns 1..6 go to the table's fields in this order.
COLUMNS = ["Order ID", "Customer", "Ordered", "Amount", "Paid", "Note"]
FIELDS = ["ORDER_ID", "CUSTOMER", "ORDERED", "AMOUNT", "PAID", "NOTE"]


def write_book(path, rows):
    rnd = random.Random(7)
    book = openpyxl.Workbook()
    sheet = book.active
    sheet.title = "Orders"
    sheet.append(COLUMNS)
    start = datetime.date(2026, 1, 1)
    for i in range(1, rows + 1):
        sheet.append([
            1000 + i,
            rnd.choice(CUSTOMERS),
            start + datetime.timedelta(days=rnd.randrange(340)),
            rnd.randrange(100, 250000) / 100,
            rnd.random() < 0.7,
            rnd.choice(NOTES) or None,
        ])
        sheet.cell(row=i + 1, column=3).number_format = "yyyy-mm-dd"
        sheet.cell(row=i + 1, column=4).number_format = "#,##0.00"
    book.save(path)


def write_session(path, out):
    # The format the program proposes for each field of a new session: every column's date or
    # number spelling is detected from its first rows.
    dest_fields = "|".join(name + "**auto detect*" for name in FIELDS)
    lines = [
        "; Quillmoor session: the orders example, one sheet into one DBF table",
        "[Load]",
        "ConvertType=ExcelToTable",
        "SourceType=Excel",
        "DestType=Table",
        "Columns=" + "|".join(str(c) for c in range(1, len(COLUMNS) + 1)),
        "SelectedColumnNames=" + "|".join(COLUMNS),
        "MapColumns=1",
        "SourceFile=" + os.path.join(out, "orders.xlsx"),
        "Sheet=Orders",
        "Header=1",
        "DestTable=orders",
        "LoadType=Append",
        "SaveTo=Database Table",
        "DestFields=" + dest_fields,
        "LoadRowsType=All",
        "SkipRows=1",
        "ErrorsToAllow=0",
        "",
        "[TargetDB]",
        "Database=" + os.path.join(out, "dbf"),
        "DBFFormat=dfdBaseIII",
        "",
    ]
    with open(path, "w", encoding="utf-8", newline="\r\n") as f:
        f.write("\n".join(lines))


def main():
    if len(sys.argv) < 2:
        sys.exit("usage: make_orders.py OUTDIR [ROWS]")
    out = os.path.abspath(sys.argv[1])
    rows = int(sys.argv[2]) if len(sys.argv) > 2 else 300
    os.makedirs(os.path.join(out, "dbf"), exist_ok=True)
    write_book(os.path.join(out, "orders.xlsx"), rows)
    with open(os.path.join(out, "create.sql"), "w", encoding="utf-8") as f:
        f.write(CREATE_SQL)
    write_session(os.path.join(out, "orders.xlf"), out)


if __name__ == "__main__":
    main()
