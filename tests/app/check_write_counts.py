#!/usr/bin/python3
"""Checks the runs of TestWriteCounts.cpp against what they left behind: the table (read with
python3-dbf), the bad file beside the workbook and the run log. What reached the table is found
from the table itself; every count the log gives must be that, and the rows of the sheet must
all be accounted for: written, in the bad file, left out for a key that matched no record
(Update), or, for an item that failed, not processed from the row the log names on.

Usage: check_write_counts.py MANIFEST
The manifest has one run a line, its fields separated by TAB: name, import mode, the sheet's
data rows (a file of "ID TAB NAME TAB QTY" lines), the seeded IDs (comma-separated; an ID twice
has two records), the table file, the bad file, the run log, the workbook and the exit code.
Prints "name TAB ok" or "name TAB reason" for each run; exits 1 when any failed, 77 when
python3-dbf is missing."""
import csv
import os
import re
import sys

ROWS_LEFT = re.compile(r"^(\d+) rows? written, (\d+) rows? rejected, (\d+) rows? not processed"
                       r"(?: \(the first: File (.*) Sheet (\S+) Row (\d+)\))?$")
KEYS = re.compile(r"^Matched by key: (\d+) rows? updated, (\d+) rows? matched no record \((not written|inserted)\), "
                  r"(\d+) rows? matched more than one record")
DONE = re.compile(r"^(\d+) records    Elapsed: [^.]*\.\d+(?:\.  (\d+) rows can not convert\.)?$")
TOTAL = re.compile(r"^Total Convert Records: (\d+)$")
ERROR_AT = re.compile(r"Error, at:? +File (.*) Sheet (\S+) Row (\d+)$")


class Failed(Exception):
    pass


def expect(condition, reason):
    if not condition:
        raise Failed(reason)


def log_lines(path):
    """The run log's lines without their time stamps."""
    with open(path, encoding="utf-8", errors="replace") as f:
        text = f.read()
    return [re.sub(r"^\[[^]]*\] ", "", line) for line in text.replace("\r\n", "\n").split("\n")]


def read_sheet(path):
    rows = []
    with open(path, encoding="utf-8") as f:
        for line in f.read().splitlines():
            ident, name, qty = line.split("\t")
            rows.append((int(ident), name, qty))
    return rows


def table_records(path):
    import dbf
    t = dbf.Table(path)
    t.open(dbf.READ_ONLY)
    records = []
    for r in t:
        qty = r["qty"]
        records.append((dbf.is_deleted(r), int(r["id"]), r["name"].rstrip(), None if qty is None else int(qty)))
    t.close()
    return records


def same_row(record, row):
    """The record holds the sheet row's values (a row whose QTY is not a number never arrives)."""
    return record[1] == row[0] and record[2] == row[1] and row[2].isdigit() and record[3] == int(row[2])


def written_ids(mode, rows, seeds, records):
    """The IDs of the sheet rows that reached the table, as the table shows them."""
    by_id = {row[0]: row for row in rows}

    def added(new):
        ids = []
        for rec in new:
            expect(rec[1] in by_id and same_row(rec, by_id[rec[1]]), "record %s is no row of the sheet" % (rec,))
            expect(not ids or rec[1] > ids[-1], "record %s is out of the sheet's order" % (rec,))
            ids.append(rec[1])
        return ids

    if mode == "Replace":
        live = [r for r in records if not r[0]]
        # A run that failed before or while it cleared the table leaves records of it, and none
        # of the sheet.
        if all(r[2:] == ("seed %d" % r[1], 0) for r in live):
            return set()
        return set(added(live))
    expect(not any(r[0] for r in records), "a record is deleted")
    expect(len(records) >= len(seeds), "the table lost records: %d" % len(records))
    kept, new = records[:len(seeds)], records[len(seeds):]
    if mode == "Append":
        for rec, ident in zip(kept, seeds):
            expect(rec[1:] == (ident, "seed %d" % ident, 0), "seed record %s changed" % (rec,))
        return set(added(new))
    expect(mode == "Upsert" or not new, "Update added records: %s" % new[:3])
    updated, untouched = set(), set()
    for rec in kept:
        if rec[2:] == ("seed %d" % rec[1], 0):
            untouched.add(rec[1])
        else:
            expect(rec[1] in by_id and same_row(rec, by_id[rec[1]]), "seed record became %s" % (rec,))
            updated.add(rec[1])
    expect(not updated & untouched, "of two records of one key only one was updated: %s" % (updated & untouched))
    inserted = set(added(new))
    expect(not inserted & set(seeds), "a seeded key was inserted again: %s" % (inserted & set(seeds)))
    return updated | inserted


def bad_ids(path, rows, book):
    by_id = {row[0]: row for row in rows}
    ids = []
    if not os.path.exists(path):
        return ids
    with open(path, encoding="utf-8-sig", newline="") as f:
        lines = list(csv.reader(f))
    expect(lines and lines[0] == ["ID", "NAME", "QTY"], "the bad file's header is %s" % (lines[:1],))
    for values in lines[1:]:
        ident = int(values[0])
        row = by_id.get(ident)
        expect(row is not None and values == [str(row[0]), row[1], row[2]], "bad row %s is no row of the sheet" % values)
        ids.append(ident)
    expect(len(set(ids)) == len(ids), "a row is twice in the bad file")
    return ids


