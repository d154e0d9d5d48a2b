#!/usr/bin/python3
"""Checks a dBase III table that a conversion of data/fault_book.xlsx left when the disk failed,
with python3-dbf, and the bad file beside the workbook: the table holds the first good rows of
the sheet, in order, each once and whole (memo texts included, every memo value before the memo
header's next free block), and the bad file holds the rejected rows that came before the
failure, none missing up to the last row written.

Usage: check_failed_load.py TABLE BADFILE
Prints "rows K bad B"; exit 1 with the reason on a failure, 77 when python3-dbf is missing."""
import csv
import os
import struct
import sys

ROWS = 3000
BAD = (500, 1500, 2500)


def note(n):
    return "note %d" % n + "." * ((n % 7) * 90)


def fail(reason):
    print(reason)
    sys.exit(1)


def check_bytes(table):
    with open(table, "rb") as f:
        data = f.read()
    count, data_offset, rec_len = struct.unpack("<IHH", data[4:12])
    if count > (len(data) - data_offset) // rec_len:
        fail("the header counts %d records, the file holds fewer whole" % count)
    memo = table[:-4] + (".DBT" if table.endswith(".DBF") else ".dbt")
    with open(memo, "rb") as f:
        blocks = f.read()
    next_free = struct.unpack("<I", blocks[0:4])[0]
    # The memo reference is the record's last 10 bytes (the table's last field).
    for r in range(count):
        ref = data[data_offset + (r + 1) * rec_len - 10:data_offset + (r + 1) * rec_len].strip()
        if not ref:
            continue
        block = int(ref)
        end = blocks.find(b"\x1a\x1a", block * 512)
        if end < 0 or block + (end + 2 - block * 512 + 511) // 512 > next_free:
            fail("record %d points to memo block %d, past the memo header's next free block %d" % (r, block, next_free))


def main():
    table, bad_file = sys.argv[1], sys.argv[2]
    try:
        import dbf
    except ImportError:
        print("python3-dbf is missing")
        return 77
    check_bytes(table)
    t = dbf.Table(table)
    t.open(dbf.READ_ONLY)
    ids = []
    for r in t:
        n = int(r["id"])
        if r["name"].rstrip() != "name %d" % n or (r["note"] or "") != note(n):
            fail("the row with ID %d has other values" % n)
        ids.append(n)
    t.close()
    good = [n for n in range(ROWS) if n not in BAD]
    if ids != good[:len(ids)]:
        fail("the table's IDs are not the first good rows of the sheet: %s" % ids[:20])
    rejected = []
    if os.path.exists(bad_file):
        with open(bad_file, encoding="utf-8-sig", newline="") as f:
            for row in list(csv.reader(f))[1:]:
                rejected.append(int(row[0].split()[1]))
    if rejected != list(BAD[:len(rejected)]):
        fail("the bad file holds %s" % rejected)
    last = ids[-1] if ids else -1
    if [b for b in BAD if b < last] != rejected[:len([b for b in BAD if b < last])]:
        fail("a rejected row before the last row written is missing from the bad file: %s" % rejected)
    print("rows %d bad %d" % (len(ids), len(rejected)))
    return 0


if __name__ == "__main__":
    sys.exit(main())
