#pragma once
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>

#include "com/ComError.h"
#include "dao/DBEngine.h"
#include "dao/JetDdl.h"
#include "dao/JetError.h"
#include "serializetesting/TestRows.h"
#include "testing/MachineRootTest.h"

namespace serialize::test {

// The Jet or Visual Basic error number a call raises, 0 when it succeeds.
inline long errorOf(const std::function<void()>& call) {
  try {
    call();
  } catch (const com::ComError& e) { return e.vbNumber(); } catch (const std::exception& e) {
    return dao::jetErrorNumber(e) ? dao::jetErrorNumber(e) : -1;
  }
  return 0;
}

// Every row of the tables, as text: what a failed change must leave as it was.
inline std::string tableContents(dao::Database& db, std::initializer_list<const char*> tables) {
  std::string out;
  for (const char* table : tables) {
    out += std::string(table) + ":\n";
    for (auto rs = db.OpenRecordset(std::string("SELECT * FROM ") + table, dao::dbOpenSnapshot); !rs->Eof();
         rs->MoveNext()) {
      for (long c = 0; c < rs->Fields().Count(); ++c) {
        com::Variant v = rs->Fields(c)->Value();
        out += (v.isNull() ? std::string("Null") : v.toString()) + "|";
      }
      out += "\n";
    }
  }
  return out;
}

// Each test has a machine root, an engine and databases of its own.
class SchemaTest : public ::testing::MachineRootTest {
 protected:
  std::string path(const std::string& file) const { return (machineRootPath() / file).string(); }

  // A copy of a delivered database, open.
  std::shared_ptr<dao::Database> delivered(const std::string& name) {
    std::filesystem::copy_file(std::filesystem::path(TARNEX_DATABASES) / name, path(name));
    return engine.OpenDatabase(path(name));
  }

  std::shared_ptr<dao::Database> fromDdl(const std::string& file, const std::string& ddl) {
    auto db = engine.CreateDatabase(path(file));
    dao::runDdl(*db, ddl);
    return db;
  }

  long count(dao::Database& db, const std::string& sql) { return db.OpenRecordset(sql)->Fields(0L)->Value().toLong(); }

  dao::DBEngine engine;
};

}  // namespace serialize::test
