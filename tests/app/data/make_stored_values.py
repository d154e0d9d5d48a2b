#!/usr/bin/python3
"""Writes the stored-values fixtures of the end-to-end tests (needs python3-openpyxl; the .xls
and the check need libreoffice-calc-nogui and the package locales). Run from any folder.

  stored_values.xlsx        cells whose numbers do not show exactly (fractions under "0",
                            "#,##0", "0%" and scientific formats, negative zero, 15 to 17
                            significant digits), dates and times under the German dd.mm.yyyy,
                            booleans and numbers for logical fields, formulas that openpyxl saves
                            without a value, error cells (#SPILL! among them) and texts under
                            formats whose look depends on the locale. Sheet "dBase" has the
                            columns of the dBase III table (Label, Amount, Day, Flag, Shown,
                            Formula), sheet "FoxPro" those of the Visual FoxPro table (the amount
                            five times, for N, F, B, Y and I fields, and the day twice, for D and
                            T fields). Data row 11 holds the serial 60, the 1900-02-29 that only
                            spreadsheets have: a date field refuses it.
  stored_values_texts.tsv   the texts the "Shown" cells show under a German locale (row, text),
                            what character fields receive.
  stored_values.xls         the same sheets saved by LibreOffice as BIFF8, its formulas
                            calculated and without the #SPILL! cell.

With --check the expected texts are compared with LibreOffice's CSV export under de_DE; the
rows where ours differ on purpose are named in SHOWN_DIFFERS."""
import os
import re
import shutil
import subprocess
import sys
import tempfile
import zipfile

import openpyxl

HERE = os.path.dirname(os.path.abspath(__file__))

# (value, number format) of the amount columns: each shows fewer digits than it holds.
AMOUNTS = [(2.6, "0"), (1234.567, "#,##0"), (-0.4, "0"), (0.125, "0%"), (12345.678, "0.00E+00"),
           (-0.0, "General"), (0.1 + 0.2, "General"), (123456789.12345678, "#,##0.00"), (2.675, "0.00"),
           (12345678.901234567, "General"), (-2.5, "0"), (99.995, "0.00")]
# Date serials under dd.mm.yyyy: the time of day is not shown but kept; 2 and 59 lie before the
# spreadsheets' 1900-02-29, 60 is that day.
DAYS = [43831.75, 45292, 2, 59, 61, 36526.5, 44197.999988, 1462.25, 40000.5, 30000, 60, 43831]
# Booleans, and numbers whose shown text hides that they are not 0.
FLAGS = [True, False, 0.4, 0, 1, True, False, -2, True, 0, True, False]
# (value, format, German text) of the "Shown" column; "#7" is built-in format 7 named by its id
# alone; the value "SPILL" becomes the error #SPILL!.
SHOWN = [(7, "000", "007"),
         (1234.5, "#7", "1.234,50 \u20ac"),
         (43831, "dd.mm.yyyy", "01.01.2020"),
         ("#DIV/0!", "General", "#DIV/0!"),
         ("SPILL", "General", "#SPILL!"),
         (0.125, "0%", "13%"),
         (-5, '[>=1000]0.0,"K";0', "5"),
         (12345, '[>=1000000]0.0,,"M";[>=1000]0.0,"K";0', "12,3K"),
         ("Gr\u00fc\u00dfe aus K\u00f6ln", "General", "Gr\u00fc\u00dfe aus K\u00f6ln"),
         (2.675, "0.00E+00", "2,68E+00"),
         (0.25, "[hh]:mm", "06:00"),
         (43831.75, "hh.mm", "18,00")]
# Rows (1-based data rows) whose text differs from LibreOffice's on purpose, and why.
SHOWN_DIFFERS = {6: "the format has no blank before the percent sign (LibreOffice adds one under German)"}
ROWS = len(AMOUNTS)
SERIAL_60_ROW = DAYS.index(60) + 1

DBASE = ["Label", "Amount", "Day", "Flag", "Shown", "Formula"]
FOXPRO = ["Label", "Amount", "AmountF", "AmountB", "AmountY", "AmountI", "Day", "Moment", "Flag", "Shown", "Formula"]
PLACEHOLDER = "QUILLMOOR_ID_%d"


def cell_format(code):
    return PLACEHOLDER % int(code[1:]) if re.fullmatch(r"#\d+", code) else code


