#pragma once
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <functional>
#include <stdexcept>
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

inline long countOf(const std::shared_ptr<Database>& db, const char* sql) {
  return db->OpenRecordset(sql)->Fields(0L)->Value().toLong();
}

// Runs `work` in a child process; its exit code is the Jet error number it met (0 for none).
inline pid_t inChild(const std::function<void()>& work) {
  pid_t pid = fork();
  if (pid == 0) {
    long error = jetError(work);
    _exit(static_cast<int>(error % 256));
  }
  return pid;
}

inline int exitCode(pid_t pid) {
  int status = 0;
  waitpid(pid, &status, 0);
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// One signal between a parent and a child process. The parent opens no database before
// it forks, so that the child's connections and locks are its own.
class Pipe {
 public:
  Pipe() {
    if (pipe(fds_) != 0) throw std::runtime_error("pipe");
  }
  ~Pipe() {
    close(fds_[0]);
    close(fds_[1]);
  }
  void signal() {
    char c = 1;
    if (write(fds_[1], &c, 1) != 1) throw std::runtime_error("pipe write");
  }
  void await() {
    char c = 0;
    if (read(fds_[0], &c, 1) != 1) throw std::runtime_error("pipe read");
  }

 private:
  int fds_[2];
};

inline std::string repeat(std::string_view part, std::size_t n) {
  std::string out;
  out.reserve(part.size() * n);
  for (std::size_t i = 0; i < n; ++i) out += part;
  return out;
}

inline std::shared_ptr<Field> field(const std::shared_ptr<TableDef>& t, const char* name, DataTypeEnum type,
                                    long size = 0) {
  auto f = t->CreateField(name, type, size);
  t->Fields().Append(f);
  return f;
}

inline std::shared_ptr<Field> counterField(const std::shared_ptr<TableDef>& t, const char* name) {
  auto f = t->CreateField(name, dbLong);
  f->Attributes(dbAutoIncrField);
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
    counterField(t, "ID");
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
