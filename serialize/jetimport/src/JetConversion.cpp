/*
 * Converts in two processes that share a work file and a stream of text lines. The calling side
 * checks the names, starts the reader program, and turns its lines and the way it ended into
 * progress calls or exceptions. The reader side copies the template to the work file and fills it:
 * receiving tables are emptied or made first, then rows go in parents first, one transaction a
 * table, and the schema upgrade runs last. The target's name appears only by a hard link to the
 * finished work file, so an earlier failure leaves nothing under it.
 */
#include "jetimport/JetConversion.h"

#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <numeric>
#include <sstream>
#include <system_error>

#include "dao/DBEngine.h"
#include "dao/JetError.h"
#include "process/Worker.h"
#include "schema/SchemaMaintenance.h"
#include "trace/Trace.h"

namespace serialize {
namespace {

namespace stdfs = std::filesystem;

std::string bracketed(const std::string& name) { return "[" + name + "]"; }

// The type word for the PARAMETERS clause; text, and whatever type has no case of its own, is
// declared as Text.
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
  // Only text carries a size: a text column of size 50 keeps 50, one of size 0 gets 255, a column
  // of another type passes 0.
  long size = column.type == dao::dbText ? (column.size > 0 ? column.size : 255) : 0;
  return table.CreateField(column.name, column.type, size);
}

// The table of the database that takes the rows: the template's, with fields added where the old
// file has more, its own rows removed; or a new one of the old file's columns.
std::shared_ptr<dao::TableDef> receivingTable(dao::Database& db, const mdb::JetTable& table) {
  if (auto existing = db.TableDefs().find(table.name)) {
    // A field found in both keeps the template's definition; the values are fitted to it later,
    // since appendQuery takes its parameter types from the receiving table.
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
  // For columns ID (Long) and Name (Text) of table T this gives: PARAMETERS [p0] Long, [p1] Text;
  // INSERT INTO [T] ([ID], [Name]) VALUES ([p0], [p1]);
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
    // A relation of a table to itself is left out: the table would wait for itself as long as it
    // is in `left`.
    if (!sameName(relation->Table(), relation->ForeignTable()))
      parentOf.emplace_back(relation->ForeignTable(), relation->Table());
  }
  std::vector<std::size_t> order, left(tables.size());
  std::iota(left.begin(), left.end(), 0);
  // True while a parent of the table is still to be placed; a parent the source does not have
  // holds nothing back.
  const auto waits = [&](std::size_t t) {
    return std::ranges::any_of(parentOf, [&](const auto& link) {
      return sameName(link.first, tables[t].name) &&
             std::ranges::any_of(left, [&](std::size_t o) { return sameName(tables[o].name, link.second); });
    });
  };
  while (!left.empty()) {
    // With Orders, Customers, Items, where Orders needs Customers and Items needs Orders, the
    // first pass takes Customers, the next Orders, then Items.
    auto next = std::ranges::find_if_not(left, waits);
    // In a ring of relations every table left may wait; taking the first one keeps the loop
    // ending.
    if (next == left.end()) next = left.begin();
    order.push_back(*next);
    left.erase(next);
  }
  return order;
}

constexpr const char* databaseSuffixes[] = {"", "-journal", "-wal", "-shm"};

// Missing files are the usual case, so errors are dropped; nor can a failed removal replace the
// exception that convertJetDatabase is handling.
void removeDatabaseFiles(const stdfs::path& file) {
  std::error_code ignored;
  for (const char* suffix : databaseSuffixes) stdfs::remove(file.string() + suffix, ignored);
}

// Errors of the system rather than of the file's contents.
bool systemFault(const std::exception& error) {
  const long number = dao::jetErrorNumber(error);
  return number == dao::jetDiskFull || number == dao::jetDiskOrNetworkError || number == dao::jetReadOnly;
}

// The database layer's refusal of what a damaged definition or row holds, as the file's damage.
template <class Work>
auto asDamage(const std::string& table, Work&& work) {
  // Read errors, stops and system faults pass unchanged, so that a full disk is not reported as a
  // damaged file. Other standard exceptions become a JetReadError, their own text going to the
  // trace only.
  try {
    return work();
  } catch (const mdb::JetReadError&) { throw; } catch (const ConversionStopped&) {
    throw;
  } catch (const std::exception& e) {
    if (systemFault(e)) throw;
    trace::printf("conversion of table %s: %s", mdb::printableName(table).c_str(), e.what());
    throw mdb::JetReadError("Table \"" + mdb::printableName(table) + "\": what it holds does not fit its columns.");
  }
}

// The lines of the reader's process: a table reached, the file found damaged, another failure.
constexpr std::string_view tableLine = "table";
// Its text reaches the caller as a DamagedWindowsDatabase, that of a "failed" line as a plain
// runtime_error.
constexpr std::string_view damagedLine = "damaged";
constexpr std::string_view failedLine = "failed";

// A line break inside a table name or an error text would split one message into two for the
// parent.
std::string oneLine(std::string text) {
  std::ranges::replace_if(
      text, [](char c) { return c == '\n' || c == '\r'; }, ' ');
  return text;
}

void writeLine(std::string_view kind, const std::string& text) {
  const std::string line = std::string(kind) + "\t" + oneLine(text) + "\n";
  std::fwrite(line.data(), 1, line.size(), stdout);
  // Flushed line by line, so that the parent sees progress as it happens and, after a crash, still
  // knows the table reached.
  std::fflush(stdout);
}

// What the parent knows of the reader's progress.
struct Reached {
  std::string table;
  // The index stays -1 until the first table line arrives; where() then speaks of the catalog.
  int index = -1, count = 0;
  long rows = 0;
};

// "2 9 1000", a tab and "Order Details" give index 2, count 9, rows 1000 and the whole name,
// spaces included.
bool parseTableLine(const std::string& text, Reached& reached) {
  std::istringstream in(text);
  if (!(in >> reached.index >> reached.count >> reached.rows) || in.get() != '\t') return false;
  std::getline(in, reached.table);
  return true;
}

// A reason as it stands within a sentence.
std::string shortReason(std::string text) {
  while (!text.empty() && (text.back() == '.' || text.back() == ' ')) text.pop_back();
  // The reason ends up in parentheses inside DamagedWindowsDatabase's sentence, hence no capital
  // and no full stop.
  if (!text.empty()) text[0] = static_cast<char>(std::tolower(static_cast<unsigned char>(text[0])));
  return text;
}

std::string where(const Reached& reached) {
  return reached.index < 0 ? "its catalog" : "table \"" + reached.table + "\"";
}

// Found through the running executable, so neither the working directory nor the way the program
// was called matters.
stdfs::path readerProgram() { return stdfs::read_symlink("/proc/self/exe").parent_path() / "jetreader"; }

// False when the progress stopped it.
bool copyRows(mdb::TableReader& source, dao::Database& db, dao::TableDef& into, const mdb::JetTable& table,
              const std::function<bool(long rows)>& report) {
  // Without columns there is no INSERT to build; the table counts as copied.
  if (table.columns.empty()) return true;
  auto append = asDamage(table.name, [&] { return appendQuery(db, into, table); });
  long rows = 0;
  return source.readRows(table, [&](const mdb::JetRow& row) {
    asDamage(table.name, [&] {
      // Parameters are filled by position, which relies on a row's values standing in the order of
      // table.columns, as appendQuery numbered them.
      for (std::size_t c = 0; c < row.size(); ++c) append->Parameters(static_cast<long>(c))->Value(row[c]);
      append->Execute(dao::dbFailOnError);
    });
    // Row 999 goes on without a report; at row 1000 the remainder is 0 and the report decides
    // whether to continue.
    return ++rows % rowsBetweenReports != 0 || report(rows);
  });
}

}  // namespace

