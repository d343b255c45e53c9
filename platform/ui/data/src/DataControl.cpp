/*
 * Holds a recordset and moves through it for the controls and grids attached to it. The navigation
 * methods share move: leaveRow asks the validate notice and stores or drops pending changes, the
 * step positions the recordset, and repositioned shows the new record and raises the reposition
 * notice. If leaving is refused or storing fails, the step is not run and the entries stay on
 * screen. rowsChanged tells views to reload their rows, rowShown that the current record was
 * displayed.
 */
#include "data/DataControl.h"

#include <QHBoxLayout>
#include <algorithm>

#include "dao/DBEngine.h"
#include "data/Navigator.h"
#include "ui/DialogService.h"
#include "ui/SlotGuard.h"

namespace ui::data {

// The navigator just keeps a reference here, so it may be handed this object while it is still
// being built.
DataControl::DataControl(QWidget* parent) : QWidget(parent), navigator_(new Navigator(*this, this)) {
  auto* row = new QHBoxLayout(this);
  row->setContentsMargins(0, 0, 0, 0);
  row->addWidget(navigator_);
}

DataControl::~DataControl() = default;

void DataControl::Recordset(std::shared_ptr<dao::Recordset> recordset) {
  recordset_ = std::move(recordset);
  emit rowsChanged();
  repositioned();
}

void DataControl::Refresh() {
  // With a database name the recordset is opened afresh; without one, the recordset that was
  // handed in is queried again.
  if (!databaseName_.empty()) {
    database_ = dao::DBEngine::instance().OpenDatabase(databaseName_, exclusive_, readOnly_);
    return Recordset(
        database_->OpenRecordset(recordSource_, dao::dbOpenDynaset, readOnly_ ? long{dao::dbReadOnly} : 0L));
  }
  if (!recordset_) return;
  recordset_->Requery();
  Recordset(recordset_);
}

std::string DataControl::Caption() const { return navigator_->Caption(); }

void DataControl::Caption(const std::string& caption) { navigator_->Caption(caption); }

bool DataControl::hasCurrentRow() const {
  // An added record counts as current although it has no position, even in an empty recordset, so
  // EditMode is tested first.
  return recordset_ && (recordset_->EditMode() == dao::dbEditAdd || (!recordset_->Bof() && !recordset_->Eof()));
}

bool DataControl::rowChanged() const {
  if (!recordset_) return false;
  // Changes wait in two places: a grid writes straight into the recordset's edit, while bound
  // controls hold theirs until storeRow.
  return recordset_->EditMode() != dao::dbEditNone ||
         std::any_of(bindings_.begin(), bindings_.end(), [](const Binding* b) { return b->changed(); });
}

void DataControl::bind(Binding& binding) {
  bindings_.push_back(&binding);
  binding.display(hasCurrentRow() ? recordset_.get() : nullptr);
}

void DataControl::unbind(Binding& binding) { std::erase(bindings_, &binding); }

bool DataControl::validated(int action, bool& save) {
  // The handler can set action to DataActionCancel to stay on the record, or change save to decide
  // whether pending changes are stored.
  if (notices.validate) runGuarded([&] { notices.validate(action, save); });
  return action != DataActionCancel;
}

bool DataControl::leaveRow(int action) {
  bool save = rowChanged();
  if (!validated(action, save)) return false;
  if (!save) {
    // Entries still held by bound controls need no undoing, as the next display overwrites them.
    if (recordset_->EditMode() != dao::dbEditNone) recordset_->CancelUpdate();
    return true;
  }
  try {
    storeRow();
  } catch (const std::exception& error) {
    // The edit is left pending, so the user can correct the entry and try again.
    msgBox(error.what(), vbCritical);
    return false;
  }
  return true;
}

void DataControl::storeRow() {
  dao::Recordset& row = *recordset_;
  // Read before Update, which ends the adding state.
  bool adding = row.EditMode() == dao::dbEditAdd;
  if (row.EditMode() == dao::dbEditNone) row.Edit();
  for (Binding* binding : bindings_)
    if (binding->changed()) binding->write(row);
  row.Update();
  // After Update the recordset is back on the record that was current before AddNew, so go to the
  // new one; a following step then starts from there.
  if (adding) row.SetBookmark(row.LastModified());
  emit rowsChanged();
}

void DataControl::showRow() {
  dao::Recordset* row = hasCurrentRow() ? recordset_.get() : nullptr;
  for (Binding* binding : bindings_) binding->display(row);
  emit rowShown();
}

void DataControl::repositioned() {
  showRow();
  if (notices.reposition) runGuarded(notices.reposition);
}

bool DataControl::move(int action, const std::function<void(dao::Recordset&)>& step) {
  if (!recordset_ || !leaveRow(action)) return false;
  step(*recordset_);
  repositioned();
  return true;
}

bool DataControl::MoveFirst() {
  return move(DataActionMoveFirst, [](dao::Recordset& rs) {
    if (rs.RecordCount() > 0) rs.MoveFirst();
  });
}

bool DataControl::MovePrevious() {
  return move(DataActionMovePrevious, [](dao::Recordset& rs) {
    if (rs.RecordCount() == 0) return;
    rs.MovePrevious();
    // Stepping back from the first record would leave none current, so it stays on the first;
    // MoveNext does the same at the last.
    if (rs.Bof()) rs.MoveFirst();
  });
}

bool DataControl::MoveNext() {
  return move(DataActionMoveNext, [](dao::Recordset& rs) {
    if (rs.RecordCount() == 0) return;
    rs.MoveNext();
    if (rs.Eof()) rs.MoveLast();
  });
}

bool DataControl::MoveLast() {
  return move(DataActionMoveLast, [](dao::Recordset& rs) {
    if (rs.RecordCount() > 0) rs.MoveLast();
  });
}

bool DataControl::moveTo(long position) {
  return move(DataActionBookmark, [position](dao::Recordset& rs) { rs.AbsolutePosition(position); });
}

bool DataControl::findFirst(const std::string& field, const com::Variant& value) {
  if (!recordset_) return false;
  std::string name = recordset_->Fields(field)->Name();
  bool found = false;
  bool moved = move(DataActionFind, [&](dao::Recordset& rs) {
    // The value is passed as a parameter, so it needs no quoting.
    rs.FindFirst("[" + name + "] = ?", {value});
    found = !rs.NoMatch();
  });
  // False can mean that the move was refused or that nothing matched; in the second case pending
  // changes have already been dealt with by leaveRow.
  return moved && found;
}

bool DataControl::AddNew() {
  return move(DataActionAddNew, [](dao::Recordset& rs) { rs.AddNew(); });
}

bool DataControl::Delete() {
  if (!hasCurrentRow()) return false;
  bool save = false;
  if (!validated(DataActionDelete, save)) return false;
  dao::Recordset& rs = *recordset_;
  if (rs.EditMode() == dao::dbEditAdd) {
    // A record still being added has nothing stored to delete, so dropping the edit is enough.
    rs.CancelUpdate();
  } else {
    if (rs.EditMode() != dao::dbEditNone) rs.CancelUpdate();
    rs.Delete();
    // The deleted record stays current until the recordset moves. The following record takes over,
    // or the last one if there is none: deleting row 3 of rows 0 to 3 ends on row 2.
    rs.MoveNext();
    if (rs.Eof() && rs.RecordCount() > 0) rs.MoveLast();
  }
  emit rowsChanged();
  repositioned();
  return true;
}

// Stores without asking validate, and a failure is thrown to the caller instead of shown in a
// message box.
void DataControl::UpdateRecord() {
  if (!hasCurrentRow()) return;
  storeRow();
  showRow();
}

void DataControl::UpdateControls() {
  if (recordset_ && recordset_->EditMode() != dao::dbEditNone) recordset_->CancelUpdate();
  // Showing the record again also throws away what was entered in the bound controls.
  showRow();
}

// False means that validate cancelled or the store failed, so the caller can keep the form open.
bool DataControl::queryUnload() { return !recordset_ || leaveRow(DataActionUnload); }

}  // namespace ui::data
