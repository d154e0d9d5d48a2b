#!/usr/bin/python3
"""Checks tables that a writer left behind when it was killed, with readers independent of
Quillmoor: python3-dbf (dBase III, Visual FoxPro), python3-dbfread (FoxPro 2, and the fields of
dBase IV, whose memo values are read here from the bytes of the memo file's layout).

Arguments: KIND|TABLE|APPENDED ... with KIND db3, db4, fp2 or vfp. Each table holds the rows
ID 0, 1, 2 ... with NOTE note(ID), as sent, then APPENDED rows with ID 100000, 100001 ...
Besides the values, the bytes are checked: the header counts no more records than the file
holds whole, and every memo value a record points to lies before the memo header's next free
block and inside the memo file.
Prints "OK TABLE COUNT" (COUNT: the rows sent before the appended ones) or "FAIL TABLE REASON".
"""
import itertools
import os
import struct
import sys


def note(i):
    return "note %d" % i + "." * ((i % 7) * 90)


def header(path):
    with open(path, "rb") as f:
        h = f.read(32)
    count, data_offset, rec_len = struct.unpack("<IHH", h[4:12])
    return count, data_offset, rec_len


def memo_file(table):
    base = table[:-4]
    for ext in (".DBT", ".dbt", ".FPT", ".fpt"):
        if os.path.exists(base + ext):
            return base + ext
    raise ValueError("no memo file")


def memo_layout(kind, data):
    """Next free block and block size from a memo header."""
    if kind in ("fp2", "vfp"):
        return struct.unpack(">I", data[0:4])[0], struct.unpack(">H", data[6:8])[0]
    if kind == "db4":
        return struct.unpack("<I", data[0:4])[0], struct.unpack("<H", data[20:22])[0]
    return struct.unpack("<I", data[0:4])[0], 512


def memo_value(kind, data, block, size):
    """The bytes of the value at `block` and the block after it."""
    at = block * size
    if kind in ("fp2", "vfp"):
        length = struct.unpack(">I", data[at + 4:at + 8])[0]
        value, used = data[at + 8:at + 8 + length], 8 + length
    elif kind == "db4":
        if data[at:at + 4] != b"\xff\xff\x08\x00":
            raise ValueError("block %d has no dBase IV block head" % block)
        length = struct.unpack("<I", data[at + 4:at + 8])[0]
        value, used = data[at + 8:at + length], length
    else:
        end = data.index(b"\x1a\x1a", at)
        value, used = data[at:end], end - at + 2
    if at + used > len(data):
        raise ValueError("memo block %d runs past the memo file" % block)
    return value, block + (used + size - 1) // size


def raw_records(path):
    """(ID text, NOTE reference bytes) of every counted record, read from the bytes."""
    count, data_offset, rec_len = header(path)
    with open(path, "rb") as f:
        data = f.read()
    whole = (len(data) - data_offset) // rec_len
    if count > whole:
        raise ValueError("header counts %d records, the file holds %d whole" % (count, whole))
    fields, at = [], 32
    while data[at] != 0x0D:
        name = data[at:at + 11].split(b"\0")[0].decode()
        fields.append((name, data[at + 11:at + 12].decode(), data[at + 16]))
        at += 32
    rows = []
    for r in range(count):
        rec = data[data_offset + r * rec_len:data_offset + (r + 1) * rec_len]
        pos, values = 1, {}
        for name, kind, length in fields:
            values[name] = rec[pos:pos + length]
            pos += length
        rows.append(values)
    return rows


def check_memo_bytes(kind, table):
    """Every referenced value lies before the next free block and inside the file."""
    with open(memo_file(table), "rb") as f:
        data = f.read()
    next_free, size = memo_layout(kind, data)
    notes = []
    for values in raw_records(table):
        ref = values["NOTE"]
        block = struct.unpack("<I", ref)[0] if kind == "vfp" else int(ref.strip() or b"0")
        if block == 0:
            notes.append("")
            continue
        value, end = memo_value(kind, data, block, size)
        if end > next_free:
            raise ValueError("a record points to block %d, past the next free block %d" % (block, next_free))
        notes.append(value.decode("cp1252"))
    return notes


def read_values(kind, table):
    """(id, note) of every record, from the independent reader of the kind."""
    if kind in ("db3", "vfp"):
        import dbf
        t = dbf.Table(table)
        t.open(dbf.READ_ONLY)
        try:
            return [(int(r["id"]), (r["note"] or "").rstrip()) for r in t]
        finally:
            t.close()
    import dbfread
    if kind == "fp2":
        # dbfread lists records up to the end-of-file mark, not the header's count: a killed
        # writer may have written whole records it had not yet counted, which are not the table's.
        rows = itertools.islice(dbfread.DBF(table, encoding="cp1252"), header(table)[0])
        return [(int(r["ID"]), (r["NOTE"] or "")) for r in rows]
    ids = [int(r["ID"].strip()) for r in dbfread.DBF(table, raw=True)]
    return list(zip(ids, check_memo_bytes(kind, table)))


def check(kind, table, appended):
    rows = read_values(kind, table)
    notes = check_memo_bytes(kind, table)
    sent = len(rows) - appended
    if sent < 0:
        raise ValueError("%d rows, fewer than the %d appended" % (len(rows), appended))
    expected = list(range(sent)) + [100000 + i for i in range(appended)]
    for at, ((rid, text), want) in enumerate(zip(rows, expected)):
        if rid != want:
            raise ValueError("record %d has ID %d, expected %d" % (at, rid, want))
        if text != note(rid) or notes[at] != note(rid):
            raise ValueError("record %d (ID %d) has another note" % (at, rid))
    return sent


def main():
    failed = False
    for arg in sys.argv[1:]:
        kind, table, appended = arg.split("|")
        try:
            print("OK %s %d" % (table, check(kind, table, int(appended))))
        except Exception as e:  # every failure is reported, the other tables still checked
            failed = True
            print("FAIL %s %s" % (table, e))
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
