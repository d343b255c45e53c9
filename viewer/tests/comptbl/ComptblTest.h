#pragma once
// The composition table's tests: the delivered program database, a table made by its ProgID
// and given that database, and a stand-in viewer.
#include <gtest/gtest.h>

#include <memory>

#include "ComptblObject.h"
#include "ComptblDocuments.h"
#include "ViewerTest.h"
#include "dao/Automation.h"
#include "dao/DBEngine.h"
#include "dao/Database.h"
#include "dao/Recordset.h"
#include "fs/MachineRoot.h"
#include "schema/ProgramDatabases.h"

namespace viewer::comptbl::test {

using viewer::test::ViewerTest;

class ComptblTest : public ViewerTest {
 protected:
  ComptblTest();

  ComptblObject& object() { return *static_cast<ComptblObject*>(table.get()); }
  IDispatch* tableDispatch() const { return static_cast<IDispatch*>(table.get()); }
  com::ComPtr<IDispatch> book();
  // Through the book as the print designer reads it.
  std::string text(long sheet, long row, long col);
  std::string formatted(long sheet, long row, long col);
  std::string formula(long sheet, long row, long col);
  double number(long sheet, long row, long col);
  // Links the stand-in and rebuilds from its current spectrum.
  void show();
  // The program database's cross-section table as the viewer reads it.
  static Variant scofieldRows(dao::Database& database);

  std::shared_ptr<dao::Database> database;
  com::ComPtr<_Comptbl> table;
  StandInViewer viewer;
};

}  // namespace viewer::comptbl::test
