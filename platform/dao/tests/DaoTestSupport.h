#pragma once
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "dao/DBEngine.h"
#include "dao/JetError.h"
#include "testing/MachineRootTest.h"

namespace dao::test {

// The Jet error number that a call raises, or 0 when it succeeds.
inline long jetError(const std::function<void()>& call) {
  try {
    call();
  } catch (const std::exception& e) {
    long n = jetErrorNumber(e);
    return n ? n : -1;
  }
  return 0;
}

inline std::shared_ptr<Field> field(const std::shared_ptr<TableDef>& t, const char* name, DataTypeEnum type,
                                    long size = 0) {
  auto f = t->CreateField(name, type, size);
  t->Fields().Append(f);
  return f;
}

// Each test has its own machine root, an engine of its own and a database file in it.
class DaoTest : public ::testing::MachineRootTest {
 protected:
  std::string path(const std::string& file) const { return (machineRootPath() / file).string(); }

  // tblItem: ID counter (primary key), Name Text(10) (unique, zero-length allowed),
  // Flag Yes/No, Amount Double, Note Memo; three rows.
  std::shared_ptr<Database> itemDatabase(const std::string& file = "items.mdb") {
    auto db = engine.CreateDatabase(path(file));
    auto t = db->CreateTableDef("tblItem");
    auto id = t->CreateField("ID", dbLong);
    id->Attributes(dbAutoIncrField);
    t->Fields().Append(id);
    field(t, "Name", dbText, 10)->AllowZeroLength(true);
    field(t, "Flag", dbBoolean);
    field(t, "Amount", dbDouble);
    field(t, "Note", dbMemo);
    auto pk = t->CreateIndex("PrimaryKey");
    pk->Primary(true);
    pk->Fields().Append(pk->CreateField("ID"));
    t->Indexes().Append(pk);
    auto byName = t->CreateIndex("ByName");
    byName->Unique(true);
    byName->Fields().Append(byName->CreateField("Name"));
    t->Indexes().Append(byName);
    db->TableDefs().Append(t);
    db->Execute("INSERT INTO tblItem (Name, Flag, Amount) VALUES ('apple', True, 1.5)");
    db->Execute("INSERT INTO tblItem (Name, Flag, Amount) VALUES ('Banana', False, 2)");
    db->Execute("INSERT INTO tblItem (Name, Flag, Amount) VALUES ('cherry', Yes, Null)");
    return db;
  }

  DBEngine engine;
};

}  // namespace dao::test
