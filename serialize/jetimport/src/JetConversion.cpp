#include "jetimport/JetConversion.h"

#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <numeric>
#include <system_error>

#include "dao/DBEngine.h"
#include "schema/SchemaMaintenance.h"

namespace serialize {
namespace {

namespace stdfs = std::filesystem;

std::string bracketed(const std::string& name) { return "[" + name + "]"; }

const char* parameterType(dao::DataTypeEnum type) {
  switch (type) {
    case dao::dbBoolean: return "Bit";
    case dao::dbByte: return "Byte";
    case dao::dbInteger: return "Short";
    case dao::dbLong: return "Long";
    case dao::dbCurrency: return "Currency";
    case dao::dbSingle: return "Single";
    case dao::dbDouble: return "Double";
    case dao::dbDate: return "DateTime";
    case dao::dbBinary: return "Binary";
    case dao::dbLongBinary: return "LongBinary";
    case dao::dbMemo: return "Memo";
    case dao::dbGUID: return "Guid";
    default: return "Text";
  }
}

std::shared_ptr<dao::Field> newField(dao::TableDef& table, const mdb::JetColumn& column) {
  long size = column.type == dao::dbText ? (column.size > 0 ? column.size : 255) : 0;
  return table.CreateField(column.name, column.type, size);
}

// The table of the database that takes the rows: the template's, with fields added where the old
// file has more, its own rows removed; or a new one of the old file's columns.
std::shared_ptr<dao::TableDef> receivingTable(dao::Database& db, const mdb::JetTable& table) {
  if (auto existing = db.TableDefs().find(table.name)) {
    for (const mdb::JetColumn& column : table.columns)
      if (!existing->Fields().find(column.name)) existing->Fields().Append(newField(*existing, column));
    db.Execute("DELETE FROM " + bracketed(table.name));
    return existing;
  }
  auto made = db.CreateTableDef(table.name);
  for (const mdb::JetColumn& column : table.columns) made->Fields().Append(newField(*made, column));
  db.TableDefs().Append(made);
  return made;
}

// An append query of every column, its values as typed parameters (counters included).
std::shared_ptr<dao::QueryDef> appendQuery(dao::Database& db, dao::TableDef& into, const mdb::JetTable& table) {
  std::string parameters, columns, values;
  for (std::size_t c = 0; c < table.columns.size(); ++c) {
    const std::string p = "[p" + std::to_string(c) + "]";
    const char* sep = c ? ", " : "";
    parameters += sep + p + " " + parameterType(into.Fields(table.columns[c].name)->Type());
    columns += sep + bracketed(table.columns[c].name);
    values += sep + p;
  }
  return db.CreateQueryDef({}, "PARAMETERS " + parameters + "; INSERT INTO " + bracketed(table.name) + " (" + columns +
                                   ") VALUES (" + values + ");");
}

bool sameName(std::string_view a, std::string_view b) {
  return std::ranges::equal(a, b, [](unsigned char x, unsigned char y) { return std::tolower(x) == std::tolower(y); });
}

// The tables in an order in which each comes after the tables its relations require rows of
// (the source's order otherwise, and where relations go round).
std::vector<std::size_t> parentsFirst(dao::Database& db, const std::vector<mdb::JetTable>& tables) {
  std::vector<std::pair<std::string, std::string>> parentOf;  // child, parent
  for (long r = 0; r < db.Relations().Count(); ++r) {
    auto relation = db.Relations().Item(r);
    if (!sameName(relation->Table(), relation->ForeignTable()))
      parentOf.emplace_back(relation->ForeignTable(), relation->Table());
  }
  std::vector<std::size_t> order, left(tables.size());
  std::iota(left.begin(), left.end(), 0);
  const auto waits = [&](std::size_t t) {
    return std::ranges::any_of(parentOf, [&](const auto& link) {
      return sameName(link.first, tables[t].name) &&
             std::ranges::any_of(left, [&](std::size_t o) { return sameName(tables[o].name, link.second); });
    });
  };
  while (!left.empty()) {
    auto next = std::ranges::find_if_not(left, waits);
    if (next == left.end()) next = left.begin();
    order.push_back(*next);
    left.erase(next);
  }
  return order;
}

// False when the progress stopped it.
bool copyRows(mdb::TableReader& source, dao::Database& db, dao::TableDef& into, const mdb::JetTable& table,
              const std::function<bool(long rows)>& report) {
  if (table.columns.empty()) return true;
  auto append = appendQuery(db, into, table);
  long rows = 0;
  return source.readRows(table, [&](const mdb::JetRow& row) {
    for (std::size_t c = 0; c < row.size(); ++c) append->Parameters(static_cast<long>(c))->Value(row[c]);
    append->Execute(dao::dbFailOnError);
    return ++rows % rowsBetweenReports != 0 || report(rows);
  });
}

void removeDatabaseFiles(const stdfs::path& file) {
  std::error_code ignored;
  for (const char* suffix : {"", "-journal", "-wal", "-shm"}) stdfs::remove(file.string() + suffix, ignored);
}

}  // namespace

void copyTables(mdb::TableReader& source, dao::Database& db, const ConversionProgress& progress) {
  const auto& tables = source.tables();
  const int count = static_cast<int>(tables.size());
  // Every receiving table is emptied before rows arrive, so that no cascade removes copied rows.
  std::vector<std::shared_ptr<dao::TableDef>> receiving;
  for (const mdb::JetTable& table : tables) receiving.push_back(receivingTable(db, table));
  const std::vector<std::size_t> order = parentsFirst(db, tables);
  for (int i = 0; i < count; ++i) {
    const std::size_t t = order[static_cast<std::size_t>(i)];
    const auto report = [&](long rows) { return !progress || progress(tables[t].name, i, count, rows); };
    if (!report(0)) throw ConversionStopped();
    db.BeginTrans();
    try {
      if (!copyRows(source, db, *receiving[t], tables[t], report)) throw ConversionStopped();
      db.CommitTrans();
    } catch (...) {
      db.Rollback();
      throw;
    }
  }
  UpdateDb(db, Repair::WithoutDeleting);
}

void convertJetDatabase(const stdfs::path& source, const stdfs::path& target, const stdfs::path& templateFile,
                        const ConversionProgress& progress) {
  std::error_code error;
  if (stdfs::exists(target, error) || error)
    throw std::runtime_error("The database " + target.string() + " exists already.");
  mdb::JetFile jet(source);
  // Named for this process, so that two conversions beside each other never share it.
  const stdfs::path work =
      target.parent_path() / ("~" + target.filename().string() + "." + std::to_string(::getpid()) + ".converting");
  removeDatabaseFiles(work);
  try {
    stdfs::copy_file(templateFile, work);
    {
      auto db = dao::DBEngine::instance().OpenDatabase(work.string(), true);
      copyTables(jet, *db, progress);
      db->Close();
    }
    // A link refuses a target that appeared meanwhile.
    if (::link(work.c_str(), target.c_str()) != 0)
      throw std::system_error(errno, std::generic_category(), "Cannot make " + target.string());
  } catch (...) {
    removeDatabaseFiles(work);
    throw;
  }
  removeDatabaseFiles(work);
}

}  // namespace serialize
