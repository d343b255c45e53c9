// A stored query with many parameters, as hostile input may hold: opening it (its SQL
// translated, its Parameters collection made), giving every parameter its value by name and
// opening its recordset. Goal: linear in the parameters, 10,000 well under 100 ms.
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <chrono>
#include <filesystem>
#include <string>

#include "dao/DBEngine.h"

namespace {

using Clock = std::chrono::steady_clock;

std::string parameterName(long i) { return "p" + std::to_string(i); }

// PARAMETERS p0 Long, ...; SELECT ID FROM tblItem WHERE ID IN ([p0], ...)
std::string queryWith(long parameters) {
  std::string declarations, list;
  for (long i = 0; i < parameters; ++i) {
    declarations += (i ? ", " : "") + parameterName(i) + " Long";
    list += (i ? ", [" : "[") + parameterName(i) + "]";
  }
  return "PARAMETERS " + declarations + "; SELECT ID FROM tblItem WHERE ID IN (" + list + ")";
}

// A database of its own in a temporary folder, with the table tblItem (ID Long); gone with the object.
class ItemDatabase {
 public:
  ItemDatabase() : folder_(makeFolder()), db(engine_.CreateDatabase((folder_ / "items.mdb").string())) {
    auto table = db->CreateTableDef("tblItem");
    table->Fields().Append(table->CreateField("ID", dao::dbLong));
    db->TableDefs().Append(table);
  }
  ~ItemDatabase() {
    db->Close();
    db.reset();
    std::filesystem::remove_all(folder_);
  }

 private:
  static std::filesystem::path makeFolder() {
    std::string pattern = (std::filesystem::temp_directory_path() / "dao-params-XXXXXX").string();
    return mkdtemp(pattern.data());
  }

  std::filesystem::path folder_;
  dao::DBEngine engine_;

 public:
  std::shared_ptr<dao::Database> db;
};

void PrepareStoredQuery(benchmark::State& state) {
  const long parameters = state.range(0);
  ItemDatabase items;
  auto& db = items.db;
  db->Execute("INSERT INTO tblItem (ID) VALUES (7)");
  db->CreateQueryDef("qryMany", queryWith(parameters));
  double seconds = 0;
  long rows = 0;
  for (auto _ : state) {
    auto started = Clock::now();
    db->QueryDefs().Refresh();
    auto query = db->QueryDefs("qryMany");
    for (long i = 0; i < parameters; ++i) query->Parameters(parameterName(i))->Value(com::Variant(i));
    auto rs = query->OpenRecordset();
    seconds += std::chrono::duration<double>(Clock::now() - started).count();
    rows += rs->Eof() ? 0 : 1;
  }
  state.counters["prepare ms"] = 1000 * seconds / static_cast<double>(state.iterations());
  state.counters["rows"] = static_cast<double>(rows) / static_cast<double>(state.iterations());
  state.SetLabel("goal: linear; 10,000 parameters well under 100 ms");
}
BENCHMARK(PrepareStoredQuery)
    ->Arg(1000)
    ->Arg(5000)
    ->Arg(10000)
    ->Arg(20000)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

// SELECT [u0], [u1], ... FROM tblItem: every unknown name becomes a parameter and an output column, which
// the translation names. Goal: linear; 10,000 names within 100 ms.
void UnknownNamesBecomeParameters(benchmark::State& state) {
  const long names = state.range(0);
  ItemDatabase items;
  auto& db = items.db;
  std::string sql = "SELECT ";
  for (long i = 0; i < names; ++i) sql += (i ? ", [u" : "[u") + std::to_string(i) + "]";
  sql += " FROM tblItem";
  long parameters = 0;
  for (auto _ : state) {
    auto query = db->CreateQueryDef("", sql);
    parameters = query->Parameters().Count();
    benchmark::DoNotOptimize(query);
  }
  state.counters["parameters"] = static_cast<double>(parameters);
  state.SetLabel("goal: linear; 10,000 names <= 100 ms");
}
BENCHMARK(UnknownNamesBecomeParameters)
    ->Arg(2500)
    ->Arg(5000)
    ->Arg(10000)
    ->Arg(20000)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

}  // namespace
