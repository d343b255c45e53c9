/*
 * Writes one cycle's block of the composition sheet: a title row, a row of column tags, then one
 * row per peak with values and formulas. fill walks datasets, groups and peaks in nested
 * enumerations and lets writePeakRow fill a row for each peak; finishTable then adds what needs
 * the row count: title, percentages and workbook name. startRow_ and count_ delimit the data rows,
 * and rowAfter, tbl_range and cellReference answer from them, so they are of use only after fill.
 * Writing needs a report from setReport first.
 */
#include "CompTable.h"

#include <cctype>
#include <charconv>

#include "ColHeaderTags.h"
#include "LineNames.h"
#include "sheet/Book.h"
#include "sheet/Reference.h"
#include "vb/Format.h"

namespace tabulon {
namespace {

// Sheet columns counted from 1, in the order in which writeHeader lays out the tags.
// kSummaryTables repeats 3, 6 and 9 as plain numbers, so a reordering has to reach both.
enum Column { kName = 1, kLine, kBe, kFwhm, kHeight, kArea, kCrossSection, kRelArea, kAtomPct, kScanTime, kAdjCs };

template <class T, class I>
T valueOf(I* object, HRESULT (I::*property)(T*)) {
  T value{};
  COM_CHECK((object->*property)(&value));
  return value;
}

std::string readText(IPeak* peak, HRESULT (IPeak::*property)(BSTR*)) {
  return com::Bstr::attach(valueOf(peak, property)).str();
}

std::string withoutLeadingZero(std::string text) {
  // Steps over a minus sign, so "-0.5" becomes "-.5"; "10.5" stays, because its zero is not the
  // first digit.
  const std::size_t digits = text[0] == '-' ? 1 : 0;
  if (text.compare(digits, 2, "0.") == 0) text.erase(digits, 1);
  return text;
}

std::string cell(int col, long row) { return sheet::columnLetters(col) + std::to_string(row); }

// The digits as a number plus one: "04" gives "5", "99" gives "100".
std::string incremented(std::string_view digits) {
  // Digits that are all zeros leave an empty text here, which the branch for at < 0 turns into
  // "1".
  std::string out(digits.substr(std::min(digits.find_first_not_of('0'), digits.size())));
  int at = static_cast<int>(out.size()) - 1;
  // Works on characters, so a long run of digits cannot overflow an integer. "199" becomes "100"
  // with at on the 1, which is then raised to give "200".
  for (; at >= 0 && out[static_cast<std::size_t>(at)] == '9'; --at) out[static_cast<std::size_t>(at)] = '0';
  if (at < 0)
    out.insert(out.begin(), '1');
  else
    ++out[static_cast<std::size_t>(at)];
  return out;
}

// The cast is needed because std::isdigit is undefined for negative char values, which letters
// beyond ASCII can have.
bool isDigit(char c) { return std::isdigit(static_cast<unsigned char>(c)) != 0; }

}  // namespace

std::string sourceEnergyText(double energy) { return vb::Format(energy, "#.00"); }

std::string exponentText(double exponent) {
  // Fixed notation of a double needs over 300 characters at the extremes of its range, hence the
  // size. to_chars ignores the locale and gives the shortest digits that read back as the same
  // value.
  char buffer[400];
  auto [end, error] = std::to_chars(buffer, buffer + sizeof buffer, exponent, std::chars_format::fixed);
  std::string text(buffer, error == std::errc() ? end : buffer);
  if (text.find('.') == std::string::npos) text += ".0";
  return withoutLeadingZero(text);
}

}  // namespace tabulon

using tabulon::KeyedList;

// A table created by its ProgID has no report until setReport is called; it fails here with a
// message instead of dereferencing null.
workbook::WorkbookBuilder& TCompTableImpl::book() {
  if (!report_.book) com::fail("The composition table belongs to no report");
  return *report_.book;
}

// Also sets sheet_, which later references and error messages use. The name does not select a
// sheet: the cells go to the builder's current one.
void TCompTableImpl::writeHeader(const std::string& sheet, long row) {
  sheet_ = sheet;
  for (std::size_t i = 0; i < tabulon::kColumnTags.size(); ++i)
    book().setCell(row, static_cast<int>(i) + 1, std::string(tabulon::kColumnTags[i]));
}

