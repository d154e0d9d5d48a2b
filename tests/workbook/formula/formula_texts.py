"""Formula texts of workbooks for the formula tests, one item a line, tab-separated:
B file, S sheet name, N name and its sheet (-1 global), T table (sheet, name, first column,
first row, last column, last row, header rows, total rows, column names joined by \\x1f),
X external link (its sheet names joined by \x1f), F sheet and formula text (without "=").

  formula_texts.py corpus DIR    the .xlsx files of DIR, read from their XML
  formula_texts.py openpyxl DIR  a workbook written and read back by openpyxl in DIR
"""
import glob
import html
import os
import re
import sys
import zipfile


def col_row(ref):
    m = re.match(r'\$?([A-Z]+)\$?(\d+)', ref)
    col = 0
    for ch in m.group(1):
        col = col * 26 + ord(ch) - 64
    return col - 1, int(m.group(2)) - 1


def attr(tag, name, default=None):
    m = re.search(r'\b' + name + r'="([^"]*)"', tag)
    return html.unescape(m.group(1)) if m else default


def scan_package(path):
    out = ['B\t' + os.path.basename(path)]
    try:
        z = zipfile.ZipFile(path)
        names = z.namelist()
        wb = z.read('xl/workbook.xml').decode('utf-8', 'replace')
    except Exception:
        return out
    for tag in re.findall(r'<(?:\w+:)?sheet\b[^>]*>', wb):
        out.append('S\t' + attr(tag, 'name', ''))
    for m in re.finditer(r'<(?:\w+:)?definedName\b([^>]*)>([^<]*)<', wb):
        sheet = attr(m.group(1), 'localSheetId', '-1')
        out.append('N\t%s\t%s' % (attr(m.group(1), 'name', ''), sheet))
        out.append('F\t%s\t%s' % (sheet, html.unescape(m.group(2))))
    links = sorted((n for n in names if re.match(r'xl/externalLinks/externalLink\d+\.xml$', n)),
                   key=lambda n: int(re.search(r'(\d+)\.xml$', n).group(1)))
    for nm in links:
        x = z.read(nm).decode('utf-8', 'replace')
        sheet_names = [attr(t, 'val', '') for t in re.findall(r'<(?:\w+:)?sheetName\b[^>]*>', x)]
        out.append('X\t' + '\x1f'.join(sheet_names))
    for nm in sorted(n for n in names if re.match(r'xl/tables/table\d+\.xml$', n)):
        t = z.read(nm).decode('utf-8', 'replace')
        head = re.search(r'<(?:\w+:)?table\b[^>]*>', t).group(0)
        a, b = attr(head, 'ref').split(':')
        (c1, r1), (c2, r2) = col_row(a), col_row(b)
        cols = [attr(c, 'name', '') for c in re.findall(r'<(?:\w+:)?tableColumn\b[^>]*>', t)]
        out.append('T\t0\t%s\t%d\t%d\t%d\t%d\t%s\t%s\t%s' % (
            attr(head, 'name', ''), c1, r1, c2, r2, attr(head, 'headerRowCount', '1'),
            attr(head, 'totalsRowCount', '0'), '\x1f'.join(cols)))
    sheets = sorted((n for n in names if re.match(r'xl/worksheets/sheet\d+\.xml$', n)),
                    key=lambda n: int(re.search(r'(\d+)\.xml$', n).group(1)))
    for i, nm in enumerate(sheets):
        d = z.read(nm).decode('utf-8', 'replace')
        for m in re.finditer(r'<(?:\w+:)?f\b[^>]*>([^<]+)</(?:\w+:)?f>', d):
            out.append('F\t%d\t%s' % (i, html.unescape(m.group(1))))
    return out


def openpyxl_book(folder):
    import openpyxl
    from openpyxl.workbook.defined_name import DefinedName
    from openpyxl.worksheet.table import Table

    wb = openpyxl.Workbook()
    ws = wb.active
    ws.title = 'Sheet1'
    wb.create_sheet('My Sheet')
    wb.create_sheet("Bob's")
    data = wb.create_sheet('Data')
    data.append(['Item', 'Unit Price', 'Qty'])
    for i in range(3):
        data.append(['x%d' % i, i + 0.5, i])
    data.add_table(Table(displayName='Table1', ref='A1:C4'))
    dn = DefinedName('Price', attr_text='Sheet1!$B$1')
    if hasattr(wb.defined_names, 'add'):
        wb.defined_names.add(dn)
    elif hasattr(wb.defined_names, 'append'):
        wb.defined_names.append(dn)
    else:
        wb.defined_names['Price'] = dn
    formulas = [
        'SUM(A1:A3)', "'My Sheet'!A1*2", "'Bob''s'!$B$2+1", 'IF(A1>0,"yes","no")',
        '_xlfn.STDEV.S(A1:A3)', 'VLOOKUP(A1,Data!A:C,2,FALSE)', 'SUM(Data!1:1)', 'Price*2',
        'SUM(Table1[Unit Price])', 'Table1[[#This Row],[Qty]]*2', 'SUMPRODUCT({1,-1},A1:B1)',
        'LOG10(2)+LN(A1)', 'COUNTIFS(A:A,">0",B:B,"<5")', '_xlfn.IFS(A1>1,1,TRUE,0)',
        'INDEX(Data!$A$1:$C$4,MATCH("x1",Data!$A$1:$A$4,0),2)', 'A1&" text ""quoted"""',
        "SUM('Sheet1:My Sheet'!A1)", 'DATE(2020,1,31)-TODAY()', '-A1^2%', 'ROUND(PI()*2,3)',
        'IFERROR(1/0,#N/A)', 'SUM(A1 B1:C1)', '(A1:A2,B1:B2)', 'OFFSET(A1,1,1):B5',
    ]
    for i, f in enumerate(formulas):
        ws.cell(row=10 + i, column=1, value='=' + f)
    path = os.path.join(folder, 'formulas.xlsx')
    wb.save(path)
    back = openpyxl.load_workbook(path)
    out = ['B\tformulas.xlsx']
    for s in back.sheetnames:
        out.append('S\t' + s)
    out.append('N\tPrice\t-1')
    out.append('T\t3\tTable1\t0\t0\t2\t3\t1\t0\tItem\x1fUnit Price\x1fQty')
    for row in back['Sheet1'].iter_rows():
        for c in row:
            if isinstance(c.value, str) and c.value.startswith('='):
                out.append('F\t0\t' + c.value[1:])
    return out


def main():
    mode, folder = sys.argv[1], sys.argv[2]
    lines = []
    if mode == 'corpus':
        for p in sorted(glob.glob(os.path.join(folder, '*.xls[xm]'))):
            lines += scan_package(p)
    else:
        lines = openpyxl_book(folder)
    sys.stdout.write(''.join(l.replace('\n', ' ') + '\n' for l in lines))


main()
