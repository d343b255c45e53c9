/*
 * Builds the rows of the scan list from a document's datasets and offers the cell helpers that
 * write and read them back. FillScanList clears the sheet, sorts the datasets and walks them,
 * giving a plain spectrum one row and a group a head row with element rows below. A row keeps its
 * dataset's position after that sort, and the dataset keeps a row number in DRow, so each leads to
 * the other. The writing helpers move the sheet's current column and row, which stay where the
 * last call left them.
 */
#include "ScanListUtils.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <sstream>
#include <set>

#include "Access.h"
#include "ui/NoCase.h"
#include "vb/Conversions.h"

namespace viewer {
namespace {

using ui::grid::Sheet;

// Fifteen digits hide binary noise: 0.1 + 0.2 shows as 0.3.
std::string number(double value) {
  std::ostringstream text;
  text.precision(15);
  text << value;
  return text.str();
}

// The cast to unsigned char is needed, as toupper is undefined for negative char values.
std::string upper(std::string text) {
  for (char& c : text) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return text;
}

long colourOf(ISpectrumDataset* spec) {
  com::Variant colour;
  COM_CHECK(getObject(spec, &ISpectrumDataset::get_Properties)->get_Item(com::Variant("Color"), &colour));
  return colour.changedTo(VT_I4).lVal;
}

void setCheckBox(Sheet& grid, long col, long row, bool ticked) {
  grid.Col(col);
  grid.Row(row);
  grid.CellType(ui::grid::CellTypeCheckBox);
  grid.Text(ticked ? "1" : "0");
}

void setBackColour(Sheet& grid, long col, long row, long colour) {
  grid.Col(col);
  grid.Row(row);
  grid.BackColor(static_cast<vb::Colour>(colour));
}

// Col and Row pick the cell, the next three calls describe the border, and the action applies it,
// so it must come last.
void setBorderColour(Sheet& grid, long col, long row, long colour) {
  grid.Col(col);
  grid.Row(row);
  grid.CellBorderType(ui::grid::BorderLeft | ui::grid::BorderRight | ui::grid::BorderTop | ui::grid::BorderBottom);
  grid.CellBorderStyle(ui::grid::BorderStyleSolid);
  grid.CellBorderColor(static_cast<vb::Colour>(colour));
  grid.Action(ui::grid::ActionSetBorder);
}

void setNumbers(Sheet& grid, long row, ISpectrumDataset* spec) {
  setCellText(grid, scancol::kXoffset, row, number(get(spec, &ISpectrumDataset::get_XShift)));
  setCellText(grid, scancol::kYoffset, row, number(get(spec, &ISpectrumDataset::get_YOffset)));
  setCellText(grid, scancol::kYScale, row, number(get(spec, &ISpectrumDataset::get_YScale)));
}

long appendRow(Sheet& grid) {
  grid.MaxRows(grid.MaxRows() + 1);
  return grid.MaxRows();
}

// The visibility comes from the binding's SVisible; a spectrum without a binding counts as not
// visible.
bool keptVisible(ISpectrumDataset* spec) {
  auto binding = bindingOf(spec);
  return binding && com::getProperty(binding.get(), "SVisible").changedTo(VT_BOOL).toBool();
}

void plainRow(Sheet& grid, ISpectrumDataset* spec, long position) {
  const long row = appendRow(grid);
  setButton(grid, row, "");
  setButtonColour(grid, row, kGrey);
  setCellText(grid, 0, row, "");
  const std::string name = ScanRowName(com::Bstr::attach(get(spec, &ISpectrumDataset::get_Name)).str(),
                                       com::Bstr::attach(get(spec, &ISpectrumDataset::get_Region)).str(),
                                       get(spec, &ISpectrumDataset::get_ScriptLineNumber));
  // The shown name is written back, so a dataset named "12" is called "Regn12" from here on.
  COM_CHECK(spec->put_Name(com::Bstr(name)));
  setCellText(grid, scancol::kScan, row, name);
  setCheckBox(grid, scancol::kIn, row, !flag(get(spec, &ISpectrumDataset::get_IsTemp)));
  setCheckBox(grid, scancol::kVisible, row, keptVisible(spec));
  setNumbers(grid, row, spec);
  setCellText(grid, scancol::kStatus, row, "0");
  setCellText(grid, scancol::kElements, row, "0");
  setCellText(grid, scancol::kDataset, row, std::to_string(position));
  COM_CHECK(spec->put_DRow(row));
}

// The group of the head at position `first`: the group row, then a row per element, the
// first dataset of each name standing for it.
void groupRows(Sheet& grid, IDatasetCollection* datasets, ISpectrumDataset* head, long first) {
  const LONG group = get(head, &ISpectrumDataset::get_GroupID);
  const long row = appendRow(grid);
  // rowKind knows group rows by the first two letters of this caption and element rows by "EL", so
  // a new wording must keep them.
  setButton(grid, row, "DP(+)");
  setCellText(grid, scancol::kScan, row, com::Bstr::attach(get(head, &ISpectrumDataset::get_Template)).str());
  setCheckBox(grid, scancol::kIn, row, !flag(get(head, &ISpectrumDataset::get_IsTemp)));
  setBorderColour(grid, scancol::kIn, row, colourOf(head));
  setCheckBox(grid, scancol::kVisible, row, flag(get(head, &ISpectrumDataset::get_Visible)));
  setBackColour(grid, scancol::kVisible, row, colourOf(head));
  setNumbers(grid, row, head);
  setCellText(grid, scancol::kStatus, row, "1");

  struct Element {
    com::ComPtr<ISpectrumDataset> spec;
    long position;
  };
  std::vector<Element> elements;
  // Names are kept in lower case, so "C1s" and "c1s" make one element.
  std::set<std::string> names;
  const LONG count = countOf(datasets);
  // Each dataset is tried on its own, so one that fails is passed over; the return inside only
  // moves on to the next. A member first points to the group row, and the first of each name gets
  // its own row number further down.
  for (LONG i = 1; i <= count; ++i)
    skipFailure([&] {
      auto spec = itemOf<ISpectrumDataset>(datasets, i);
      if (get(spec.get(), &ISpectrumDataset::get_GroupID) != group) return;
      skipFailure([&] { COM_CHECK(spec->put_DRow(row)); });
      skipFailure([&] {
        if (auto binding = bindingOf(spec.get())) com::putProperty(binding.get(), "Visible", com::Variant(false));
      });
      if (names.insert(ui::lowerCase(com::Bstr::attach(get(spec.get(), &ISpectrumDataset::get_Name)).str())).second)
        elements.push_back({spec, i});
    });
  // Counts distinct names, not datasets: two names with five datasets each give 2.
  skipFailure([&] { setCellText(grid, scancol::kElements, row, std::to_string(elements.size())); });
  skipFailure([&] { setCellText(grid, scancol::kDataset, row, std::to_string(first)); });
  skipFailure([&] { setCellText(grid, scancol::kCycle, row, "1"); });
  skipFailure([&] { COM_CHECK(head->put_DRow(row)); });

  long k = 0;
  for (const Element& element : elements) {
    ISpectrumDataset* spec = element.spec.get();
    const long elementRow = appendRow(grid);
    ++k;
    skipFailure([&] { setButton(grid, elementRow, "EL" + std::to_string(k)); });
    skipFailure([&] { setCellText(grid, 0, elementRow, " "); });
    skipFailure([&] {
      setCellText(grid, scancol::kScan, elementRow, com::Bstr::attach(get(spec, &ISpectrumDataset::get_Name)).str());
    });
    skipFailure([&] { setCheckBox(grid, scancol::kIn, elementRow, !flag(get(spec, &ISpectrumDataset::get_IsTemp))); });
    skipFailure(
        [&] { setCheckBox(grid, scancol::kVisible, elementRow, flag(get(spec, &ISpectrumDataset::get_Visible))); });
    skipFailure([&] { setBackColour(grid, scancol::kVisible, elementRow, colourOf(spec)); });
    skipFailure([&] { setNumbers(grid, elementRow, spec); });
    skipFailure([&] {
      const SHORT status = get(spec, &ISpectrumDataset::get_DStatus);
      setCellText(grid, scancol::kStatus, elementRow, std::to_string(status));
      // An element with status 0 keeps its row but is hidden, so the row numbers do not shift.
      setRowHidden(grid, elementRow, status == 0);
    });
    skipFailure([&] { setCellText(grid, scancol::kDataset, elementRow, std::to_string(element.position)); });
    skipFailure([&] { COM_CHECK(spec->put_DRow(elementRow)); });
  }
}

}  // namespace

bool readsAsNumber(const std::string& text) { return vb::IsNumeric(text); }

std::string ScanRowName(const std::string& name, const std::string& region, long scriptLineNumber) {
  if (name.empty()) {
    if (region.empty()) return "Regn" + std::to_string(scriptLineNumber);
    return readsAsNumber(region) ? "Regn" + region : region;
  }
  return readsAsNumber(name) ? "Regn" + name : name;
}

std::string cellText(const Sheet& grid, long col, long row) {
  return grid.contains(col, row) ? grid.textAt(col, row) : std::string();
}

void setCellText(Sheet& grid, long col, long row, const std::string& text) {
  grid.Col(col);
  grid.Row(row);
  grid.Text(text);
}

// Text that does not begin with a number gives 0, and "12abc" gives 12.
long wholeNumber(const std::string& text) { return std::strtol(text.c_str(), nullptr, 10); }

// Only the first two letters count, in either case; a row outside the sheet or with another
// caption is Plain.
RowKind rowKind(const Sheet& grid, long row) {
  if (!grid.contains(0, row)) return RowKind::Plain;
  const std::string caption = upper(grid.styleAt(0, row).buttonText.substr(0, 2));
  if (caption == "DP") return RowKind::Group;
  if (caption == "EL") return RowKind::Element;
  return RowKind::Plain;
}

void setButton(Sheet& grid, long row, const std::string& caption) {
  grid.Col(0);
  grid.Row(row);
  grid.CellType(ui::grid::CellTypeButton);
  grid.TypeButtonText(caption);
}

void setButtonColour(Sheet& grid, long row, long colour) {
  grid.Col(0);
  grid.Row(row);
  grid.TypeButtonColor(static_cast<vb::Colour>(colour));
}

void setRowHidden(Sheet& grid, long row, bool hidden) {
  grid.Col(-1);
  grid.Row(row);
  grid.RowHidden(hidden);
}

void FillScanList(IEDoc* doc, Sheet& grid) {
  if (grid.MaxRows() > 0) {
    // In block mode the action covers Col, Row to Col2, Row2; the mode is turned off again so that
    // later calls address single cells.
    grid.BlockMode(true);
    grid.Col(1);
    grid.Row(1);
    grid.Col2(grid.MaxCols());
    grid.Row2(grid.MaxRows());
    grid.Action(ui::grid::ActionClear);
    grid.BlockMode(false);
  }
  if (!doc) return;
  auto datasets = getObject(doc, &IEDoc::get_Datasets);
  const LONG count = countOf(datasets.get());
  if (count <= 0) return;
  // Sorting comes first, as the positions stored in the rows are those after it.
  COM_CHECK(datasets->Sort());
  // Starting from no rows makes appendRow number the new ones from 1.
  grid.MaxRows(0);
  grid.MaxCols(scancol::kLast);
  // These columns hold values for the code rather than the user; row -1 addresses the whole
  // column.
  for (long col = scancol::kStatus; col <= scancol::kLast; ++col) {
    grid.Col(col);
    grid.Row(-1);
    grid.ColHidden(true);
  }
  // Every dataset gets its row: each depth-profile head its own group, gathering only its
  // own group's datasets, and plain spectra wherever they sort.
  std::set<LONG> groups;
  for (LONG i = 1; i <= count; ++i) {
    auto spec = itemOf<ISpectrumDataset>(datasets.get(), i);
    const LONG group = get(spec.get(), &ISpectrumDataset::get_GroupID);
    // GroupID 200 makes a plain row, while 201 leaves 1 and opens a group; the set keeps a second
    // dataset with 201 from opening it again.
    if (group % 100 == 0)
      plainRow(grid, spec.get(), i);
    else if (group % 100 == 1 && groups.insert(group).second)
      groupRows(grid, datasets.get(), spec.get(), i);
  }
  // The names show whole: their column widens to the longest, a digit's width to spare.
  grid.ColWidth(scancol::kScan, std::max(grid.ColWidth(scancol::kScan), grid.MaxTextColWidth(scancol::kScan) + 1));
}

}  // namespace viewer
