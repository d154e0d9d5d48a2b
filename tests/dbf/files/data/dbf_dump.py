# Prints every value of DBF tables as read by python3-dbf, one
# "table<TAB>record<TAB>field<TAB>value" line each, in the comparison form of the table-file
# tests. Each argument is "file|codepage|recode" ("-" for the table's own code page; "recode"
# re-reads the texts as code page 1252 bytes, for a table whose language driver the reader
# under test does not know).
import datetime
import sys

import dbf


def norm(v, recode):
    if v is None or type(v).__name__ == 'NullType':
        return '\\N'
    if isinstance(v, bool):
        return 'T' if v else 'F'
    if isinstance(v, int):
        return str(v)
    if isinstance(v, float):
        r = repr(v)
        return r[:-2] if r.endswith('.0') else r
    if isinstance(v, datetime.datetime):
        return v.isoformat(' ')
    if isinstance(v, datetime.date):
        return v.isoformat()
    if isinstance(v, bytes):
        v = v.decode('latin-1')
    s = str(v)
    if recode:
        s = s.encode('utf-8').decode('cp1252', errors='replace')
    s = s.rstrip(' ')
    return s.replace('\\', '\\\\').replace('\n', '\\n').replace('\r', '\\r').replace('\t', '\\t')


def dump(index, name, codepage, recode):
    table = dbf.Table(name, codepage=codepage) if codepage else dbf.Table(name)
    table.open()
    for i, record in enumerate(table):
        for j, value in enumerate(record):
            print(index, i, j, norm(value, recode), sep='\t')
    table.close()


def main():
    for index, arg in enumerate(sys.argv[1:]):
        name, codepage, recode = arg.split('|')
        dump(index, name, None if codepage == '-' else codepage, recode == 'recode')


main()