void copyTables(mdb::TableReader& source, dao::Database& db, const ConversionProgress& progress) {
  const auto& tables = source.tables();
  const int count = static_cast<int>(tables.size());
  // Every receiving table is emptied before rows arrive, so that no cascade removes copied rows.
  std::vector<std::shared_ptr<dao::TableDef>> receiving;
  for (const mdb::JetTable& table : tables)
    receiving.push_back(asDamage(table.name, [&] { return receivingTable(db, table); }));
  const std::vector<std::size_t> order = parentsFirst(db, tables);
  for (int i = 0; i < count; ++i) {
    // `order` holds positions in `tables`, and `receiving` was filled in that same sequence, so
    // `t` fits both; `i` only counts for the progress.
    const std::size_t t = order[static_cast<std::size_t>(i)];
    const auto report = [&](long rows) { return !progress || progress(tables[t].name, i, count, rows); };
    if (!report(0)) throw ConversionStopped();
    // A stop or an error rolls back this table alone; tables committed before it stay, and
    // convertJetDatabase discards the whole work file.
    db.BeginTrans();
    try {
      if (!copyRows(source, db, *receiving[t], tables[t], report)) throw ConversionStopped();
      db.CommitTrans();
    } catch (...) {
      db.Rollback();
      throw;
    }
  }
  // The upgrade comes after the last commit, so that it works on the old file's rows and not on
  // the template's.
  UpdateDb(db, Repair::WithoutDeleting);
}

