#!/usr/bin/python3
"""Writes the query window's fixture table with python3-dbf, a writer independent of Quillmoor,
and prints the records as python3-dbf reads them back.

Usage: query_fixture.py FOLDER
  FOLDER/orders.dbf (Visual FoxPro with its .fpt memo file): ID N(6,0), NAME C(20),
  AMOUNT N(10,2), NOTE M; 130 records. Record i has NAME "name i" and AMOUNT i * 1.25; its
  NOTE holds two lines when i ends in 7, a text of 3,000 characters on 59 lines for record 18,
  and nothing otherwise.
Prints one line per record: ID, NAME without trailing blanks, AMOUNT with two decimals and
NOTE with each line break written \\n, separated by TAB. Exit code 77: python3-dbf is missing."""
import os
import sys

try:
    import dbf
except ImportError:
    print("python3-dbf is missing")
    sys.exit(77)


def note(i):
    if i % 10 == 7:
        return "line one of %d\nline two" % i
    if i == 18:
        return "\n".join("%02d " % n + "x" * 47 for n in range(60))[:3000]
    return ""


folder = sys.argv[1]
path = os.path.join(folder, "orders.dbf")
table = dbf.Table(path, "ID N(6,0); NAME C(20); AMOUNT N(10,2); NOTE M", dbf_type="vfp", codepage="cp1252")
table.open(dbf.READ_WRITE)
for i in range(1, 131):
    table.append((i, "name %d" % i, i * 1.25, note(i)))
table.close()

table = dbf.Table(path)
table.open(dbf.READ_ONLY)
for record in table:
    print("%d\t%s\t%.2f\t%s" % (record.id, record.name.rstrip(), record.amount, record.note.replace("\n", "\\n")))
table.close()
