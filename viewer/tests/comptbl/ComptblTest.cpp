#include "ComptblTest.h"

namespace viewer::comptbl::test {
namespace {

com::ComPtr<IDispatch> objectOf(const Variant& value) {
  return value.type() == VT_DISPATCH ? com::ComPtr<IDispatch>(value.pdispVal) : nullptr;
}

}  // namespace

ComptblTest::ComptblTest() {
  serialize::installProgramDatabases(TARNEX_DATABASES);
  database = dao::DBEngine::instance().OpenDatabase((fs::programFolder() / "programdb.mdb").string());
  viewer.scofield = scofieldRows(*database);
  viewer.doc = com::createObject<IEDoc>("Spectrel.EDoc");
  table = com::createObject<_Comptbl>("VornViewer.Comptbl");
  putProperty(tableDispatch(), "programdb", Variant(static_cast<IDispatch*>(dao::automationOf(database).get())));
}

com::ComPtr<IDispatch> ComptblTest::book() { return objectOf(getProperty(tableDispatch(), "Comptbl")); }

// Selects the sheet first, because TextRC takes only a row and a column. The selection is not put
// back, so a later read that names no sheet goes to this one.
std::string ComptblTest::text(long sheet, long row, long col) {
  auto b = book();
  putProperty(b.get(), "Sheet", Variant(sheet));
  return getProperty(b.get(), "TextRC", {Variant(row), Variant(col)}).toString();
}

std::string ComptblTest::formatted(long sheet, long row, long col) {
  auto b = book();
  putProperty(b.get(), "Sheet", Variant(sheet));
  return getProperty(b.get(), "FormattedTextRC", {Variant(row), Variant(col)}).toString();
}

std::string ComptblTest::formula(long sheet, long row, long col) {
  auto b = book();
  putProperty(b.get(), "Sheet", Variant(sheet));
  return getProperty(b.get(), "FormulaRC", {Variant(row), Variant(col)}).toString();
}

double ComptblTest::number(long sheet, long row, long col) {
  auto b = book();
  putProperty(b.get(), "Sheet", Variant(sheet));
  return getProperty(b.get(), "NumberRC", {Variant(row), Variant(col)}).toDouble();
}

void ComptblTest::show() {
  com::invokeByName(tableDispatch(), "cdoc", DISPATCH_PROPERTYPUTREF, {Variant(viewer.dispatch())});
  object().rebuildFromViewer();
}

Variant ComptblTest::scofieldRows(dao::Database& db) {
  auto rows = db.OpenRecordset("Scofield");
  // DAO may count only the records visited so far, so going to the last one completes RecordCount;
  // going back makes GetRows start at the first.
  rows->MoveLast();
  rows->MoveFirst();
  return rows->GetRows(rows->RecordCount());
}

}  // namespace viewer::comptbl::test
