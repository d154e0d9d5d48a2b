#!/usr/bin/python3
"""Writes rc4_password.xls, the password-protected workbook of the decryption tests (run it
from any folder; needs python3-openpyxl, python3-uno and LibreOffice Calc):

  two sheets of 160 and 60 rows (texts with accented and Cyrillic letters, integers,
  decimals, dates, booleans, formulas and a long text), so that the workbook stream spans many
  1,024-byte blocks of the cipher; saved by Calc as an Excel 97 workbook under the password
  below, which Calc protects with RC4 (the FILEPASS header version 1.1).

The workbook is made once and committed; tests never run this script."""
import datetime
import os
import shutil
import subprocess
import sys
import tempfile
import time

import openpyxl

HERE = os.path.dirname(os.path.abspath(__file__))
PASSWORD = "Kr\u00e4henfu\u00df-2024"
WORDS = ["Grüße", "Ærøskøbing", "Привет", "naïve café", "plain", "€uro", "Łódź", "ünïcödé"]


def write_source(path):
    book = openpyxl.Workbook()
    sheet = book.active
    sheet.title = "Orders"
    sheet.append(["Number", "Customer", "Amount", "Day", "Paid", "Doubled", "Note"])
    for i in range(160):
        r = i + 2
        sheet.append([1000 + i, "%s %d" % (WORDS[i % len(WORDS)], i), round((i * 37.25) % 991 - 300.5, 2),
                      datetime.date(2000, 1, 1) + datetime.timedelta(days=i * 17), i % 3 == 0, "=C%d*2" % r,
                      ("note %d " % i) * (i % 9) if i % 5 else None])
        sheet.cell(row=r, column=4).number_format = "yyyy-mm-dd"
    other = book.create_sheet("Zweite")
    for i in range(60):
        other.append([i * 0.125, "Zeile %d – %s" % (i, WORDS[(i * 3) % len(WORDS)]), -i])
    book.save(path)


def main():
    work = tempfile.mkdtemp(prefix="rc4book_")
    try:
        source = os.path.join(work, "source.xlsx")
        write_source(source)
        pipe = "rc4book%d" % os.getpid()
        office = subprocess.Popen(["soffice", "--headless", "--invisible", "--norestore",
                                   "-env:UserInstallation=file://" + os.path.join(work, "profile"),
                                   "--accept=pipe,name=%s;urp;" % pipe])
        try:
            import uno
            from com.sun.star.beans import PropertyValue

            def prop(name, value):
                p = PropertyValue()
                p.Name, p.Value = name, value
                return p

            local = uno.getComponentContext()
            resolver = local.ServiceManager.createInstanceWithContext("com.sun.star.bridge.UnoUrlResolver", local)
            for _ in range(120):
                try:
                    ctx = resolver.resolve("uno:pipe,name=%s;urp;StarOffice.ComponentContext" % pipe)
                    break
                except Exception:  # noqa: BLE001 - Calc is still starting
                    time.sleep(0.5)
            else:
                sys.exit("LibreOffice did not start")
            desktop = ctx.ServiceManager.createInstanceWithContext("com.sun.star.frame.Desktop", ctx)
            doc = desktop.loadComponentFromURL(uno.systemPathToFileUrl(source), "_blank", 0, (prop("Hidden", True),))
            target = os.path.join(HERE, "rc4_password.xls")
            doc.storeToURL(uno.systemPathToFileUrl(target),
                           (prop("FilterName", "MS Excel 97"), prop("Password", PASSWORD)))
            doc.close(True)
            try:
                desktop.terminate()
            except Exception:  # noqa: BLE001 - the bridge goes down with the office
                pass
        finally:
            office.wait(timeout=60)
    finally:
        shutil.rmtree(work, ignore_errors=True)


if __name__ == "__main__":
    main()
