#!/usr/bin/python3
"""Makes lo_formulas.xls, a BIFF8 workbook written by LibreOffice, and lo_formulas.txt, the
formula texts LibreOffice gives for it. Run on a developer machine with libreoffice-calc-nogui
and python3-openpyxl; the tests only read the two committed files.

  make_lo_formulas.py OUTDIR

The formulas are written into an .xlsx with openpyxl, LibreOffice saves it as .xls (the
fixture), then opens that .xls again and saves it as .xlsx, from which openpyxl reads the
texts (expected_texts.py). Lines of the text file: "cell SHEET!REF<TAB>TEXT" and
"name NAME<TAB>SHEET<TAB>TEXT" (SHEET empty for a workbook-level name); texts without "=".
"""
import os
import shutil
import subprocess
import sys
import tempfile

import openpyxl
from openpyxl.workbook.defined_name import DefinedName

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from expected_texts import write_expected  # noqa: E402

FORMULAS = [
    # operators and their precedence
    "1+2*3", "(1+2)*3", "-2^2", "2^3^2", "10-4-3", "12/4/3", "5%", "-5%", "+A1", "--A1",
    "1=2", "1<>2", "1<2", "1<=2", "1>2", "1>=2", '"a"&"b"&C1', "1+2=3", "(A1+B1)/(C1-D1)",
    # constants
    "0", "65535", "65536", "1.5", "0.1", "1.5E+20", "1E-8", "123456789012", "TRUE", "FALSE",
    '""', '"text"', '"a""b"', '"Grüße ĳ €"', "#NULL!", "#DIV/0!", "#VALUE!", "#REF!", "#NAME?",
    "#NUM!", "#N/A",
    # array constants
    "{1,2;3,4}", "{1,2,3}", "{1;2;3}", '{1,"a";TRUE,#N/A}', "{-1.5,0}", "SUM({1,2,3})",
    # references
    "A1", "$A$1", "A$1", "$A1", "A1:B2", "$A$1:$B$2", "Data!A1", "Data!$B$2:$C$3", "'My Sheet'!A1",
    "'Bob''s'!A1", "SUM(Data:Sheet4!A1)", "SUM(Data:Sheet4!A1:B2)", "SUM(Data!A:A)", "SUM(A1:INDEX(A1:A5,3))",
    "SUM(A1:B3 B2:C4)", "SUM((A1,B2,C3))", "IV65536", "Data!IV1",
    # functions with fixed arguments
    "PI()", "NOW()", "TODAY()", "RAND()", "NA()", "ABS(-1)", "INT(1.5)", "ROUND(1.234,2)", "MOD(7,3)",
    "SQRT(16)", "POWER(2,3)", "EXP(1)", "LN(2)", "LOG10(100)", "SIN(0)+COS(0)+TAN(0)", "ATAN2(1,1)",
    "LEN(C1)", "UPPER(C1)", "LOWER(C1)", "TRIM(C1)", "MID(C1,2,3)", "REPT(\"x\",3)", "EXACT(C1,\"a\")",
    "CHAR(65)", "CODE(\"A\")", "REPLACE(C1,1,1,\"z\")", "DATE(2020,1,31)", "TIME(12,0,0)", "YEAR(A1)",
    "MONTH(A1)", "DAY(A1)", "HOUR(0.5)", "ISBLANK(A1)", "ISNUMBER(A1)", "ISERROR(1/0)", "ISNA(NA())",
    "ISTEXT(C1)", "NOT(TRUE)", "N(A1)", "T(C1)", "TYPE(A1)", "ERROR.TYPE(#N/A)", "ROWS(A1:B3)", "COLUMNS(A1:B3)",
    "TRANSPOSE(A1:B2)", "MMULT({1,2},{3;4})", "COUNTBLANK(A1:B3)", "COUNTIF(A1:A5,\">2\")",
    # functions with a variable number of arguments
    "SUM(A1:B2)", "SUM(1,2,3)", "SUM(A1,B1,C1,D1)", "AVERAGE(A1:A5)", "MIN(A1:A5,0)", "MAX(A1:A5)",
    "COUNT(A1:A5)", "COUNTA(A1:C5)", "IF(A1>1,\"big\",\"small\")", "IF(A1,1)", "IF(A1,,2)",
    "AND(A1,B1)", "OR(A1,B1,TRUE)", "CHOOSE(2,\"a\",\"b\",\"c\")", "VLOOKUP(1,A1:B5,2,FALSE)",
    "HLOOKUP(1,A1:E2,2)", "INDEX(A1:B5,2,1)", "MATCH(3,A1:A5,0)", "OFFSET(A1,1,1)", "OFFSET(A1,1,1,2,2)",
    "INDIRECT(\"A1\")", "ROW()", "ROW(A3)", "COLUMN(B1)", "LEFT(C1)", "RIGHT(C1,2)", "FIND(\"a\",C1)",
    "SEARCH(\"a\",C1,1)", "SUBSTITUTE(C1,\"a\",\"b\")", "TEXT(A1,\"0.00\")", "VALUE(\"1\")", "DOLLAR(1.5)",
    "FIXED(1.5,1,TRUE)", "CONCATENATE(C1,\"x\",C2)", "WEEKDAY(A1)", "WEEKDAY(A1,2)", "SUMIF(A1:A5,\">1\")",
    "SUMIF(A1:A5,\">1\",B1:B5)", "SUMPRODUCT(A1:A5,B1:B5)", "PMT(0.05,10,1000)", "PV(0.05,10,100)",
    "NPV(0.1,A1:A5)", "IRR(A1:A5)", "STDEV(A1:A5)", "VAR(A1:A5)", "MEDIAN(A1:A5)", "LARGE(A1:A5,2)",
    "RANK(A1,A1:A5)", "ADDRESS(1,2)", "SUBTOTAL(9,A1:A5)", "ROUNDUP(1.2,0)", "LOG(8,2)", "DAYS360(A1,A2)",
    "HYPERLINK(\"http://example.com\",\"x\")", "SUM(Data!A1:A3,'My Sheet'!A1)", "IF(ISERROR(A1/B1),0,A1/B1)",
    # names
    "Rate*2", "Tax", "SUM(Span)", "Factor+1", "'My Sheet'!LocalN",
    # functions newer than the .xls format
    "IFERROR(1/0,2)", "SUMIFS(A1:A5,B1:B5,\">1\")", "COUNTIFS(A1:A5,\">1\")",
]


