#!/usr/bin/python3
"""Writes the chart fixtures of these tests into data/ (run by hand; the files are committed).
- charts_openpyxl.xlsx: openpyxl draws one chart of each of the sixteen kinds over the cells
  of its first sheet, with titles, axis titles, series names and category references.
- charts_libreoffice.xlsx: LibreOffice opens that file and saves it again: its charts carry
  cached values, axes of its own writing and style parts of no kind.
- chart_*.xlsx: the openpyxl file with its first chart part edited: cut in half, with names
  the schema lacks and a value no enumeration has, a chart relationship to a missing part.
- parts/chart_*.xml: chart parts of both files, seeds of the drawing fuzz target.
Needs python3-openpyxl and libreoffice-calc-nogui."""
import os
import shutil
import subprocess
import sys
import tempfile
import zipfile

from openpyxl import Workbook
from openpyxl.chart import (AreaChart, AreaChart3D, BarChart, BarChart3D, BubbleChart, DoughnutChart,
                            LineChart, LineChart3D, PieChart, PieChart3D, ProjectedPieChart, RadarChart,
                            Reference, ScatterChart, Series, StockChart, SurfaceChart, SurfaceChart3D)

HERE = os.path.dirname(os.path.abspath(__file__))
DATA = os.path.join(HERE, "data")

ROWS = [("Month", "North", "South", "East"),
        ("Jan", 10, 30, 12.5),
        ("Feb", 40, 60, 20),
        ("Mar", 50, 70, 35.25),
        ("Apr", 20, 10, 40),
        ("May", 10, 40, 15)]


def fill(chart, ws, first_col=2, last_col=4):
    data = Reference(ws, min_col=first_col, max_col=last_col, min_row=1, max_row=6)
    chart.add_data(data, titles_from_data=True)
    chart.set_categories(Reference(ws, min_col=1, min_row=2, max_row=6))


def xy_series(ws, with_size=False):
    xs = Reference(ws, min_col=2, min_row=2, max_row=6)
    ys = Reference(ws, min_col=3, min_row=2, max_row=6)
    if with_size:
        sizes = Reference(ws, min_col=4, min_row=2, max_row=6)
        return Series(values=ys, xvalues=xs, zvalues=sizes, title="Bubbles")
    return Series(ys, xs, title_from_data=False, title="South by North")


def write_openpyxl(path):
    wb = Workbook()
    ws = wb.active
    ws.title = "Data"
    for row in ROWS:
        ws.append(row)
    kinds = []

    def place(chart, title, x_title=None, y_title=None):
        chart.title = title
        if x_title:
            chart.x_axis.title = x_title
            chart.y_axis.title = y_title
        kinds.append(chart)

    for cls, title in ((BarChart, "Bars"), (BarChart3D, "Bars 3D"), (LineChart, "Lines"),
                       (LineChart3D, "Lines 3D"), (AreaChart, "Areas"), (AreaChart3D, "Areas 3D"),
                       (RadarChart, "Radar"), (SurfaceChart, "Surface"), (SurfaceChart3D, "Surface 3D")):
        c = cls()
        fill(c, ws)
        place(c, title, "Month" if cls in (BarChart, LineChart, AreaChart) else None, "Sales")
    for cls, title in ((PieChart, "Pie"), (PieChart3D, "Pie 3D"), (DoughnutChart, "Doughnut"),
                       (ProjectedPieChart, "Pie of pie")):
        c = cls()
        fill(c, ws, 2, 2)
        place(c, title)
    c = StockChart()
    fill(c, ws)  # high, low, close
    place(c, "Stock")
    c = ScatterChart()
    c.series.append(xy_series(ws))
    place(c, "Scatter", "North", "South")
    c = BubbleChart()
    c.series.append(xy_series(ws, True))
    place(c, "Bubble")
    for i, c in enumerate(kinds):
        ws.add_chart(c, "F%d" % (1 + 16 * i))
    wb.save(path)


