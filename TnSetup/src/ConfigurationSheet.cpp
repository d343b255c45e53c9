/*
 * Carries configuration entries between the configurator and a four-column sheet. The configurator
 * offers names, values, types and notes as parallel collections, where one index means one entry.
 * Filling copies them into rows and sorts these, so a row number no longer tells the index.
 * Committing therefore looks each name up again before it stores the value and note, then writes
 * the registry once and reports the entries that failed.
 */
#include "ConfigurationSheet.h"

#include <cstdio>

#include "SetupErrorLog.h"
#include "interfaces/TarnexController.h"
#include "ui/DialogService.h"
#include "ui/FailedCheck.h"

namespace setup {
namespace {

constexpr int kEditableRows = 120;

struct Column {
  const char* heading;
  int characters;
};
// Widths are in characters and are multiplied by 256 for the sheet, so 18 becomes 4608.
constexpr Column kColumns[] = {{"Entry", 18}, {"Value", 15}, {"Type", 7}, {"Notes", 45}};

struct Collections {
  com::ComPtr<ICollection> names, values, types, notes;

  explicit Collections(ISpectrometerConfigurator& configurator) {
    HRCHECK(configurator.get_DataTypes(types.out()));
    HRCHECK(configurator.get_ValueNames(names.out()));
    HRCHECK(configurator.get_Values(values.out()));
    HRCHECK(configurator.get_Notes(notes.out()));
  }
  // A getter can succeed and still hand back nothing; the callers then return without touching
  // sheet or registry.
  bool complete() const { return names && values && types && notes; }
};

LONG countOf(ICollection& collection) {
  LONG count = 0;
  HRCHECK(collection.get_Count(&count));
  return count;
}

std::string itemText(ICollection& collection, LONG index) {
  com::Variant item;
  HRCHECK(collection.get_Item(index, &item));
  com::Variant text;
  // A value that cannot be turned into text reads as an empty string instead of raising an error.
  return SUCCEEDED(item.tryChange(VT_BSTR, text)) ? text.toString() : std::string();
}

void reportWriteErrors(ISpectrometerConfigurator& configurator) {
  com::ComPtr<ICollection> errors;
  HRCHECK(configurator.get_WriteErrors(errors.out()));
  if (!errors) return;
  std::string text = "These configuration values were not stored:";
  const LONG count = countOf(*errors);
  for (LONG k = 1; k <= count; ++k) {
    const std::string entry = itemText(*errors, k);
    LogSetupError(entry);
    text += "\n" + entry;
  }
  // The log gets one line per entry, but the operator sees a single box, and none when the count
  // is 0.
  if (count > 0) ui::msgBox(text, ui::vbOKOnly | ui::vbExclamation, "Spectrometer Setup");
}

}  // namespace

void DesignConfigurationSheet(sheet::Book& sheet) {
  sheet.setMaxCol(4);
  sheet.view().showTabs = false;
  for (int col = 1; col <= 4; ++col) {
    sheet.setColText(col, kColumns[col - 1].heading);
    sheet.setColWidth(col, kColumns[col - 1].characters * 256);
  }
  sheet::FormatChange unlocked;
  // Unlocking matters once the sheet is protected, which the form does in FormCreate; from then on
  // the value column is the part left open.
  unlocked.locked = false;
  sheet.setMaxRow(kEditableRows);
  sheet.applyFormat(sheet::Range{1, 2, kEditableRows, 2}, unlocked);
}

void FillConfigurationSheet(sheet::Book& sheet, ISpectrometerConfigurator& configurator) {
  // Must come before the collections are fetched, so that they reflect the registry as just read.
  configurator.ReadFromRegistry();
  Collections collections(configurator);
  if (!collections.complete()) return;
  const LONG n = countOf(*collections.names);
  // Clears the previous fill, so that a shorter list leaves no old text behind.
  if (sheet.lastRow() > 0) {
    sheet.setSelection(1, 1, sheet.lastRow(), std::max(sheet.lastCol(), 1));
    sheet.editClear(sheet::Clear::Values);
  }
  // Keeps one row even when there are no entries.
  sheet.setMaxRow(std::max<LONG>(n, 1));
  ICollection* columns[] = {collections.names.get(), collections.values.get(), collections.types.get(),
                            collections.notes.get()};
  for (LONG k = 1; k <= n; ++k)
    for (int col = 1; col <= 4; ++col) sheet.setTextRC(k, col, itemText(*columns[col - 1], k));
  // Whole rows move together, with column 2 as the only sort key.
  if (n > 1) sheet.sort(sheet::Range{1, 1, static_cast<int>(n), 4}, true, {2, 0, 0});
  sheet.setActiveCell(1, 2);
}

void CommitConfigurationSheet(const sheet::Book& sheet, ISpectrometerConfigurator& configurator) {
  Collections collections(configurator);
  if (!collections.complete()) return;
  for (int row = 1; row <= sheet.lastRow(); ++row) {
    const std::string name = sheet.textRC(row, 1);
    if (name.empty()) continue;
    com::Variant key(name);
    // Stays negative if the lookup sets nothing, which counts as an unknown name.
    LONG index = -1;
    HRCHECK(collections.names->IndexByValue(&key, &index));
    if (index < 0) {
      char line[512];
      // A very long name is cut to fit the buffer.
      std::snprintf(line, sizeof line, "Found invalid key %s when writing configuration sheet to registry",
                    name.c_str());
      LogSetupError(line);
      continue;
    }
    // The name serves as the key and the type is not written back, so edits to those columns have
    // no effect on the stored entry.
    com::Variant value(sheet.textRC(row, 2)), note(sheet.textRC(row, 4));
    HRCHECK(collections.values->put_Item(index, value));
    HRCHECK(collections.notes->put_Item(index, note));
  }
  // Written once after the loop, so an error raised in an earlier row leaves the registry
  // unwritten by this call.
  HRCHECK(configurator.WriteToRegistry());
  reportWriteErrors(configurator);
}

}  // namespace setup
