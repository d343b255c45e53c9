/*
 * Copies the viewer's published properties onto the second sheet of a book, one row per entry of
 * PublishedProps, and gives each value cell a defined name. Column A takes the class, B the type
 * name, C the property name and D the value. The scan count of the current spectrum is written
 * last, and the sheet that was selected on entry is selected again.
 */
#include "layoutor/SpectrumData.h"

#include <string>

#include "layoutor/ByName.h"
#include "layoutor/PublishedProps.h"
#include "sheet/Reference.h"

namespace layoutor {

namespace {

constexpr int kClassCol = 1, kTypeCol = 2, kNameCol = 3, kValueCol = 4;

// Writes the value into column D and its class into column A.
void writeValue(sheet::Book& book, int row, const PublishedProp& prop, const com::Variant& value) {
  // Booleans go through VT_I4 too, so they are stored as numbers and classed as "Ordinal" like the
  // integers.
  switch (prop.kind) {
    case PropKind::Integer:
    case PropKind::Boolean:
      book.setNumberRC(row, kValueCol, Converted(value, VT_I4).lVal);
      book.setTextRC(row, kClassCol, "Ordinal");
      break;
    case PropKind::Float:
      book.setNumberRC(row, kValueCol, Converted(value, VT_R8).dblVal);
      book.setTextRC(row, kClassCol, "Real");
      break;
    case PropKind::WideString:
      book.setTextRC(row, kValueCol, std::string(com::view(Converted(value, VT_BSTR).bstrVal)));
      book.setTextRC(row, kClassCol, "String");
      break;
  }
}

// The current spectrum's number of scans, when the viewer has a spectrum.
void writeNScans(sheet::Book& book, IDispatch* viewer) {
  const std::optional<com::Variant> value = ReadIfKnown(viewer, "CSpectrum");
  com::ComPtr<IDispatch> spectrum = value ? ObjectOf(*value) : nullptr;
  if (!spectrum) return;
  book.setNumberRC(kNScansRow, kValueCol, Converted(ReadByName(spectrum.get(), "NScans"), VT_I4).lVal);
}

}  // namespace

void FillSpectrumData(sheet::Book& book, IDispatch* viewer) {
  const int noted = book.sheet();
  // An existing second sheet is reused under its own name, so the references below ask the book
  // for the name.
  if (book.numSheets() < 2) {
    book.setNumSheets(2);
    book.setSheetName(2, kSpectrumDataSheet);
  }
  book.setSheet(2);
  const std::string valueColumn = sheet::quotedSheetName(book.sheetName(2)) + "!$D$";
  for (int row = 1; row <= kPublishedPropCount; ++row) {
    const PublishedProp& prop = PublishedProps[row - 1];
    // A property the viewer doesn't know still gets its row and its defined name, with a marker in
    // column D and nothing written to column A.
    if (const std::optional<com::Variant> value = ReadIfKnown(viewer, prop.name))
      writeValue(book, row, prop, *value);
    else
      book.setTextRC(row, kValueCol, kUnknownValue);
    book.setDefinedName(prop.name, valueColumn + std::to_string(row));
    book.setTextRC(row, kTypeCol, prop.typeName);
    book.setTextRC(row, kNameCol, prop.name);
  }
  writeNScans(book, viewer);
  book.setSheet(noted);
}

}  // namespace layoutor
