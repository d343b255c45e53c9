#pragma once
// A data control: the current row of a recordset, shown by the controls bound to it and
// moved by code or by its navigator. Before it leaves or stores a row it raises validate
// with the action and a save flag (true when bound values changed); it stores a changed
// row when it moves on or its form unloads, and a store that fails cancels the move with
// the error shown, the edits kept. After every move it raises reposition.
#include <QWidget>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "com/Variant.h"
#include "dao/Database.h"

namespace ui::data {

class Navigator;

// Validate's actions; a handler that sets the action to DataActionCancel cancels the move.
enum DataAction : int {
  DataActionCancel = 0,
  DataActionMoveFirst = 1,
  DataActionMovePrevious = 2,
  DataActionMoveNext = 3,
  DataActionMoveLast = 4,
  DataActionAddNew = 5,
  DataActionUpdate = 6,
  DataActionDelete = 7,
  DataActionFind = 8,
  DataActionBookmark = 9,
  DataActionClose = 10,
  DataActionUnload = 11,
};

// What shows the current row and may have changed it: bound boxes and the bound grid.
class Binding {
 public:
  virtual ~Binding() = default;
  virtual bool changed() const = 0;
  // Writes the changed values into the row being edited.
  virtual void write(dao::Recordset& row) = 0;
  // Shows the current row, or nothing when there is none.
  virtual void display(dao::Recordset* row) = 0;
};

struct DataNotices {
  std::function<void()> reposition;
  std::function<void(int& action, bool& save)> validate;
};

class DataControl : public QWidget {
  Q_OBJECT
 public:
  explicit DataControl(QWidget* parent = nullptr);
  ~DataControl() override;

  // The recordset given (shown at its current row, then reposition), or none.
  const std::shared_ptr<dao::Recordset>& Recordset() const { return recordset_; }
  void Recordset(std::shared_ptr<dao::Recordset> recordset);

  // A database file and a table, stored query or statement, opened by Refresh.
  const std::string& DatabaseName() const { return databaseName_; }
  void DatabaseName(std::string path) { databaseName_ = std::move(path); }
  const std::string& RecordSource() const { return recordSource_; }
  void RecordSource(std::string source) { recordSource_ = std::move(source); }
  bool ReadOnly() const { return readOnly_; }
  void ReadOnly(bool on) { readOnly_ = on; }
  bool Exclusive() const { return exclusive_; }
  void Exclusive(bool on) { exclusive_ = on; }
  void Refresh();

  std::string Caption() const;
  void Caption(const std::string& caption);
  Navigator& navigator() const { return *navigator_; }

  // Moves; false when validate cancelled or the changed row could not be stored.
  bool MoveFirst();
  bool MovePrevious();
  bool MoveNext();
  bool MoveLast();
  // To the row at a 0-based position.
  bool moveTo(long position);
  // To the first row whose field equals the value, compared by the engine with the
  // value as a parameter. False also when no row matches; the row then stays.
  bool findFirst(const std::string& field, const com::Variant& value);
  // A new row, not stored until it is left or UpdateRecord; its counter is readable.
  bool AddNew();
  // Deletes the current row; the row after it, else the one before, becomes current.
  bool Delete();

  // Stores the bound values without validate; throws the engine's error.
  void UpdateRecord();
  // Shows the stored row again, dropping changes.
  void UpdateControls();
  // For a form's query-unload: stores a changed row; false when that failed or was cancelled.
  bool queryUnload();

  // Whether any bound value or the row itself was changed.
  bool rowChanged() const;
  bool hasCurrentRow() const;

  void bind(Binding& binding);
  void unbind(Binding& binding);

  DataNotices notices;

 signals:
  // After every move and after the row was shown, before reposition.
  void rowShown();
  // After a row was stored or deleted and after a recordset was given.
  void rowsChanged();

 private:
  bool move(int action, const std::function<void(dao::Recordset&)>& step);
  // Raises validate; false when its handler cancelled. `save` as the handler left it.
  bool validated(int action, bool& save);
  // Validate, then store when asked; false stops the action.
  bool leaveRow(int action);
  void storeRow();
  void showRow();
  // Shows the row, then raises reposition.
  void repositioned();

  std::shared_ptr<dao::Database> database_;
  std::shared_ptr<dao::Recordset> recordset_;
  std::string databaseName_;
  std::string recordSource_;
  bool readOnly_ = false;
  bool exclusive_ = false;
  std::vector<Binding*> bindings_;
  Navigator* navigator_;
};

}  // namespace ui::data