DamagedWindowsDatabase::DamagedWindowsDatabase(const std::string& detail)
    : std::runtime_error("This database was made on Windows and could not be converted: the file is damaged (" +
                         detail + ").") {}

// It lies in the target's folder because a hard link cannot cross file systems. Process 4711
// making Demo.mdb works in "~Demo.mdb.4711.converting".
stdfs::path workFileOf(const stdfs::path& target) {
  // Named for this process, so that two conversions beside each other never share it.
  return target.parent_path() / ("~" + target.filename().string() + "." + std::to_string(::getpid()) + ".converting");
}

// "~Demo.mdb.4711.converting-wal" with kind "converting" loses "-wal", then ".converting"; the
// digits after the last dot give 4711.
long conversionFileOwner(const std::string& filename, const std::string& kind) {
  if (filename.size() < 2 || filename[0] != '~') return 0;
  std::string_view name(filename);
  for (const char* suffix : databaseSuffixes)
    if (*suffix && name.ends_with(suffix)) name.remove_suffix(std::strlen(suffix));
  if (!name.ends_with("." + kind)) return 0;
  name.remove_suffix(kind.size() + 1);
  const std::size_t dot = name.rfind('.');
  // At most nine digits pass, so the number below cannot overflow a long.
  if (dot == std::string_view::npos || dot + 1 == name.size() || name.size() - dot > 10) return 0;
  long pid = 0;
  for (char c : name.substr(dot + 1)) {
    if (!std::isdigit(static_cast<unsigned char>(c))) return 0;
    pid = pid * 10 + (c - '0');
  }
  return pid;
}

void removeStaleWorkFiles(const stdfs::path& folder) {
  std::error_code error;
  // Paths are gathered first and removed afterwards, so the folder does not change under the
  // iterator. A folder that cannot be listed ends the loop quietly.
  std::vector<stdfs::path> stale;
  for (stdfs::directory_iterator it(folder.empty() ? "." : folder, error), end; !error && it != end;
       it.increment(error)) {
    const std::string name = it->path().filename().string();
    for (const char* kind : {"converting", "windows"})
      if (const long pid = conversionFileOwner(name, kind); pid > 0 && !process::processRuns(pid))
        stale.push_back(it->path());
  }
  for (const auto& file : stale) {
    trace::printf("removing %s, left by a conversion that ended", file.c_str());
    stdfs::remove(file, error);
  }
}

void convertJetDatabaseHere(const stdfs::path& source, const stdfs::path& work, const stdfs::path& templateFile,
                            const ConversionProgress& progress) {
  mdb::JetFile jet(source);
  // copy_file refuses an existing destination, so the caller must have cleared the work name.
  stdfs::copy_file(templateFile, work);
  auto db = dao::DBEngine::instance().OpenDatabase(work.string(), true);
  copyTables(jet, *db, progress);
  // Closed before the process reports success: the parent links the main file only and deletes the
  // ones beside it.
  db->Close();
}