def check(mode, rows, seeds, table, bad_file, log, book, exit_code):
    written = written_ids(mode, rows, seeds, table_records(table))
    bad = set(bad_ids(bad_file, rows, book))
    expect(not written & bad, "rows both written and rejected: %s" % sorted(written & bad)[:5])
    lines = log_lines(log)

    totals = [int(m.group(1)) for m in map(TOTAL.match, lines) if m]
    expect(totals == [len(written)], "the log's total %s, the table %d" % (totals, len(written)))

    # Every rejected row is named by its file, sheet and sheet row.
    named = set()
    for line in lines:
        m = ERROR_AT.search(line)
        if m:
            expect(m.group(1) == book and m.group(2) == "Data", "an error line names %s" % line)
            named.add(int(m.group(3)))
    missing = [i for i in bad if i + 1 not in named]
    expect(not missing, "no error line names the sheet rows of %s" % missing[:5])

    unmatched = 0
    keys = [m for m in map(KEYS.match, lines) if m]
    left = [m for m in map(ROWS_LEFT.match, lines) if m]
    # A run that failed before its first row matched no key.
    never_started = exit_code == 1 and len(left) == 1 and left[0].group(6) == str(rows[0][0] + 1) and not written
    if mode in ("Update", "Upsert") and not (never_started and not keys):
        expect(len(keys) == 1, "the log has %d key lines" % len(keys))
        updated, no_record, kind, multi = int(keys[0].group(1)), int(keys[0].group(2)), keys[0].group(3), int(keys[0].group(4))
        inserted = written - set(seeds)
        expect(kind == ("inserted" if mode == "Upsert" else "not written"), "the key line says %s" % kind)
        if mode == "Upsert":
            expect(no_record == len(inserted), "the log inserted %d, the table %d" % (no_record, len(inserted)))
        else:
            unmatched = no_record
        expect(updated == len(written - inserted), "the log updated %d, the table %d" % (updated, len(written - inserted)))
        doubled = {i for i in seeds if seeds.count(i) > 1}
        expect(multi == len(written & doubled), "the log matched %d keys twice, the table %d" % (multi, len(written & doubled)))
    elif mode not in ("Update", "Upsert"):
        expect(not keys, "a key line in mode %s" % mode)

    done = [m for m in map(DONE.match, lines) if m]
    order = [row[0] for row in rows]
    if exit_code == 1:
        expect(len(left) == 1, "a failed run has %d lines of rows left" % len(left))
        x, y, z = int(left[0].group(1)), int(left[0].group(2)), int(left[0].group(3))
        expect((x, y) == (len(written), len(bad)), "the log wrote %d and rejected %d, the table %d and the bad file %d"
               % (x, y, len(written), len(bad)))
        expect(x + y + unmatched + z == len(rows), "%d + %d + %d + %d rows are not the sheet's %d"
               % (x, y, unmatched, z, len(rows)))
        if z:
            expect(left[0].group(6) is not None, "the first row not processed is not named")
            expect(left[0].group(4) == book and left[0].group(5) == "Data", "the first row not processed is elsewhere")
            first = int(left[0].group(6)) - 1
            expect(first in order and first not in written and first not in bad,
                   "the row named first not processed was processed: %d" % first)
            before = order[:order.index(first)]
            lost = [i for i in before if i not in written and i not in bad and (mode != "Update" or i in seeds)]
            expect(not lost, "rows before the first not processed went nowhere: %s" % lost[:5])
            after = set(order[order.index(first):])
            expect(not written & after, "rows after the first not processed were written")
    else:
        expect(not left, "a finished run has a line of rows left")
        expect(len(done) == 1 and int(done[0].group(1)) == len(written), "the log's records %s, the table %d"
               % ([d.group(0) for d in done], len(written)))
        expect(int(done[0].group(2) or 0) == len(bad), "the log rejected %s, the bad file %d"
               % (done[0].group(2), len(bad)))
        rest = [i for i in order if i not in written and i not in bad]
        expect(len(rest) == unmatched, "%d rows went nowhere, the log left out %d" % (len(rest), unmatched))
        expect(not set(rest) & set(seeds), "rows whose key has a record were left out: %s" % sorted(set(rest) & set(seeds))[:5])


def main():
    try:
        import dbf  # noqa: F401
    except ImportError:
        print("python3-dbf is missing")
        return 77
    failures = 0
    with open(sys.argv[1], encoding="utf-8") as f:
        for line in f.read().splitlines():
            name, mode, sheet, seeds, table, bad_file, log, book, exit_code = line.split("\t")
            seeds = [int(s) for s in seeds.split(",") if s]
            try:
                check(mode, read_sheet(sheet), seeds, table, bad_file, log, book, int(exit_code))
                print("%s\tok" % name)
            except Failed as e:
                failures += 1
                print("%s\t%s" % (name, e))
            except Exception as e:  # a table or file the checks could not read
                failures += 1
                print("%s\t%s: %s" % (name, type(e).__name__, e))
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
