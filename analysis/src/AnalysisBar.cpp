/*
 * Builds the menu and tool bar from two constant tables, turns numeric tool states into check
 * marks and back, and writes the most-recent projects into the File band. The group marks tie the
 * parts together: the layout table gives them to tools, and the filling step finds its places by
 * mark and not by name. The bar therefore has to be built before its File band can be filled.
 */
#include "AnalysisBar.h"

#include <vector>

#include "dao/Field.h"
#include "dao/Recordset.h"

namespace analysis {
namespace {

// These band names are the keys that the tool table uses, both for the band a tool sits in and for
// the popup it opens, so a renamed band must change in both tables.
constexpr ui::BandLayout kBands[] = {
    {"mnuPlotwiseBand", "Plotwise", ui::BandType::Docked}, {"mnuFileBand", "File Band", ui::BandType::Popup},
    {"mnuViewBand", "View Band", ui::BandType::Popup},     {"MmSettingMenu", "Settings", ui::BandType::Popup},
    {"MmHelpMenu", "Help", ui::BandType::Popup},
};

// The last column is the group mark. The order of the mnuMR rows matters, because the most-recent
// projects are handed out in band order.
constexpr ui::ToolLayout kTools[] = {
    {"mnuPlotwiseBand", "mnuFile", "&File", "", "mnuFileBand", "", 0},
    {"mnuPlotwiseBand", "mnuView", "&View", "View", "mnuViewBand", "", 0},
    {"mnuPlotwiseBand", "print", "Print...", "Print", "", "Print current file", 0},
    {"mnuPlotwiseBand", "MnuSettingPopup", "Settings", "", "MmSettingMenu", "", 0},
    {"mnuPlotwiseBand", "MnuHelpPopup", "&Help", "", "MmHelpMenu", "", 0},
    {"mnuFileBand", "open", "&Open Scan Source", "Open", "", "Opens or finds a file", 0},
    {"mnuFileBand", "SaveDoc", "&Save", "Saves current data analysis", "", "", 0},
    {"mnuFileBand", "SaveDocAs", "Save &As...", "Saves current analysis under a new name", "", "", 0},
    {"mnuFileBand", "mnuBak", "Backup Database", "Copy of database saved as backup", "", "", 0},
    {"mnuFileBand", "Compact", "Compact mdb", "Removes unused space.  Data base does not require a restore operation.",
     "", "", 0},
    {"mnuFileBand", "mnuExport", "Export...", "Export data to Excel or Vamas", "", "", 0},
    {"mnuFileBand", "mnuMR1", "", "", "", "", kMostRecentMark},
    {"mnuFileBand", "mnuMR2", "", "", "", "", kMostRecentMark},
    {"mnuFileBand", "mnuMR3", "", "", "", "", kMostRecentMark},
    {"mnuFileBand", "mnuMR4", "", "", "", "", kMostRecentMark},
    {"mnuFileBand", "exit", "E&xit", "Exit", "", "Close all documents and exit", 0},
    {"mnuViewBand", "mnuProject", "Pro&ject", "Show the list organized by Project.", "", "", kArrangementMark},
    {"mnuViewBand", "mnuRecipe", "&ScanSet", "Show the list scans organized by Recipe.", "", "", kArrangementMark},
    {"MmSettingMenu", "mnuScofield", "Edit Scofield Table", "Load Scofield editor", "", "", 0},
    {"MmHelpMenu", "mnuRevNbr", "&About", "About this application", "", "", 0},
    {"", "mnuNewDoc", "&New Document", "Creates a new, blank file", "", "", 0},
    {"", "clear", "", "", "", "", 0},
    {"", "mnuOpenDoc", "", "", "", "", 0},
    {"", "mnuClear", "", "", "", "", 0},
    {"", "miHContents", "", "", "", "", 0},
    {"", "miHSearch", "", "", "", "", 0},
    {"", "miPaste", "", "", "", "", 0},
    {"", "save", "&Save", "Saves current active file", "", "", 0},
    {"", "saveas", "Save &As...", "Saves current file with a new name", "", "", 0},
    {"", "miHAbout", "", "", "", "", 0},
    {"", "pagesetup", "", "", "", "", 0},
    {"", "printpreview", "", "", "", "", 0},
};

// Matches the four mnuMR rows above; a fifth marked row would be neither cleared nor filled until
// this is raised.
constexpr std::size_t kMostRecentEntries = 4;

}  // namespace

// The layout comes first because the two lookups by name need the tools to exist. The window
// starts with the Project arrangement checked and ScanSet unchecked.
void BuildAnalysisBar(ui::ToolBands& bar) {
  ui::layOut(bar, kBands, kTools);
  SetToolState(*bar.band("mnuViewBand")->tool("mnuProject"), kStateChecked);
  SetToolState(*bar.band("mnuViewBand")->tool("mnuRecipe"), kStateUnchecked);
}

// Any state other than 3 clears the check mark, so a tool set to 2 reads back as 1 from ToolState.
void SetToolState(ui::Tool& tool, int state) { tool.setChecked(state == kStateChecked); }

int ToolState(const ui::Tool& tool) { return tool.isChecked() ? kStateChecked : kStateUnchecked; }

void FillMostRecent(ui::Band& band, dao::Database& programDb) {
  // The places are blanked before the database is touched, so with two projects in the query the
  // third and fourth entries stay blank, and after a failure no old path remains.
  std::vector<ui::Tool*> places;
  for (ui::Tool* tool : band.tools()) {
    if (tool->groupMark() != kMostRecentMark || places.size() == kMostRecentEntries) continue;
    tool->setCaption({});
    tool->setText({});
    places.push_back(tool);
  }
  try {
    auto recent = programDb.OpenRecordset("qryMostRecent");
    for (ui::Tool* place : places) {
      if (recent->Eof()) break;
      const QString project = QString::fromStdString(recent->Fields("ProjectName")->Value().toString());
      place->setCaption(project);
      place->setText("Database=" + project);
      recent->MoveNext();
    }
    recent->Close();
  } catch (const std::exception&) {}
}

}  // namespace analysis