// Ends with 0 when the work file is complete, 1 after a "damaged" or "failed" line, 2 on wrong
// arguments. The progress given here just writes lines and returns true; a stop comes from the
// parent, which ends the process.
int jetReaderMain(int argc, char** argv) {
  if (argc != 4) {
    std::fprintf(stderr, "usage: %s SOURCE WORK TEMPLATE\n", argv[0]);
    return 2;
  }
  try {
    convertJetDatabaseHere(argv[1], argv[2], argv[3], [](const std::string& table, int index, int count, long rows) {
      writeLine(tableLine, std::to_string(index) + " " + std::to_string(count) + " " + std::to_string(rows) + "\t" +
                               mdb::printableName(table));
      return true;
    });
  } catch (const mdb::JetReadError& e) {
    writeLine(damagedLine, shortReason(e.what()));
    return 1;
  } catch (const std::exception& e) {
    writeLine(failedLine, e.what());
    return 1;
  }
  return 0;
}

void convertJetDatabase(const stdfs::path& source, const stdfs::path& target, const stdfs::path& templateFile,
                        const ConversionProgress& progress) {
  std::error_code error;
  // A target whose existence cannot be determined is refused too.
  if (stdfs::exists(target, error) || error)
    throw std::runtime_error("The database " + target.string() + " exists already.");
  if (!mdb::hasJetSignature(source)) throw mdb::JetReadError("The file is not a Jet or ACE database.");
  if (!stdfs::exists(templateFile, error))
    throw std::runtime_error("The template " + templateFile.string() + " is missing.");
  removeStaleWorkFiles(target.parent_path());
  const stdfs::path work = workFileOf(target);
  // An ended process may have had this process's number; removeStaleWorkFiles spares its file
  // because that number is running now.
  removeDatabaseFiles(work);
  try {
    Reached reached;
    std::string damage, failure;
    bool stopped = false;
    const auto told = [&] { return !progress || progress(reached.table, reached.index, reached.count, reached.rows); };
    const auto outcome = process::runWorker(
        readerProgram(), {source.string(), work.string(), templateFile.string()},
        {readerMemoryBytes, readerQuietMilliseconds},
        [&](const std::string& line) {
          // Split at the first tab only, as a table line has a second one before the name. Without
          // a tab the whole line is the kind and the text is empty.
          const std::size_t tab = line.find('\t');
          const std::string_view kind = std::string_view(line).substr(0, tab);
          const std::string text = tab == std::string::npos ? std::string() : line.substr(tab + 1);
          // When the progress returns false, `stopped` becomes true and the callback returns
          // false, which ends the reader.
          if (kind == tableLine && parseTableLine(text, reached)) return !(stopped = !told());
          if (kind == damagedLine) damage = text;
          if (kind == failedLine) failure = text;
          return true;
        },
        [&] { return !(stopped = !told()); });
    // Checked before the outcome, since a reader ended on request would otherwise be reported as a
    // damaged file.
    if (stopped) throw ConversionStopped();
    switch (outcome.end) {
      case process::WorkerEnd::exited:
        if (outcome.code == 0) break;
        if (!damage.empty()) throw DamagedWindowsDatabase(damage);
        if (!failure.empty()) throw std::runtime_error(failure);
        // A crash that a sanitizer reports ends the process with a status.
        throw DamagedWindowsDatabase(where(reached) + " cannot be read");
      // Both bounds name the last table told, and print as 2048 MB and 60 s.
      case process::WorkerEnd::memoryBound:
        throw DamagedWindowsDatabase("reading " + where(reached) + " took more than " +
                                     std::to_string(readerMemoryBytes >> 20) + " MB of memory");
      case process::WorkerEnd::timeBound:
        throw DamagedWindowsDatabase("reading " + where(reached) + " made no progress for " +
                                     std::to_string(readerQuietMilliseconds / 1000) + " s");
      default: throw DamagedWindowsDatabase(where(reached) + " cannot be read");
    }
    // A link refuses a target that appeared meanwhile.
    if (::link(work.c_str(), target.c_str()) != 0)
      throw std::system_error(errno, std::generic_category(), "Cannot make " + target.string());
  } catch (...) {
    removeDatabaseFiles(work);
    throw;
  }
  // After the link the work file is a second name of the target's data, so removing it leaves the
  // target whole.
  removeDatabaseFiles(work);
}

}  // namespace serialize
