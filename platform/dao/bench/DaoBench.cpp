// Rows per second through the DAO layer against the same work done with SQLite's C
// interface in the same run; "overhead" is the layer's time over SQLite's time, and the
// label gives the goal for it.
#include <benchmark/benchmark.h>
#include <sqlite3.h>
#include <stdlib.h>

#include <chrono>
#include <filesystem>
#include <stdexcept>
#include <string>

#include "JetFunctions.h"
#include "dao/DBEngine.h"

namespace {

// At 10 KB a row the blob outweighs the name, so the figures mostly show what moving long binary
// data costs.
constexpr std::size_t blobSize = 10 * 1024;

using Clock = std::chrono::steady_clock;

double seconds(Clock::time_point from, Clock::time_point to) {
  return std::chrono::duration<double>(to - from).count();
}

// A database in a folder of its own with the same table twice: one for the layer, one for SQLite.
class Fixture {
 public:
  // The layer must create the file and both tables first, because the raw handle is opened without
  // SQLITE_OPEN_CREATE and fails if the file does not exist.
  Fixture() {
    std::string pattern = (std::filesystem::temp_directory_path() / "dao-bench-XXXXXX").string();
    // mkdtemp writes the generated letters over the X's in the string's own buffer, so pattern has
    // to be a writable string.
    folder_ = mkdtemp(pattern.data());
    path = (folder_ / "bench.mdb").string();
    db = engine.CreateDatabase(path);
    for (const char* name : {"tblDao", "tblRaw"}) {
      auto t = db->CreateTableDef(name);
      auto id = t->CreateField("ID", dao::dbLong);
      // The inserts below give no ID, so the database has to number the rows itself.
      id->Attributes(dao::dbAutoIncrField);
      t->Fields().Append(id);
      t->Fields().Append(t->CreateField("Name", dao::dbText, 50));
      t->Fields().Append(t->CreateField("Data", dao::dbLongBinary));
      auto pk = t->CreateIndex("PrimaryKey");
      pk->Primary(true);
      pk->Fields().Append(pk->CreateField("ID"));
      t->Indexes().Append(pk);
      db->TableDefs().Append(t);
    }
    // The same settings and collation as the layer's own connection.
    check(sqlite3_open_v2(path.c_str(), &raw, SQLITE_OPEN_READWRITE, nullptr));
    // SQLite keeps functions and collations per connection, so this handle needs its own
    // registration before it prepares statements on the tables.
    dao::registerJetFunctions(raw);
    check(sqlite3_exec(raw, "PRAGMA journal_mode=WAL; PRAGMA synchronous=NORMAL", nullptr, nullptr, nullptr));
    // Two connections write to the same file and SQLite admits one writer at a time; this one
    // waits up to 15 seconds for a lock before it reports busy.
    sqlite3_busy_timeout(raw, 15000);
  }
  // Both connections are closed before the folder goes. sqlite3_close refuses while a statement is
  // still open, so each benchmark must finalize its statements before its Fixture is destroyed.
  ~Fixture() {
    sqlite3_close(raw);
    db->Close();
    std::filesystem::remove_all(folder_);
  }

  // Takes the results of open, exec, prepare and step alike, hence three good codes. The message
  // is read from raw, so pass only codes of calls made on that handle.
  void check(int rc) const {
    if (rc != SQLITE_OK && rc != SQLITE_ROW && rc != SQLITE_DONE) throw std::runtime_error(sqlite3_errmsg(raw));
  }

  dao::DBEngine engine;
  std::string path;
  std::shared_ptr<dao::Database> db;
  sqlite3* raw = nullptr;