def write_libreoffice(source, target):
    with tempfile.TemporaryDirectory() as d:
        src = os.path.join(d, "in.xlsx")
        shutil.copy(source, src)
        profile = "-env:UserInstallation=file://" + os.path.join(d, "profile")
        subprocess.run(["soffice", profile, "--headless", "--convert-to", "xlsx:Calc MS Excel 2007 XML",
                        "--outdir", os.path.join(d, "out"), src], check=True, stdout=subprocess.DEVNULL)
        shutil.copy(os.path.join(d, "out", "in.xlsx"), target)


def rewrite(source, target, changes, added=None):
    """Copies a package, replacing the parts named in `changes` (name -> function of the text)
    and adding the parts of `added` (name -> text)."""
    with zipfile.ZipFile(os.path.join(DATA, source)) as zin, \
            zipfile.ZipFile(os.path.join(DATA, target), "w", zipfile.ZIP_DEFLATED) as zout:
        for item in zin.infolist():
            data = zin.read(item.filename)
            if item.filename in changes:
                data = changes[item.filename](data.decode("utf-8")).encode("utf-8")
            zout.writestr(item.filename, data)
        for name, text in (added or {}).items():
            zout.writestr(name, text.encode("utf-8"))


STYLE_RELS = ('<?xml version="1.0" encoding="UTF-8"?>'
              '<Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships">'
              '<Relationship Id="rId1" Type="http://schemas.microsoft.com/office/2011/relationships/chartStyle" '
              'Target="style9.xml"/>'
              '<Relationship Id="rId2" Type="http://schemas.microsoft.com/office/2011/relationships/chartColorStyle" '
              'Target="colors1.xml"/></Relationships>')
COLORS = ('<cs:colorStyle xmlns:cs="http://schemas.microsoft.com/office/drawing/2012/chartStyle" '
          'xmlns:a="http://schemas.openxmlformats.org/drawingml/2006/main" meth="cycle" id="10">'
          '<a:schemeClr val="accent1"/></cs:colorStyle>')


def unknown_names(xml):
    """openpyxl writes the chart vocabulary as the default namespace."""
    xml = xml.replace("<plotArea>", "<plotArea><gizmo size=\"3\"/>", 1)
    xml = xml.replace("<barDir ", "<barDir shade=\"7\" ", 1)
    return xml.replace('<grouping val="clustered"/>', '<grouping val="sideways"/>', 1)


def write_damaged():
    chart = "xl/charts/chart1.xml"
    rewrite("charts_openpyxl.xlsx", "chart_truncated.xlsx", {chart: lambda x: x[:len(x) // 2]})
    rewrite("charts_openpyxl.xlsx", "chart_unknown_names.xlsx", {chart: unknown_names})
    rewrite("charts_openpyxl.xlsx", "chart_missing_part.xlsx", {
        "xl/drawings/_rels/drawing1.xml.rels": lambda x: x.replace("chart1.xml", "chart99.xml")})
    # the chart relates a style part that is not there and a colour-style part that is
    rewrite("charts_openpyxl.xlsx", "chart_missing_style.xlsx", {}, {
        "xl/charts/_rels/chart1.xml.rels": STYLE_RELS, "xl/charts/colors1.xml": COLORS})


def write_seeds():
    for source, part, seed in (("charts_openpyxl.xlsx", "xl/charts/chart1.xml", "chart_openpyxl.xml"),
                               ("charts_libreoffice.xlsx", "xl/charts/chart2.xml", "chart_libreoffice.xml")):
        with zipfile.ZipFile(os.path.join(DATA, source)) as z:
            with open(os.path.join(DATA, "parts", seed), "wb") as f:
                f.write(z.read(part))


if __name__ == "__main__":
    os.makedirs(os.path.join(DATA, "parts"), exist_ok=True)
    write_openpyxl(os.path.join(DATA, "charts_openpyxl.xlsx"))
    write_libreoffice(os.path.join(DATA, "charts_openpyxl.xlsx"), os.path.join(DATA, "charts_libreoffice.xlsx"))
    write_damaged()
    write_seeds()
    sys.exit(0)
