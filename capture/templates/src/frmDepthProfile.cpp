/*
 * Extends the template editor with a grid of regions that belong to the current template. Regions
 * are linked by the template's name and not by its ID, so storing a rename also renames its
 * regions, and deleting the last template of a name deletes them. Details holds the regions and is
 * reloaded by followTemplate when Data1 moves. Edits in the grid pass through cellChanged while
 * typing and cellCommitted afterwards, which keep width and step in line with the scanned flag and
 * the resolution. CheckRegions stores the pending row and then tests the list.
 */
#include "vorntemplates/frmDepthProfile.h"

#include <QGroupBox>
#include <QHBoxLayout>
#include <QVBoxLayout>

#include "TemplateRows.h"
#include "dao/QueryDef.h"
#include "dao/Transaction.h"
#include "vb/Conversions.h"
#include "ui/SlotGuard.h"

namespace vorntemplates {
namespace {

constexpr int kEnter = 13;

// The order here has to agree with the column constants such as kCBE and kEvStep, which the cell
// rules use as indexes.
std::vector<ui::data::BoundColumn> regionColumns() {
  std::vector<ui::data::BoundColumn> columns;
  for (const auto& [caption, field] : std::vector<std::pair<const char*, const char*>>{{"RegionName", "RegionName"},
                                                                                       {"CBE", "CBE"},
                                                                                       {"Scanned?", "ScanType"},
                                                                                       {"WW", "WW"},
                                                                                       {"Scans/Time", "Scans/Time"},
                                                                                       {"Res#", "Res#"},
                                                                                       {"EV/Step", "EV/Step"}}) {
    ui::data::BoundColumn column;
    column.Caption = caption;
    column.DataField = field;
    columns.push_back(std::move(column));
  }
  return columns;
}

}  // namespace

frmDepthProfile::frmDepthProfile(EditorServices services)
    : TemplateEditor(editorKind("frmDepthProfile"), std::move(services)) {
  auto* regions = new QGroupBox("Region Definitions", this);
  auto* column = new QVBoxLayout(regions);
  Details = new ui::data::DataControl(regions);
  Details->setObjectName("Details");
  Details->RecordSource("qrytbldepthprofile");
  Details->hide();
  SSDBGrid1 = new ui::data::BoundGrid(regions);
  SSDBGrid1->setObjectName("SSDBGrid1");
  SSDBGrid1->setColumns(regionColumns());
  SSDBGrid1->DataSource(Details);
  // Width and step can be typed on scanned rows alone; on the others the code sets them.
  SSDBGrid1->cellLocked = [this](long row, int col) { return (col == kWW || col == kEvStep) && !scannedRow(row); };
  SSDBGrid1->notices.change = [this] { cellChanged(SSDBGrid1->Col()); };
  SSDBGrid1->notices.afterColUpdate = [this](int col) { cellCommitted(col); };
  SSDBGrid1->notices.keyPress = [this](int& key) {
    if (key != kEnter) return;
    // Enter steps one column to the right and stops at the last one. Setting key to 0 afterwards
    // keeps the grid from handling Enter itself.
    if (SSDBGrid1->Col() < kEvStep) SSDBGrid1->Col(SSDBGrid1->Col() + 1);
    key = 0;
  };
  AddBtn = new QToolButton(regions);
  AddBtn->setObjectName("AddBtn");
  AddBtn->setText("&Add Region");
  RemBtn = new QToolButton(regions);
  RemBtn->setObjectName("RemBtn");
  RemBtn->setText("&Delete Region");
  auto* buttons = new QHBoxLayout;
  buttons->addWidget(AddBtn);
  buttons->addWidget(RemBtn);
  buttons->addStretch();
  column->addWidget(SSDBGrid1);
  column->addLayout(buttons);
  column->addWidget(Details);
  body().addWidget(regions, 1);
  connect(AddBtn, &QToolButton::clicked, this, ui::guarded([this] { addRegion(); }));
  connect(RemBtn, &QToolButton::clicked, this, ui::guarded([this] { removeRegion(); }));
}

// Tries the kind's name, then adds 2, 3 and so on until it is free within this type: with "New
// Template" taken, the result is "New Template 2". Regions hang on the name, so a shared one would
// show another template's regions.
std::string frmDepthProfile::newTemplateName() {
  const std::string base = TemplateEditor::newTemplateName();
  std::string name = base;
  for (int n = 2; rows::nameUsedElsewhere(*database(), kind().type, name, 0); ++n)
    name = base + " " + std::to_string(n);
  return name;
}

std::shared_ptr<dao::Recordset> frmDepthProfile::regionsOf(const std::string& name) const {
  auto query = database()->QueryDefs("qryDepthProfile");
  query->Parameters("pname")->Value(com::Variant(name));
  return query->OpenRecordset();
}

// Uses the stored name, because the regions are filed under it until a rename is stored.
void frmDepthProfile::followTemplate() { Details->Recordset(regionsOf(rows::text(stored("templateName")))); }

// Runs before Data1 leaves or saves a row. A delete passes, since deleteCurrent deals with the
// regions. With nothing to save in the template, a pending region edit must still be settled or
// the move is cancelled. Otherwise storeTemplate does the saving, and save is cleared so that
// Data1 does not store the row again.
void frmDepthProfile::validating(int& action, bool& save) {
  if (action == ui::data::DataActionDelete) return;
  if (!save) {
    if (!Details->queryUnload()) action = ui::data::DataActionCancel;
    return;
  }
  if (storeTemplate())
    save = false;
  else
    action = ui::data::DataActionCancel;
}

bool frmDepthProfile::storeTemplate() {
  // The pending region row is stored first, so that it is in the database when a rename goes
  // through the regions.
  if (!Details->queryUnload()) return false;
  const std::string typed = Tname->text().toStdString();
  const std::string was = rows::text(stored("templateName"));
  const long id = stored("ID").toLong();
  const bool renamed = typed != was;
  // Passing the row's own id lets a change of letter case through, such as "iron" to "Iron", while
  // another template's name is refused.
  if (renamed && rows::nameUsedElsewhere(*database(), kind().type, typed, id)) {
    refuseUsedName();
    return false;
  }
  try {
    // Regions and template change in one transaction. If storing the template fails, the regions
    // are still under the old name.
    dao::inTransaction(*database(), [&] {
      // The regions move only when no other template keeps the old name, as they would otherwise
      // be taken from it. An empty old or new name moves nothing.
      if (renamed && !was.empty() && !typed.empty() && !rows::nameUsedElsewhere(*database(), kind().type, was, id)) {
        for (auto regions = regionsOf(was); !regions->Eof(); regions->MoveNext()) {
          regions->Edit();
          (*regions)["TableName"] = com::Variant(typed);
          regions->Update();
        }
      }
      Data1->UpdateRecord();
    });
  } catch (const std::exception& error) {
    ui::msgBox(error.what(), ui::vbCritical);
    return false;
  }
  // The grid's set was opened with the old name, so it has to be opened again under the new one.
  if (renamed) followTemplate();
  return true;
}

bool frmDepthProfile::deleteCurrent() {
  // Read before the delete, after which the row can no longer supply it.
  const std::string name = rows::text(stored("templateName"));
  bool deleted = false;
  dao::inTransaction(*database(), [&] {
    deleted = Data1->Delete();
    // The search runs after the delete, so a match is another template that still needs these
    // regions. They also stay when the delete was refused.
    if (!deleted || name.empty() || rows::nameUsedElsewhere(*database(), kind().type, name, 0)) return;
    for (auto regions = regionsOf(name); !regions->Eof(); regions->MoveNext()) regions->Delete();
  });
  return deleted;
}

// Locking goes one way. A click has already toggled the button, so each path sets it again:
// checked for a locked row, otherwise according to the user's answer.
void frmDepthProfile::lockClicked() {
  if (!Data1->hasCurrentRow()) {
    fmsenb1->setChecked(false);
    ui::msgBox("This button does not work until a record is created.", ui::vbOKOnly);
    return;
  }
  if (rows::isTrue(stored("Locked"))) {
    fmsenb1->setChecked(true);
    ui::msgBox("This record is locked.  You may not unlock it.", ui::vbOKOnly);
    return;
  }
  const bool sure = ui::msgBox("You are about to lock this record for all time.  Is this really what you want?",
                               ui::vbYesNo | ui::vbQuestion) == ui::vbYes;
  fmsenb1->setChecked(sure);
  if (sure) storeLocked(true);
}

void frmDepthProfile::addRegion() {
  if (!Details->Recordset()) return;
  if (Tname->text().isEmpty()) {
    ui::msgBox("The template must have a name before using this function.", ui::vbOKOnly);
    return;
  }
  // A region takes the stored name, so a name just typed has to be stored before the region is
  // added.
  if (!storeTemplate() || !Details->AddNew()) return;
  dao::Recordset& region = *Details->Recordset();
  region["TableName"] = stored("templateName");
  region["ScanType"] = com::Variant(false);
  Details->UpdateRecord();
  SSDBGrid1->Col(kRegionName);
}

void frmDepthProfile::removeRegion() {
  if (!Details->Recordset() || Details->Recordset()->RecordCount() == 0) return;
  if (Details->hasCurrentRow()) Details->Delete();
  SSDBGrid1->Col(kCBE);
  SSDBGrid1->setFocus();
}

bool frmDepthProfile::scannedRow(long row) const {
  // The current row may hold an edit that is not stored yet, so its flag is read from the cell;
  // other rows are read from the stored data.
  return rows::isTrue(row == SSDBGrid1->Row() ? SSDBGrid1->cellValue(kScanned) : SSDBGrid1->storedValue(row, kScanned));
}

// Applies the rules that take effect during an edit. With resolution 2, ticking the scanned box
// sets the width to 20 and the step to 0.1; clearing it empties the step and sets the width
// configured for 2. Without a numeric resolution, just the first of these two values is set.
void frmDepthProfile::cellChanged(int col) {
  const bool scanned = scannedRow(SSDBGrid1->Row());
  const com::Variant res = SSDBGrid1->cellValue(kRes);
  if (col == kScanned) {
    SSDBGrid1->cellValue(scanned ? kWW : kEvStep, scanned ? com::Variant(20.0) : com::Variant::null());
    if (numberOf(res))
      SSDBGrid1->cellValue(scanned ? kEvStep : kWW,
                           scanned ? EvStepForRes(resolutionOf(res)) : DetWidthForRes(resolutionOf(res)));
  } else if (col == kRes && scanned && numberOf(res)) {
    SSDBGrid1->cellValue(kEvStep, EvStepForRes(resolutionOf(res)));
  }
}

// An unscanned row's width follows its resolution once the resolution is committed whole.
void frmDepthProfile::cellCommitted(int col) {
  const bool scanned = scannedRow(SSDBGrid1->Row());
  if (col == kWW && scanned) {
    // Returns to the width column so that the user is there after the message; the value itself is
    // kept.
    SSDBGrid1->Col(kWW);
    const auto width = numberOf(SSDBGrid1->cellValue(kWW));
    if (!width || *width == 0) ui::msgBox("You must enter a non zero window width", ui::vbOKOnly);
  } else if (col == kRes && !scanned) {
    const com::Variant res = SSDBGrid1->cellValue(kRes);
    const auto number = numberOf(res);
    if (!number) return;
    // Tested before resolutionOf, which would round 2.5 and hide the mistake. The width keeps its
    // earlier value.
    if (*number != vb::Round(*number)) {
      ui::msgBox("Res # must be an integer value.  Correct input and try again.", ui::vbOKOnly);
      return;
    }
    SSDBGrid1->cellValue(kWW, DetWidthForRes(resolutionOf(res)));
  }
}

std::vector<RegionRow> frmDepthProfile::regionRows() const {
  std::vector<RegionRow> found;
  const auto& regions = Details->Recordset();
  if (!regions || regions->RecordCount() == 0) return found;
  // Walking a clone leaves the current row of the grid unchanged.
  auto copy = regions->Clone();
  for (copy->MoveFirst(); !copy->Eof(); copy->MoveNext())
    found.push_back({(*copy)["CBE"].Value(), (*copy)["WW"].Value(), (*copy)["Scans/Time"].Value(),
                     (*copy)["Res#"].Value(), (*copy)["EV/Step"].Value(), rows::isTrue((*copy)["ScanType"].Value())});
  return found;
}

bool frmDepthProfile::CheckRegions() {
  // Stores the pending edit first, because regionRows reads stored rows and would miss it.
  if (!Details->queryUnload()) return false;
  const auto fault = checkRegionRows(regionRows(), services().Time_Sec_Convert);
  if (!fault) return true;
  ui::msgBox(faultMessage(*fault), ui::vbOKOnly);
  // Faults count rows from 1 and the data control from 0, so a fault in row 2 moves to position 1.
  Details->moveTo(fault->row - 1);
  return false;
}

}  // namespace vorntemplates