void TCompTableImpl::fill(const std::string& sheet, long row, IDispatch* spectra, KeyedList& tags) {
  // Tags are unique within one table only, so rows_ starts empty, while the caller's list gathers
  // tags over several tables.
  rows_ = {};
  writeHeader(sheet, row + 1);
  // The title goes to row and the column tags to row + 1: a block begun at row 1 has its first
  // peak in row 3.
  startRow_ = row + 2;
  long i = startRow_;
  tabulon::forEachItem(spectra, [&](const com::Variant& item) {
    auto dataset = tabulon::itemAs<ISpectrumDataset>(item);
    com::ComPtr<ICompositionGroupCollection> groups;
    COM_CHECK(dataset->get_CompositionGroups(groups.out()));
    tabulon::forEachItem(groups.get(), [&](const com::Variant& groupItem) {
      auto group = tabulon::itemAs<ICompositionGroup>(groupItem);
      com::ComPtr<IPeakList> peaks;
      COM_CHECK(group->get_Peaks(peaks.out()));
      tabulon::forEachItem(peaks.get(), [&](const com::Variant& peakItem) {
        // Adds the sheet and row to a workbook error, since the builder's own message need not
        // tell which peak failed; other exceptions pass unchanged.
        try {
          writePeakRow(i, tabulon::itemAs<IPeak>(peakItem).get(), dataset.get(), tags);
        } catch (const sheet::BookError& e) { com::fail(sheet_ + " row " + std::to_string(i) + ": " + e.what()); }
        ++i;
      });
    });
  });
  count_ = i - startRow_;
  finishTable(row, spectra);
}

void TCompTableImpl::writePeakRow(long row, IPeak* peak, ISpectrumDataset* dataset, KeyedList& tags) {
  std::string tag = makeTag(peak, row);
  // Added after makeTag has made it unique in this table. A tag known from an earlier cycle, in
  // whatever letter case, adds nothing, so the cycles share one summary column.
  tags.add(tag);
  auto& out = book();
  out.setCell(row, tabulon::kName, tag);
  out.setCell(row, tabulon::kLine, tabulon::lineOf(*report_.lookup, tabulon::readText(peak, &IPeak::get_ChemicalID)));
  out.setCell(row, tabulon::kBe, tabulon::valueOf(peak, &IPeak::get_Be));
  out.setCell(row, tabulon::kFwhm, tabulon::valueOf(peak, &IPeak::get_Fwhm));
  out.setCell(row, tabulon::kHeight, tabulon::valueOf(peak, &IPeak::get_Height));
  out.setCell(row, tabulon::kArea, tabulon::valueOf(peak, &IPeak::get_Area));
  out.setCell(row, tabulon::kCrossSection, tabulon::valueOf(peak, &IPeak::get_SensitivityFactor));
  out.setCell(row, tabulon::kScanTime, static_cast<long>(tabulon::valueOf(dataset, &ISpectrumDataset::get_NScans)));
  const std::string source = tabulon::sourceEnergyText(tabulon::valueOf(peak, &IPeak::get_SrcEnergy));
  const std::string exponent = tabulon::exponentText(tabulon::valueOf(peak, &IPeak::get_SensFactorExp));
  using tabulon::cell;
  // For row 3, source 1486.60 and exponent .7 this is =G3*((1486.60-C3)/(1486.60-284.6))^.7. At a
  // binding energy of 284.6 the ratio is 1 and the result equals the cross section.
  out.setCell(row, tabulon::kAdjCs,
              workbook::Formula{"=" + cell(tabulon::kCrossSection, row) + "*((" + source + "-" +
                                cell(tabulon::kBe, row) + ")/(" + source + "-284.6))^" + exponent});
  // For row 3 this is =F3/K3/J3: the area over the adjusted cross section and the number of scans.
  out.setCell(row, tabulon::kRelArea,
              workbook::Formula{"=" + cell(tabulon::kArea, row) + "/" + cell(tabulon::kAdjCs, row) + "/" +
                                cell(tabulon::kScanTime, row)});
}

// From the table range on, each step that fails is passed over.
void TCompTableImpl::finishTable(long row, IDispatch* spectra) {
  if (count_ < 1) return;
  // Stays 0 when the first dataset cannot be had by index, and the title and name then use 0.
  long cycle = 0;
  try {
    auto indexed = tabulon::itemAs<IDepthProfileCycle>(com::Variant(spectra));
    com::ComPtr<ISpectrumDataset> first;
    COM_CHECK(indexed->get_Item(com::Variant(static_cast<short>(1)), first.out()));
    if (first) cycle = tabulon::valueOf(first.get(), &ISpectrumDataset::get_Cycle);
  } catch (const std::exception&) {}
  auto& out = book();
  try {
    out.setCell(row, 1, "Composition table for cycle " + std::to_string(cycle));
  } catch (const std::exception&) {}
  const long last = startRow_ + count_ - 1;
  // Absolute on both ends, so every row divides by the same total: for data rows 3 to 5, row 3
  // gets =100*H3/sum($H$3:$H$5).
  const std::string sum = "/sum(" +
                          sheet::referenceText({{},
                                                {static_cast<int>(startRow_), tabulon::kRelArea, true, true},
                                                {static_cast<int>(last), tabulon::kRelArea, true, true},
                                                true}) +
                          ")";
  for (long r = startRow_; r <= last; ++r) {
    try {
      out.setCell(r, tabulon::kAtomPct, workbook::Formula{"=100*" + tabulon::cell(tabulon::kRelArea, r) + sum});
    } catch (const std::exception&) {}
  }
  try {
    const std::string name = "Cycle_" + std::to_string(cycle);
    out.nameBlock(name, {static_cast<int>(startRow_), 1, static_cast<int>(last), tabulon::kAdjCs});
    // Set only once the workbook has taken the name; after a refusal the summary finds no new name
    // to show for this cycle.
    definedName_ = name;
  } catch (const std::exception&) {}
}

