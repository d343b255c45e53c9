// Jet's LIKE over 100,000 memo rows against SQLite's own LIKE over the same rows in the same
// run; "ratio" is Jet's time over SQLite's. Goal: linear, within 3x of SQLite.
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

constexpr long rowCount = 100'000;
// With 100,000 rows this makes 20 million characters for each full scan.
constexpr std::size_t memoLength = 200;

using Clock = std::chrono::steady_clock;

class MemoRows {
 public:
  // The layer creates the file and the table, then the raw handle fills it. The rows must be
  // committed before the layer's own connection can count them.
  MemoRows() {
    std::string pattern = (std::filesystem::temp_directory_path() / "dao-like-XXXXXX").string();
    folder_ = mkdtemp(pattern.data());
    std::string path = (folder_ / "like.mdb").string();
    db = engine.CreateDatabase(path);
    auto t = db->CreateTableDef("tblMemo");
    t->Fields().Append(t->CreateField("Note", dao::dbMemo));
    db->TableDefs().Append(t);
    check(sqlite3_open_v2(path.c_str(), &raw, SQLITE_OPEN_READWRITE, nullptr));
    dao::registerJetFunctions(raw);
    check(sqlite3_exec(raw, "BEGIN", nullptr, nullptr, nullptr));
    sqlite3_stmt* insert = nullptr;
    check(sqlite3_prepare_v2(raw, "INSERT INTO tblMemo (Note) VALUES (?1)", -1, &insert, nullptr));
    // A fixed seed gives the same text in every run, so timings and match counts can be compared
    // between runs.
    unsigned seed = 12345;
    std::string text(memoLength, ' ');
    for (long row = 0; row < rowCount; ++row) {
      for (char& c : text) {
        // Unsigned overflow wraps by definition, which this generator relies on. The letter comes
        // from the upper bits because the low bits of such a sequence repeat quickly. With 32-bit
        // arithmetic the first seed becomes 3554416254, its upper half is 54236, a multiple of 26,
        // and the first letter is 'a'.
        seed = seed * 1103515245 + 12345;
        c = static_cast<char>('a' + (seed >> 16) % 26);
      }
      // The buffer is bound without a copy, which works because it is overwritten only after the
      // step and the reset.
      sqlite3_bind_text(insert, 1, text.data(), static_cast<int>(text.size()), SQLITE_STATIC);
      check(sqlite3_step(insert));
      sqlite3_reset(insert);
    }
    sqlite3_finalize(insert);
    check(sqlite3_exec(raw, "COMMIT", nullptr, nullptr, nullptr));
  }
  ~MemoRows() {
    sqlite3_close(raw);
    db->Close();
    std::filesystem::remove_all(folder_);
  }

  void check(int rc) const {
    if (rc != SQLITE_OK && rc != SQLITE_ROW && rc != SQLITE_DONE) throw std::runtime_error(sqlite3_errmsg(raw));
  }

  // Prepares the statement on every call, so the time measured includes compiling the SQL, just as
  // the layer is handed its query as text each time.
  long sqliteCount(const char* pattern) {
    sqlite3_stmt* select = nullptr;
    check(sqlite3_prepare_v2(raw, "SELECT count(*) FROM tblMemo WHERE Note LIKE ?1", -1, &select, nullptr));
    sqlite3_bind_text(select, 1, pattern, -1, SQLITE_STATIC);
    check(sqlite3_step(select));
    long n = sqlite3_column_int(select, 0);
    sqlite3_finalize(select);
    return n;
  }

  dao::DBEngine engine;
  std::shared_ptr<dao::Database> db;
  sqlite3* raw = nullptr;

 private:
  std::filesystem::path folder_;
};

double since(Clock::time_point from) { return std::chrono::duration<double>(Clock::now() - from).count(); }

// Jet's pattern through the layer against the same pattern in SQLite's own LIKE.
void LikeOverMemoRows(benchmark::State& state, const char* jetPattern, const char* sqlitePattern) {
  MemoRows rows;
  // The pattern is pasted between single quotes, so it must not contain one itself.
  const std::string sql = std::string("SELECT Count(*) FROM tblMemo WHERE Note Like '") + jetPattern + "'";
  double jet = 0, sqlite = 0;
  long matched = 0;
  for (auto _ : state) {
    auto t0 = Clock::now();
    matched += rows.db->OpenRecordset(sql)->Fields(0L)->Value().toLong();
    jet += since(t0);
    auto t1 = Clock::now();
    matched += rows.sqliteCount(sqlitePattern);
    sqlite += since(t1);
  }
  // Adds the counts of both sides: if each finds 500 rows, this shows 1000 per iteration.
  state.counters["matched"] = static_cast<double>(matched) / static_cast<double>(state.iterations());
  state.counters["jet ms"] = 1000 * jet / static_cast<double>(state.iterations());
  state.counters["sqlite ms"] = 1000 * sqlite / static_cast<double>(state.iterations());
  state.counters["ratio"] = jet / sqlite;
  state.SetLabel("goal: ratio <= 3 (linear in the text, as SQLite's LIKE)");
}
BENCHMARK_CAPTURE(LikeOverMemoRows, OneStar, "*qx*", "%qx%")->Unit(benchmark::kMillisecond);
// Each star adds places where a match may resume, and a row that does not end in b can never
// match, so a matcher that backtracks over every star would show it here.
BENCHMARK_CAPTURE(LikeOverMemoRows, ManyStars, "*a*a*a*a*b", "%a%a%a%a%b")->Unit(benchmark::kMillisecond);
// SQLite's LIKE has no character lists, so its pattern is only a near counterpart: x stands where
// Jet takes x, y or z, and [!a] is left out. The two sides may therefore count different rows.
BENCHMARK_CAPTURE(LikeOverMemoRows, ListsAndDigits, "*[x-z]?[!a]*q", "%x_%q")->Unit(benchmark::kMillisecond);

}  // namespace