def fill(sheet, columns, formulas):
    sheet.append(columns)
    for i in range(ROWS):
        r = i + 2
        amount, amount_format = AMOUNTS[i]
        shown, shown_format, _ = SHOWN[i]
        values = {"Label": "row %d" % (i + 1), "Day": DAYS[i], "Moment": DAYS[i], "Flag": FLAGS[i],
                  "Shown": "#N/A" if shown == "SPILL" else shown,
                  # Formulas in odd rows: openpyxl saves them without a value.
                  "Formula": ("=B%d*2" % r if formulas else None) if i % 2 == 0 else 10.5}
        for k, name in enumerate(columns, 1):
            value = amount if name.startswith("Amount") else values[name]
            cell = sheet.cell(row=r, column=k, value=value)
            if name.startswith("Amount"):
                cell.number_format = amount_format
            elif name in ("Day", "Moment"):
                cell.number_format = "dd.mm.yyyy"
            elif name == "Shown":
                cell.number_format = cell_format(shown_format)


def rewrite(path, spill):
    """Built-in formats named by id alone; the #N/A that stands for #SPILL! becomes it."""
    raw = path + ".raw"
    os.replace(path, raw)
    with zipfile.ZipFile(raw) as zin, zipfile.ZipFile(path, "w", zipfile.ZIP_DEFLATED) as zout:
        for item in zin.infolist():
            data = zin.read(item.filename)
            text = data.decode("utf-8") if item.filename.endswith(".xml") else None
            if item.filename == "xl/styles.xml":
                ids = {m.group(1): m.group(2) for m in
                       re.finditer(r'<numFmt numFmtId="(\d+)" formatCode="QUILLMOOR_ID_(\d+)"\s*/>', text)}
                text = re.sub(r'<numFmt numFmtId="\d+" formatCode="QUILLMOOR_ID_\d+"\s*/>', "", text)
                text = re.sub(r'numFmtId="(\d+)"', lambda m: 'numFmtId="%s"' % ids.get(m.group(1), m.group(1)), text)
            elif item.filename.startswith("xl/worksheets/") and spill:
                text = text.replace("<v>#N/A</v>", "<v>#SPILL!</v>")
            zout.writestr(item, text.encode("utf-8") if text is not None else data)
    os.remove(raw)


def write_book(path, formulas=True, spill=True):
    book = openpyxl.Workbook()
    fill(book.active, DBASE, formulas)
    book.active.title = "dBase"
    fill(book.create_sheet("FoxPro"), FOXPRO, formulas)
    book.save(path)
    rewrite(path, spill)


def write_texts(path):
    with open(path, "w", encoding="utf-8") as out:
        out.write("# data row\ttext of the Shown cell under de_DE\n")
        for i, (_, _, text) in enumerate(SHOWN, 1):
            out.write("%d\t%s\n" % (i, text))


def soffice(folder, book, target, locale="de_DE.UTF-8"):
    subprocess.run(["localedef", "-i", "de_DE", "-f", "UTF-8", os.path.join(folder, "de_DE.UTF-8")],
                   check=False, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    env = dict(os.environ, LOCPATH=folder, LC_ALL=locale, LANG=locale)
    subprocess.run(["soffice", "--headless", "--convert-to", target, "--outdir", folder, book], check=True, env=env,
                   stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)


def check():
    with tempfile.TemporaryDirectory() as tmp:
        book = os.path.join(tmp, "check.xlsx")
        write_book(book, formulas=False, spill=False)
        soffice(tmp, book, "csv:Text - txt - csv (StarCalc):9,34,76,1,,0,false,true,true")
        with open(os.path.join(tmp, "check.csv"), encoding="utf-8") as f:
            lines = [line.rstrip("\n").split("\t") for line in f][1:]
    shown = DBASE.index("Shown")
    status = 0
    for i, (_, _, text) in enumerate(SHOWN, 1):
        if SHOWN[i - 1][0] == "SPILL":
            continue  # LibreOffice has no #SPILL!
        theirs = lines[i - 1][shown]
        if theirs != text and i not in SHOWN_DIFFERS:
            print("row %d: ours %r, LibreOffice %r" % (i, text, theirs))
            status = 1
    return status


def main():
    if "--check" in sys.argv:
        return check()
    write_book(os.path.join(HERE, "stored_values.xlsx"))
    write_texts(os.path.join(HERE, "stored_values_texts.tsv"))
    with tempfile.TemporaryDirectory() as tmp:
        book = os.path.join(tmp, "stored_values.xlsx")
        write_book(book, spill=False)
        soffice(tmp, book, "xls")
        shutil.copy(os.path.join(tmp, "stored_values.xls"), os.path.join(HERE, "stored_values.xls"))
    return 0


if __name__ == "__main__":
    sys.exit(main())
