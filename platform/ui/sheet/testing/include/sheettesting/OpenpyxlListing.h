#pragma once
// Reading a written .xlsx back as openpyxl (Debian's python3-openpyxl) sees it.
#include <gtest/gtest.h>

#include <QProcess>
#include <QString>
#include <string>

namespace sheet::testing {

// Runs the script with Debian's python3 on the file and an argument; what it prints.
inline std::string runOpenpyxl(const char* script, const std::string& file, const char* argument) {
  QProcess python;
  python.start(QStringLiteral(TARNEX_DEBIAN_PYTHON), {QStringLiteral("-c"), QString::fromUtf8(script),
                                                      QString::fromStdString(file), QString::fromLatin1(argument)});
  python.waitForFinished(60000);
  EXPECT_EQ(python.exitCode(), 0) << python.readAllStandardError().toStdString();
  return python.readAllStandardOutput().toStdString();
}

// What openpyxl finds in a written .xlsx: values as cached, formulas, names, formats, columns
// and rows, protection, print settings, pictures and charts; the formats of H1, H2 and I4 on a
// sheet named "Areas".
inline std::string openpyxlListing(const std::string& file, bool formulas) {
  const char* script = R"(
import sys, openpyxl
book = openpyxl.load_workbook(sys.argv[1], data_only=sys.argv[2] == "values")
def colour(c):
    return c.rgb if c is not None and c.type == "rgb" else c.type if c is not None else None
for sheet in book.worksheets:
    print("sheet", sheet.title)
    for row in sheet.iter_rows():
        for cell in row:
            if cell.value is not None:
                print(cell.coordinate, repr(cell.value))
    for coordinate in ("H1", "H2", "I4") if sheet.title == "Areas" else ():
        c = sheet[coordinate]
        f, b = c.font, c.border
        print("format", coordinate, repr(c.number_format), f.name, f.sz, f.b, f.i, f.u, colour(f.color),
              c.fill.patternType, colour(c.fill.fgColor), colour(c.fill.bgColor),
              b.left.style, colour(b.left.color), b.bottom.style, colour(b.bottom.color),
              c.alignment.horizontal, c.protection.locked, c.protection.hidden)
    print("hidden", sorted(k for k, d in sheet.column_dimensions.items() if d.hidden),
          sorted(k for k, d in sheet.row_dimensions.items() if d.hidden))
    print("width H", sheet.column_dimensions["H"].width, "height 2", sheet.row_dimensions[2].height)
    print("protected", sheet.protection.sheet)
    setup, options, margins = sheet.page_setup, sheet.print_options, sheet.page_margins
    print("print", setup.orientation, setup.scale, setup.fitToWidth, sheet.sheet_properties.pageSetUpPr.fitToPage
          if sheet.sheet_properties.pageSetUpPr else None, options.gridLines, options.headings, margins.left,
          margins.header, repr(sheet.oddHeader.center.text), repr(sheet.oddFooter.center.text))
    for image in sheet._images:
        start, end = image.anchor._from, image.anchor.to
        print("picture", image.width, image.height, image.format, "from", start.col, start.colOff // 9525, start.row,
              start.rowOff // 9525, "to", end.col, end.colOff // 9525, end.row)
    for chart in sheet._charts:
        x, y = chart.x_axis, chart.y_axis
        print("chart", chart.tagname, "legend", chart.legend is not None, "at", chart.anchor._from.col,
              chart.anchor._from.row)
        for s in chart.series:
            colour = s.spPr.ln.solidFill.srgbClr
            print("series", s.tx.v, s.xVal.numRef.f, s.yVal.numRef.f, getattr(colour, "val", colour))
        for name, axis in (("x", x), ("y", y)):
            title = axis.title.tx.rich.p[0].r[0].t if axis.title else None
            print("axis", name, axis.scaling.orientation, axis.scaling.min, axis.scaling.max, axis.crosses, title)
for name in sorted(book.defined_names.definedName, key=lambda n: n.name):
    print("name", name.name, name.attr_text)
)";
  return runOpenpyxl(script, file, formulas ? "formulas" : "values");
}

// The sheets in their order, the names, and each chart sheet's line chart as openpyxl reads it:
// per series its name reference, categories, values, marker symbol (None: automatic) and line dash.
inline std::string openpyxlChartSheets(const std::string& file) {
  const char* script = R"(
import sys, openpyxl
book = openpyxl.load_workbook(sys.argv[1])
print("sheets", [s.title for s in book._sheets])
for name in sorted(book.defined_names.definedName, key=lambda n: n.name):
    print("name", name.name, name.attr_text)
for sheet in book.chartsheets:
    for chart in sheet._charts:
        print("chart sheet", sheet.title, chart.tagname, len(chart.series))
        for s in chart.series:
            line = s.spPr.ln if s.spPr is not None else None
            print("series", s.tx.strRef.f, s.cat.numRef.f if s.cat.numRef else s.cat.strRef.f, s.val.numRef.f,
                  s.marker.symbol if s.marker else None, line.prstDash if line is not None else None)
)";
  return runOpenpyxl(script, file, "");
}

}  // namespace sheet::testing