// Prefers the display name, then the line found for the chemical ID, then "Pk" with the two-digit
// data row, such as "Pk02". The tag is entered in rows_ here, so call it once per row.
std::string TCompTableImpl::makeTag(IPeak* peak, long row) {
  std::string tag = tabulon::readText(peak, &IPeak::get_DisplayName);
  if (tag.empty()) {
    const std::string chemicalId = tabulon::readText(peak, &IPeak::get_ChemicalID);
    tag = chemicalId.empty() ? "Pk" + vb::Format(static_cast<double>(row - startRow_ + 1), "00")
                             : tabulon::lineOf(*report_.lookup, chemicalId);
  }
  tag = makeUnique(tag);
  rows_.add(tag, row - startRow_ + 1);
  return tag;
}

// Raises the trailing number until no row has the tag: a third "C 1s" passes "C 1s2" and ends as
// "C 1s3". Leading zeros go, so a repeated "Pk01" becomes "Pk2".
std::string TCompTableImpl::makeUnique(std::string text) const {
  while (rows_.contains(text)) {
    std::size_t digits = text.size();
    while (digits > 0 && tabulon::isDigit(text[digits - 1])) --digits;
    if (digits == text.size())
      text += "2";
    else
      text = text.substr(0, digits) + tabulon::incremented(std::string_view(text).substr(digits));
  }
  return text;
}

// Does not check dataRow; the summary passes only positive numbers from rowOfTag.
std::string TCompTableImpl::cellReference(long dataRow, int col) const {
  const int row = static_cast<int>(startRow_ + dataRow - 1);
  return sheet::referenceText({sheet_, {row, col, true, true}, {row, col, true, true}, false});
}

com::Bstr TCompTableImpl::definedName() { return com::Bstr(definedName_); }

// Leaves one row free: data rows 3 and 4 give 6.
LONG TCompTableImpl::rowAfter() { return startRow_ + count_ + 1; }

com::Bstr TCompTableImpl::tbl_range() {
  if (count_ < 1) return com::Bstr(std::string_view());
  const int first = static_cast<int>(startRow_), last = static_cast<int>(startRow_ + count_ - 1);
  return com::Bstr(sheet::referenceText({sheet_, {first, 1, true, true}, {last, tabulon::kAdjCs, true, true}, true}));
}

LONG TCompTableImpl::rowOfTag(std::string_view tag) { return rows_.numberOf(tag); }

com::Bstr TCompTableImpl::address() { return com::Bstr(std::string_view()); }

com::Bstr TCompTableImpl::sheet() { return com::Bstr(sheet_); }

LONG TCompTableImpl::startRow() { return startRow_; }

LONG TCompTableImpl::count() { return count_; }

void TCompTableImpl::initialize(std::string_view sheet, LONG row, IDispatch* spectra, VARIANT* tags) {
  KeyedList list;
  com::Variant given;
  // Follows a by-reference Variant and copies its content, so the caller's list stays untouched
  // while the table fills.
  if (tags) COM_CHECK(VariantCopyInd(&given, tags));
  if (given.vt & VT_ARRAY) {
    com::SafeArray texts(given.Detach().parray);
    for (LONG i = texts.lbound(); i <= texts.ubound(); ++i) list.add(texts.variantAt(i).toString());
  }
  fill(std::string(sheet), row, spectra, list);
  if (!tags) return;
  std::vector<com::Variant> out(list.keys().begin(), list.keys().end());
  com::Variant array = com::Variant::fromArray(com::SafeArray::of(VT_VARIANT, out).Detach());
  // Reached only when fill did not throw. A by-reference Variant is written through to the
  // caller's variable; otherwise the passed one is replaced itself.
  VARIANT* target = tags->vt == (VT_BYREF | VT_VARIANT) ? tags->pvarVal : tags;
  COM_CHECK(VariantClear(target));
  *target = array.Detach();
}

void TCompTableImpl::writeTableHeader_(std::string_view sheet, LONG row) { writeHeader(std::string(sheet), row); }