def build_source(path):
    wb = openpyxl.Workbook()
    data = wb.active
    data.title = "Data"
    for r in range(1, 6):
        for c in range(1, 5):
            data.cell(r, c, r * 10 + c)
    my = wb.create_sheet("My Sheet")
    my["A1"] = 5
    my["B1"] = "=LocalN+1"
    wb.create_sheet("Bob's")["A1"] = 7
    wb.create_sheet("Sheet4")["A1"] = 9
    calc = wb.create_sheet("Calc")
    for r in range(1, 6):
        calc.cell(r, 1, r)
        calc.cell(r, 2, r * 2)
        calc.cell(r, 3, "abc%d" % r)
        calc.cell(r, 4, r / 2)
    for i, f in enumerate(FORMULAS):
        calc.cell(i + 1, 6, "=" + f)
    # a shared run of the same formula, and an array formula over two cells
    for r in range(1, 6):
        calc.cell(r, 7, "=A%d*B%d+$D$1" % (r, r))
    calc["H1"] = "=A1:A2*2"
    calc.formula_attributes["H1"] = {"t": "array", "ref": "H1:H2"}
    wb.defined_names.append(DefinedName("Rate", attr_text="Data!$A$1"))
    wb.defined_names.append(DefinedName("Tax", attr_text="Data!$B$2*0.2"))
    wb.defined_names.append(DefinedName("Span", attr_text="Data!$A$1:$B$3"))
    wb.defined_names.append(DefinedName("Factor", attr_text="{1,2;3,4}"))
    wb.defined_names.append(DefinedName("LocalN", attr_text="'My Sheet'!$A$1", localSheetId=1))
    calc.print_area = "A1:D5"
    wb.save(path)


def convert(path, fmt, outdir):
    subprocess.run(["soffice", "--headless", "--convert-to", fmt, "--outdir", outdir, path],
                   check=True, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    return os.path.join(outdir, os.path.splitext(os.path.basename(path))[0] + "." + fmt.split(":")[0])


def main():
    outdir = os.path.abspath(sys.argv[1])
    with tempfile.TemporaryDirectory() as tmp:
        source = os.path.join(tmp, "lo_formulas.xlsx")
        build_source(source)
        xls = convert(source, "xls", os.path.join(tmp, "xls"))
        shutil.copy(xls, os.path.join(outdir, "lo_formulas.xls"))
        back = convert(xls, "xlsx", os.path.join(tmp, "back"))
        write_expected(back, os.path.join(outdir, "lo_formulas.txt"))


if __name__ == "__main__":
    main()