 private:
  std::filesystem::path folder_;
};

// Each byte is i * 31 + 7 cut to eight bits: 7, 38, 69 and so on, with 255 at index 8 and 30 at
// index 9. The pattern repeats every 256 bytes and contains zero bytes, so the data must always
// travel with its length.
std::string payload() {
  std::string bytes(blobSize, '\0');
  for (std::size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<char>(i * 31 + 7);
  return bytes;
}

// Both sides handle the same number of rows, so one count serves for both. With 1000 rows, 0.13 s
// in the layer and 0.10 s in SQLite, the overhead is 1.3.
void report(benchmark::State& state, long rows, double layer, double direct, const char* goal) {
  state.counters["dao rows/s"] = rows / layer;
  state.counters["sqlite rows/s"] = rows / direct;
  state.counters["overhead"] = layer / direct;
  state.SetLabel(goal);
}

// Each pass writes one row through the layer and then the same row through a prepared statement,
// each into its own table, so that both tables grow at the same pace.
void AddNewWithLongBinary(benchmark::State& state) {
  Fixture f;
  const std::string bytes = payload();
  // Converted once, ahead of the loop, so that turning the bytes into a Variant is not charged to
  // the layer.
  const com::Variant data(com::Bstr::fromBytes(bytes));
  auto rs = f.db->OpenRecordset("tblDao", dao::dbOpenTable, dao::dbAppendOnly);
  sqlite3_stmt* insert = nullptr;
  f.check(sqlite3_prepare_v2(f.raw, "INSERT INTO tblRaw (Name, Data) VALUES (?1, ?2)", -1, &insert, nullptr));
  double layer = 0, direct = 0;
  long rows = 0;
  for (auto _ : state) {
    // Built before t0, so its cost falls on neither side.
    std::string name = "row " + std::to_string(rows);
    auto t0 = Clock::now();
    rs->AddNew();
    rs->Fields("Name")->Value(name);
    rs->Fields("Data")->Value(data);
    rs->Update();
    auto t1 = Clock::now();
    // SQLITE_TRANSIENT makes SQLite take its own copy of the name and the blob, and that copying
    // counts in the direct time.
    sqlite3_bind_text(insert, 1, name.data(), static_cast<int>(name.size()), SQLITE_TRANSIENT);
    sqlite3_bind_blob(insert, 2, bytes.data(), static_cast<int>(bytes.size()), SQLITE_TRANSIENT);
    // No BEGIN surrounds this insert, so each raw row is a transaction of its own.
    f.check(sqlite3_step(insert));
    // SQLite refuses new bindings on a statement that has been stepped but not reset, so the next
    // pass depends on this.
    sqlite3_reset(insert);
    auto t2 = Clock::now();
    layer += seconds(t0, t1);
    direct += seconds(t1, t2);
    ++rows;
  }
  sqlite3_finalize(insert);
  report(state, rows, layer, direct, "goal: overhead <= 1.3");
}
BENCHMARK(AddNewWithLongBinary)->Unit(benchmark::kMicrosecond);

// Fills both tables with the same rows through the raw handle, untimed, and then reads every row
// of each table once per pass.
void ReadLongBinaryBack(benchmark::State& state) {
  Fixture f;
  const long count = static_cast<long>(state.range(0));
  const std::string bytes = payload();
  sqlite3_stmt* insert = nullptr;
  // One transaction for all the rows spares a commit per row while filling.
  sqlite3_exec(f.raw, "BEGIN", nullptr, nullptr, nullptr);
  for (const char* sql :
       {"INSERT INTO tblDao (Name, Data) VALUES (?1, ?2)", "INSERT INTO tblRaw (Name, Data) VALUES (?1, ?2)"}) {
    f.check(sqlite3_prepare_v2(f.raw, sql, -1, &insert, nullptr));
    for (long i = 0; i < count; ++i) {
      // SQLITE_STATIC avoids a copy; it is allowed here because the literal and bytes both outlive
      // the statement.
      sqlite3_bind_text(insert, 1, "row", 3, SQLITE_STATIC);
      sqlite3_bind_blob(insert, 2, bytes.data(), static_cast<int>(bytes.size()), SQLITE_STATIC);
      f.check(sqlite3_step(insert));
      sqlite3_reset(insert);
    }
    sqlite3_finalize(insert);
  }
  // The layer reads through another connection, which sees the rows only once they are committed.
  sqlite3_exec(f.raw, "COMMIT", nullptr, nullptr, nullptr);
  sqlite3_stmt* select = nullptr;
  f.check(sqlite3_prepare_v2(f.raw, "SELECT ID, Name, Data FROM tblRaw", -1, &select, nullptr));
  double layer = 0, direct = 0;
  long rows = 0;
  std::size_t seen = 0;
  for (auto _ : state) {
    auto t0 = Clock::now();
    // Opening the recordset is part of the layer's time, while the raw SELECT was prepared once
    // before the loop.
    auto rs = f.db->OpenRecordset("SELECT ID, Name, Data FROM tblDao");
    // The binary value is carried in a BSTR, so its length is asked for in bytes, not in
    // characters.
    for (; !rs->Eof(); rs->MoveNext()) seen += SysStringByteLen(rs->Fields("Data")->Value().bstrVal);
    auto t1 = Clock::now();
    while (sqlite3_step(select) == SQLITE_ROW) {
      // The blob is copied into a string so that the raw side, too, ends up with data of its own;
      // SQLite's pointer is valid only until the next step.
      std::string value(static_cast<const char*>(sqlite3_column_blob(select, 2)),
                        static_cast<std::size_t>(sqlite3_column_bytes(select, 2)));
      seen += value.size();
    }
    sqlite3_reset(select);
    auto t2 = Clock::now();
    layer += seconds(t0, t1);
    direct += seconds(t1, t2);
    rows += count;
  }
  sqlite3_finalize(select);
  // Using the total keeps the compiler from dropping the reads as work without a result.
  benchmark::DoNotOptimize(seen);
  report(state, rows, layer, direct, "goal: overhead <= 1.3");
}
BENCHMARK(ReadLongBinaryBack)->Arg(1000)->Unit(benchmark::kMillisecond);

// Opening a table of a thousand, thirty thousand or a million rows and reading its first
// hundred, against SQLite preparing the same query and stepping a hundred times: the same
// time at every size, at most twice SQLite's.
void OpenLargeTableAndReadTheFirstRows(benchmark::State& state) {
  Fixture f;
  const long count = static_cast<long>(state.range(0));
  constexpr int firstRows = 100;
  sqlite3_stmt* insert = nullptr;
  sqlite3_exec(f.raw, "BEGIN", nullptr, nullptr, nullptr);
  f.check(sqlite3_prepare_v2(f.raw, "INSERT INTO tblDao (Name) VALUES (?1)", -1, &insert, nullptr));
  for (long i = 0; i < count; ++i) {
    std::string name = "row " + std::to_string(i);
    sqlite3_bind_text(insert, 1, name.data(), static_cast<int>(name.size()), SQLITE_TRANSIENT);
    f.check(sqlite3_step(insert));
    sqlite3_reset(insert);
  }
  sqlite3_finalize(insert);
  sqlite3_exec(f.raw, "COMMIT", nullptr, nullptr, nullptr);
  double layer = 0, direct = 0;
  long rows = 0;
  std::size_t seen = 0;
  for (auto _ : state) {
    auto t0 = Clock::now();
    {
      // The inner block destroys the recordset before t1 is taken, so closing it counts in the
      // layer's time.
      auto rs = f.db->OpenRecordset("tblDao", dao::dbOpenTable);
      // There is no Eof test, so the table must hold at least firstRows rows; the smallest size
      // registered below is 1000.
      for (int i = 0; i < firstRows; ++i, rs->MoveNext()) seen += SysStringLen(rs->Fields("Name")->Value().bstrVal);
    }
    auto t1 = Clock::now();
    // Prepared anew in each pass and inside the timed part, to match the recordset that the layer
    // opens anew.
    sqlite3_stmt* select = nullptr;
    f.check(sqlite3_prepare_v2(f.raw, "SELECT ID, Name, Data FROM tblDao", -1, &select, nullptr));
    for (int i = 0; i < firstRows && sqlite3_step(select) == SQLITE_ROW; ++i)
      seen += std::string(reinterpret_cast<const char*>(sqlite3_column_text(select, 1))).size();
    sqlite3_finalize(select);
    auto t2 = Clock::now();
    layer += seconds(t0, t1);
    direct += seconds(t1, t2);
    rows += firstRows;
  }
  benchmark::DoNotOptimize(seen);
  report(state, rows, layer, direct, "goal: overhead <= 2, the same at every size");
}
BENCHMARK(OpenLargeTableAndReadTheFirstRows)->Arg(1000)->Arg(30000)->Arg(1000000)->Unit(benchmark::kMicrosecond);

}  // namespace
