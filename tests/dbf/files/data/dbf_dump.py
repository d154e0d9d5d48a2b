# Prints every value of a DBF table as read by python3-dbf, one "record<TAB>field<TAB>value"
# line each, in the comparison form of the table-file tests. Arguments: file [codepage]
# [recode]; "recode" re-reads the texts as code page 1252 bytes (for a table whose language
# driver the reader under test does not know).
import datetime
import sys

import dbf


def norm(v, recode):
    if v is None:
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


def main():
    name = sys.argv[1]
    codepage = sys.argv[2] if len(sys.argv) > 2 and sys.argv[2] != '-' else None
    recode = len(sys.argv) > 3 and sys.argv[3] == 'recode'
    table = dbf.Table(name, codepage=codepage) if codepage else dbf.Table(name)
    table.open()
    for i, record in enumerate(table):
        for j, value in enumerate(record):
            print(i, j, norm(value, recode), sep='\t')
    table.close()


main()
