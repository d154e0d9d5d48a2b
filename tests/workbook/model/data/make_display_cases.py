#!/usr/bin/python3
"""Developer tool: fills the LibreOffice column of display_cases.tsv, the texts LibreOffice shows
for numbers under number formats and locales. Needs python3-openpyxl, libreoffice-calc-nogui
and the package locales (the locales of the table are made with localedef into a private
folder); the tests only read the committed table.

Each row: locale, value, format (a format code, or "#id" for a built-in format that the workbook
names by its id alone), LibreOffice's text, and where our text differs on purpose our text and
the reason (kept from the old table). Rows of one locale go into one workbook, which LibreOffice
exports to CSV "as shown" under that locale."""
import os
import re
import subprocess
import sys
import tempfile
import zipfile

import openpyxl

HERE = os.path.dirname(os.path.abspath(__file__))
TABLE = os.path.join(HERE, "display_cases.tsv")
HEADER = "# locale\tvalue\tformat\tLibreOffice text\t[our text\treason, where they differ]\n"
PLACEHOLDER = "QUILLMOOR_ID_%d"


def read_rows():
    with open(TABLE, encoding="utf-8") as f:
        return [line.rstrip("\n").split("\t") for line in f if line.strip() and not line.startswith("#")]


def make_locales(folder, locales):
    for name in locales:
        language = name.split(".")[0]
        subprocess.run(["localedef", "-i", language, "-f", "UTF-8", os.path.join(folder, language + ".UTF-8")],
                       check=False, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)


def write_book(path, rows):
    """One cell per row; built-in ids are written without a format text of their own."""
    book = openpyxl.Workbook()
    sheet = book.active
    for i, row in enumerate(rows, 1):
        cell = sheet.cell(row=i, column=1, value=float(row[1]))
        code = row[2]
        cell.number_format = PLACEHOLDER % int(code[1:]) if re.fullmatch(r"#\d+", code) else code
    raw = path + ".raw"
    book.save(raw)
    with zipfile.ZipFile(raw) as zin, zipfile.ZipFile(path, "w", zipfile.ZIP_DEFLATED) as zout:
        for item in zin.infolist():
            data = zin.read(item.filename)
            if item.filename == "xl/styles.xml":
                text = data.decode("utf-8")
                ids = {m.group(1): m.group(2) for m in
                       re.finditer(r'<numFmt numFmtId="(\d+)" formatCode="QUILLMOOR_ID_(\d+)"\s*/>', text)}
                text = re.sub(r'<numFmt numFmtId="\d+" formatCode="QUILLMOOR_ID_\d+"\s*/>', "", text)
                text = re.sub(r'numFmtId="(\d+)"', lambda m: 'numFmtId="%s"' % ids.get(m.group(1), m.group(1)), text)
                data = text.encode("utf-8")
            zout.writestr(item, data)
    os.remove(raw)


def shown_texts(folder, book, locale):
    env = dict(os.environ, LOCPATH=folder, LC_ALL=locale, LANG=locale)
    subprocess.run(["soffice", "--headless", "--convert-to",
                    "csv:Text - txt - csv (StarCalc):9,34,76,1,,0,false,true,true", "--outdir", folder, book],
                   check=True, env=env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    with open(os.path.splitext(book)[0] + ".csv", encoding="utf-8") as f:
        return [line.rstrip("\n") for line in f]


def main():
    rows = read_rows()
    locales = sorted({r[0] for r in rows})
    shown = {}
    with tempfile.TemporaryDirectory() as tmp:
        make_locales(tmp, locales)
        for locale in locales:
            mine = [r for r in rows if r[0] == locale]
            book = os.path.join(tmp, "cases_%s.xlsx" % locale)
            write_book(book, mine)
            for r, text in zip(mine, shown_texts(tmp, book, locale + ".UTF-8")):
                shown[id(r)] = text
    with open(TABLE, "w", encoding="utf-8") as out:
        out.write(HEADER)
        for r in rows:
            out.write("\t".join(r[:3] + [shown[id(r)]] + r[4:6]) + "\n")


if __name__ == "__main__":
    sys.exit(main())
