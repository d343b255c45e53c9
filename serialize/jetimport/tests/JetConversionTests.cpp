/*
 * Converts copies of real Jet and ACE files, through convertJetDatabase or the mdbconvert command,
 * and compares the result with independent readings of the original. For whole tables, both the
 * rows read back through DAO and the rows printed by mdb-export are turned into sorted lists of
 * texts, so one equality covers every cell. Fixed values cover the dates mdb-export cannot print
 * and one photo. The remaining tests refuse, stop or signal a conversion and then check the
 * folder's names and the checksums of files that must not change. Each test works on its own
 * fixture copies in the machine root, with converted.mdb as the usual target.
 */
#include <algorithm>
#include <cinttypes>
#include <cmath>
#include <csignal>

#include <sys/wait.h>
#include <unistd.h>

#include "JetImportTestSupport.h"
#include "dao/DBEngine.h"
#include "jetimport/JetConversion.h"
#include "mdb/JetFile.h"

namespace serialize::test {
namespace {

// A date number as "%Y-%m-%d %H:%M:%S": whole days from 1899-12-30, the fraction (of either sign)
// the time of day.
std::string dateText(double date) {
  // The time is taken from the size of the fraction, not from a floor, because it counts forward
  // from midnight even for negative dates: -1.25 is day -1 at 21600 seconds, so 1899-12-29
  // 06:00:00.
  double days = std::trunc(date);
  long seconds = std::lround(std::fabs(date - days) * 86400.0);
  // A fraction just below a whole day rounds up to 86400 seconds, which would print as 24:00:00.
  // The carry moves away from zero, as the day number does: 1.999999 becomes day 2 and -1.999999
  // becomes day -2.
  if (seconds == 86400) {
    seconds = 0;
    days += date < 0 ? -1 : 1;
  }
  // Days from 1970-01-01 to a civil date (proleptic Gregorian).
  long z = static_cast<long>(days) - 25569 + 719468;
  // An era is 400 years, or 146097 days, counted from 0000-03-01. Division truncates towards zero,
  // so a negative z is shifted first to make it round down and keep doe within 0 to 146096.
  const long era = (z >= 0 ? z : z - 146096) / 146097;
  const long doe = z - era * 146097;
  // Takes out the leap days before dividing by 365. For date number 2, z is 693901, era 4 and doe
  // 109513, which gives yoe 299 and, below, doy 306, mp 10 and d 1: 1900-01-01.
  const long yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  const long doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  // Months are counted from March, which puts the leap day at the end of the year and lets one
  // formula cover the uneven month lengths.
  const long mp = (5 * doy + 2) / 153;
  const long d = doy - (153 * mp + 2) / 5 + 1;
  const long m = mp < 10 ? mp + 3 : mp - 9;
  // January and February belong to the March-based year that began before them, so they need one
  // year more: 299 + 1600 + 1 is 1900.
  const long y = yoe + era * 400 + (m <= 2);
  char text[160];
  std::snprintf(text, sizeof text, "%04ld-%02ld-%02ld %02ld:%02ld:%02ld", y, m, d, seconds / 3600, seconds / 60 % 60,
                seconds % 60);
  return text;
}

std::string hex(std::string_view bytes) {
  static const char digits[] = "0123456789ABCDEF";
  std::string out;
  // The bytes are taken as unsigned because a negative char would shift to a negative index into
  // digits.
  for (unsigned char c : bytes) {
    out += digits[c >> 4];
    out += digits[c & 15];
  }
  return out;
}

// What libmdb prints when its own date conversion fails (outside 1900..9999 or so).
constexpr std::string_view mdbUnprintableDate = "1900-01-00 00:00:00";

// A value of the converted database in the form mdb-export prints it; numbers to the digits
// both keep.
std::string convertedText(dao::DataTypeEnum type, const com::Variant& value) {
  // Null is settled before the type is looked at, since the conversions below expect a value.
  // exportedText gives the same word for its Null mark.
  if (value.isNull()) return "Null";
  char text[64];
  switch (type) {
    case dao::dbBoolean: return value.toBool() ? "1" : "0";
    case dao::dbCurrency: {
      // Currency is a whole number of ten-thousandths, so it is printed without passing through a
      // double. The sign is written apart because the whole part can be 0: -5000 units give
      // "-0.5000".
      const std::int64_t units = value.changedTo(VT_CY).cyVal.int64;
      std::snprintf(text, sizeof text, "%s%" PRId64 ".%04" PRId64, units < 0 ? "-" : "",
                    static_cast<std::int64_t>(std::llabs(units) / 10000),
                    static_cast<std::int64_t>(std::llabs(units) % 10000));
      return text;
    }
    // Both sides of the comparison are printed with the same number of digits, 7 here and 15 for a
    // double, so a different spelling of the same number does not count as a difference.
    case dao::dbSingle: std::snprintf(text, sizeof text, "%.7g", value.changedTo(VT_R4).fltVal); return text;
    case dao::dbDouble: std::snprintf(text, sizeof text, "%.15g", value.toDouble()); return text;
    case dao::dbDate: return dateText(value.changedTo(VT_DATE).date);
    case dao::dbBinary:
    case dao::dbLongBinary: return hex(com::view(value.bstrVal));
    default: return value.toString();
  }
}

std::string exportedText(dao::DataTypeEnum type, const std::string& text) {
  // exportedRows has mdb-export write this byte for Null, which keeps Null apart from an empty
  // text.
  if (text == "\x02") return "Null";
  char out[64];
  switch (type) {
    case dao::dbSingle:
      // Narrowed to float before printing, so that it rounds the way the stored single does in
      // convertedText.
      std::snprintf(out, sizeof out, "%.7g", static_cast<float>(std::strtod(text.c_str(), nullptr)));
      return out;
    case dao::dbDouble: std::snprintf(out, sizeof out, "%.15g", std::strtod(text.c_str(), nullptr)); return out;
    // Currency, dates, binary data and the rest stay as mdb-export printed them; convertedText has
    // to produce that exact form, down to the case of the hex digits.
    default: return text;
  }
}

using Rows = std::vector<std::vector<std::string>>;

// Every row of the converted table as texts, sorted: the two engines' stored orders may differ.
Rows convertedRows(dao::Database& db, const mdb::JetTable& table) {
  Rows rows;
  // The brackets are needed for names with a space, such as Order Details.
  for (auto rs = db.OpenRecordset("SELECT * FROM [" + table.name + "]", dao::dbOpenSnapshot); !rs->Eof();
       rs->MoveNext()) {
    rows.emplace_back();
    // Cells follow the original's column order and are fetched by name, so cell c is the same
    // column here and in the exported rows, whatever order the converted table has.
    for (const auto& column : table.columns)
      rows.back().push_back(convertedText(column.type, rs->Fields(column.name)->Value()));
  }
  // Duplicate rows stay in the list, so a row lost or doubled still shows.
  std::sort(rows.begin(), rows.end());
  return rows;
}

// mdb-export's rows in the same form. libmdb prints a date it cannot convert (year 9999, before
// 1900) as "1900-01-00 00:00:00": such a cell takes the converted text of the row that agrees
// in every other cell; DatesAtTheEdgesOfTheRange checks those values apart.
Rows exportedRowsAsConverted(const stdfs::path& original, const mdb::JetTable& table, const Rows& converted) {
  Rows rows;
  for (const auto& fields : exportedRows(original, table.name)) {
    EXPECT_EQ(fields.size(), table.columns.size()) << table.name;
    rows.emplace_back();
    for (std::size_t c = 0; c < fields.size() && c < table.columns.size(); ++c)
      rows.back().push_back(exportedText(table.columns[c].type, fields[c]));
    // A row agrees when every cell is equal or the exported one is the unprintable date. If no
    // converted row agrees, the exported row keeps its text and the caller's comparison fails.
    const auto agrees = [&](const std::vector<std::string>& ours) {
      for (std::size_t c = 0; c < ours.size(); ++c)
        if (ours[c] != rows.back()[c] && rows.back()[c] != mdbUnprintableDate) return false;
      return true;
    };
    auto match = std::find_if(converted.begin(), converted.end(), agrees);
    if (match != converted.end())
      for (std::size_t c = 0; c < match->size(); ++c)
        if (rows.back()[c] == mdbUnprintableDate) rows.back()[c] = (*match)[c];
  }
  // Sorted only after the dates are filled in, because the replaced texts change where a row
  // belongs.
  std::sort(rows.begin(), rows.end());
  return rows;
}

// The table count is held against both the tables JetFile lists and the tables named in the
// progress reports.
struct Fixture {
  const char* file;
  std::size_t tables;
};

const Fixture fixtures[] = {{"nwind.mdb", 9}, {"DateTestDatabase.mdb", 1}, {"ASampleDatabase.accdb", 1}};

class ConversionTest : public JetImportTest, public ::testing::WithParamInterface<Fixture> {};

TEST_P(ConversionTest, EveryTableAndRowMatchesMdbExportAndTheOriginalStaysAsItWas) {
  const stdfs::path original = fixture(GetParam().file);
  const std::uint64_t before = checksum(original);
  std::vector<std::string> told;
  long mostRows = 0;
  // A table is noted when it is reported with 0 rows; repeats of the same report and calls with a
  // negative index are passed over. Returning true lets the conversion go on.
  convertJetDatabase(
      original, file("converted.mdb"), templateFile(), [&](const std::string& table, int index, int count, long rows) {
        if (rows == 0 && index >= 0 && (told.empty() || told.back() != table + "/" + std::to_string(count)))
          told.push_back(table + "/" + std::to_string(count));
        mostRows = std::max(mostRows, rows);
        return true;
      });
  EXPECT_EQ(checksum(original), before);
  mdb::JetFile jet(original);
  ASSERT_EQ(jet.tables().size(), GetParam().tables);
  EXPECT_EQ(told.size(), GetParam().tables);
  long largest = 0;
  for (const mdb::JetTable& table : jet.tables()) largest = std::max(largest, table.rowCount);
  // Row counts are reported in whole steps, so the highest one seen is the largest table rounded
  // down to a step: with a step of 1000, 2155 rows give 2000, and a table below one step gives 0.
  EXPECT_EQ(mostRows, largest / rowsBetweenReports * rowsBetweenReports);
  auto db = dao::DBEngine::instance().OpenDatabase(file("converted.mdb").string());
  for (const mdb::JetTable& table : jet.tables()) {
    SCOPED_TRACE(table.name);
    const Rows converted = convertedRows(*db, table);
    EXPECT_EQ(static_cast<long>(converted.size()), table.rowCount);
    EXPECT_EQ(converted, exportedRowsAsConverted(original, table, converted));
  }
  // The template's own tables are there, and the schema upgrade has run.
  EXPECT_TRUE(db->TableDefs().find("RawtblDoc"));
  EXPECT_TRUE(db->Properties().find("CorvaneDataVersion"));
  db->Close();
  // Checked again because JetFile and mdb-export have read the original since the first check.
  EXPECT_EQ(checksum(original), before);
}

// Test names cannot hold a dot, so the file's stem is used; stems must therefore differ between
// fixtures.
INSTANTIATE_TEST_SUITE_P(Fixtures, ConversionTest, ::testing::ValuesIn(fixtures),
                         [](const auto& info) { return std::string(stdfs::path(info.param.file).stem()); });

TEST_F(JetImportTest, DatesAtTheEdgesOfTheRangeKeepTheirDateNumbers) {
  const stdfs::path original = fixture("DateTestDatabase.mdb");
  convertJetDatabase(original, file("converted.mdb"), templateFile());
  auto db = dao::DBEngine::instance().OpenDatabase(file("converted.mdb").string());
  struct Expected {
    long id;
    const char* dateTime;
    const char* date;
    const char* time;
  };
  // Row 3 crosses day 0 of the date numbers: its three dates are -728, -363 and 2.
  const Expected rows[] = {{2, "9999-01-01 00:00:00", "9999-01-01 00:00:00", "9999-01-01 00:00:00"},
                           {3, "1898-01-01 00:00:00", "1899-01-01 00:00:00", "1900-01-01 00:00:00"},
                           {4, "0632-01-01 00:00:00", "0633-01-01 00:00:00", "0634-01-01 00:00:00"}};
  for (const Expected& e : rows) {
    auto rs = db->OpenRecordset("SELECT * FROM DateTest WHERE IDCol = " + std::to_string(e.id), dao::dbOpenSnapshot);
    // Ends the test here, since the fields of a missing row cannot be read.
    ASSERT_FALSE(rs->Eof()) << e.id;
    EXPECT_EQ(dateText(rs->Fields("DateTimeCol")->Value().changedTo(VT_DATE).date), e.dateTime);
    EXPECT_EQ(dateText(rs->Fields("DateCol")->Value().changedTo(VT_DATE).date), e.date);
    EXPECT_EQ(dateText(rs->Fields("TimeCol")->Value().changedTo(VT_DATE).date), e.time);
  }
  auto memo = db->OpenRecordset("SELECT LongTextCol FROM DateTest WHERE IDCol = 6", dao::dbOpenSnapshot);
  EXPECT_EQ(memo->Fields("LongTextCol")->Value().toString(), "New line\r\nin field");
}

TEST_F(JetImportTest, PhotoOfAnEmployeeComesAcrossByteForByte) {
  const stdfs::path original = fixture("nwind.mdb");
  convertJetDatabase(original, file("converted.mdb"), templateFile());
  auto db = dao::DBEngine::instance().OpenDatabase(file("converted.mdb").string());
  auto rs = db->OpenRecordset("SELECT Photo FROM Employees WHERE EmployeeID = 1", dao::dbOpenSnapshot);
  const std::string photo(com::view(rs->Fields("Photo")->Value().bstrVal));
  // The size also gives the search below its meaning, as an empty photo would be found in any
  // output.
  EXPECT_EQ(photo.size(), 21626u);
  CommandResult raw =
      run("mdb-export -H -Q -b raw -d '\x1f' -R '\x1e' " + quoted(original.string()) + " Employees 2>/dev/null");
  // Raw photo bytes may contain the separators themselves, so the output is searched whole instead
  // of being split into fields.
  const std::size_t start = raw.output.find(photo);
  EXPECT_NE(start, std::string::npos);
}

// What a refused conversion leaves: the source as it was and nothing else.
class RefusedConversionTest : public JetImportTest {
 protected:
  // The folder is listed before the attempt, with the source and whatever else the test put there,
  // so a leftover work file or a new target changes the list. The reason need only be part of the
  // message.
  void expectRefused(const stdfs::path& source, const std::string& reason) {
    const std::uint64_t before = checksum(source);
    const auto names = folderNames();
    try {
      convertJetDatabase(source, file("converted.mdb"), templateFile());
      ADD_FAILURE() << "converted " << source;
    } catch (const std::exception& e) { EXPECT_NE(std::string(e.what()).find(reason), std::string::npos) << e.what(); }
    EXPECT_EQ(checksum(source), before);
    EXPECT_EQ(folderNames(), names);
  }
  void write(const stdfs::path& path, const std::string& bytes) {
    std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
  }
};

TEST_F(RefusedConversionTest, TruncatedCopiesAndRandomBytesAfterTheSignature) {
  const std::string nwind = contents(fixture("nwind.mdb"));
  stdfs::remove(file("nwind.mdb"));
  struct Case {
    const char* name;
    std::string bytes;
    const char* reason;
  };
  // The first 32 bytes stay real, and a generator with a fixed start fills the file up to 16 pages
  // of 2048 bytes, so each run gets the same noise. Its unsigned arithmetic wraps by definition.
  std::string noise = nwind.substr(0, 0x20);
  for (unsigned x = 87; noise.size() < 16 * 2048;) noise += static_cast<char>((x = x * 1103515245 + 12345) >> 16);
  // The second cut rounds down to whole pages: a file of 9 pages would keep 4, or 8192 bytes. The
  // first adds 100 bytes to the half so that it ends within a page.
  const Case cases[] = {
      {"cut inside a page", nwind.substr(0, nwind.size() / 2 + 100), "cut short"},
      {"cut at a page", nwind.substr(0, nwind.size() / 2048 / 2 * 2048), "table \"Umsätze\""},
      {"random bytes after the signature", noise, "the file is damaged ("},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    write(file("damaged.mdb"), c.bytes);
    expectRefused(file("damaged.mdb"), c.reason);
  }
}

TEST_F(RefusedConversionTest, AnExistingTargetIsLeftAsItWas) {
  const stdfs::path original = fixture("DateTestDatabase.mdb");
  write(file("converted.mdb"), "mine");
  expectRefused(original, "exists already");
  // The folder's names alone would not show a target that had been overwritten.
  EXPECT_EQ(contents(file("converted.mdb")), "mine");
}

TEST_F(RefusedConversionTest, AStoppedConversionLeavesNothingBehind) {
  const stdfs::path original = fixture("nwind.mdb");
  const auto names = folderNames();
  std::vector<int> told;
  EXPECT_THROW(convertJetDatabase(original, file("converted.mdb"), templateFile(),
                                  [&](const std::string&, int index, int, long rows) {
                                    if (rows == 0 && index >= 0 && (told.empty() || told.back() != index))
                                      told.push_back(index);
                                    // Index 3 is noted before the false is returned, so the list
                                    // ends with 3 and no later table appears.
                                    return index < 3;
                                  }),
               ConversionStopped);
  EXPECT_EQ(told, (std::vector<int>{0, 1, 2, 3}));
  EXPECT_EQ(folderNames(), names);
  // Within a table: "Order Details" of 2155 rows, stopped after its first thousand.
  std::vector<long> reports;
  // Uses the same target again, which works only because the first stop left none: an existing
  // target is refused.
  EXPECT_THROW(convertJetDatabase(original, file("converted.mdb"), templateFile(),
                                  [&](const std::string& table, int, int, long rows) {
                                    if (table == "Order Details" && (reports.empty() || reports.back() != rows))
                                      reports.push_back(rows);
                                    return rows < rowsBetweenReports;
                                  }),
               ConversionStopped);
  EXPECT_EQ(reports, (std::vector<long>{0, rowsBetweenReports}));
  EXPECT_EQ(folderNames(), names);
}

// The command, as a script runs it over a folder of old project databases.
TEST_F(JetImportTest, MdbconvertCommandConvertsOnceAndGivesOneLineReasons) {
  const stdfs::path original = fixture("nwind.mdb");
  const std::uint64_t before = checksum(original);
  const std::string command =
      std::string(TARNEX_MDBCONVERT) + " " + quoted(original.string()) + " " + quoted(file("converted.mdb").string());
  CommandResult ok = run(command + " 2>&1");
  EXPECT_EQ(ok.status, 0) << ok.output;
  EXPECT_NE(ok.output.find("table 1 of 9: Order Details\n"), std::string::npos) << ok.output;
  EXPECT_NE(ok.output.find("table 9 of 9: Umsätze\n"), std::string::npos) << ok.output;
  EXPECT_EQ(checksum(original), before);
  auto db = dao::DBEngine::instance().OpenDatabase(file("converted.mdb").string());
  EXPECT_EQ(
      db->OpenRecordset("SELECT Count(*) FROM [Order Details]", dao::dbOpenSnapshot)->Fields(0L)->Value().toLong(),
      2155);
  db->Close();

  const std::uint64_t converted = checksum(file("converted.mdb"));
  // The same command again: the target now exists, so it must be refused and left unchanged.
  CommandResult again = run(command + " 2>&1");
  EXPECT_EQ(again.status, 1);
  EXPECT_EQ(again.output, "mdbconvert: The database " + file("converted.mdb").string() + " exists already.\n");
  EXPECT_EQ(checksum(file("converted.mdb")), converted);

  std::ofstream(file("notjet.mdb")) << "plain text";
  CommandResult refused = run(std::string(TARNEX_MDBCONVERT) + " " + quoted(file("notjet.mdb").string()) + " " +
                              quoted(file("other.mdb").string()) + " 2>&1");
  EXPECT_EQ(refused.status, 1);
  EXPECT_EQ(refused.output, "mdbconvert: The file is not a Jet or ACE database.\n");
  EXPECT_FALSE(stdfs::exists(file("other.mdb")));
  // Without arguments the status is 2, which a script can tell from the 1 of a refused conversion.
  EXPECT_EQ(run(std::string(TARNEX_MDBCONVERT) + " 2>/dev/null").status, 2);
}

// What a stopped conversion shows: status 1, its reader ended, the stop said, not every table read.
void expectStopped(int status, const std::string& output, long reader) {
  EXPECT_EQ(WEXITSTATUS(status), 1) << output;
  EXPECT_GT(reader, 0) << "the reader's process";
  EXPECT_TRUE(ended(reader));
  EXPECT_NE(output.find("mdbconvert: The conversion was stopped; nothing was written.\n"), std::string::npos) << output;
  EXPECT_EQ(output.find("table 9 of 9"), std::string::npos) << output;
}

// Ctrl-C (or the end of the session) while the command copies: it ends its reader, says so, and
// leaves no target.
class MdbconvertStopTest : public JetImportTest, public ::testing::WithParamInterface<int> {};

TEST_P(MdbconvertStopTest, StoppedBySignalLeavesNoTarget) {
  const stdfs::path original = fixture("nwind.mdb");
  const std::uint64_t before = checksum(original);
  const auto names = folderNames();
  // A fast conversion can end before the signal comes: such a try shows nothing of a stop, and the
  // next one is made.
  for (int late = 0; late < 5; ++late) {
    RunningMdbconvert command(original, file("converted.mdb"));
    ASSERT_GT(command.pid(), 0);
    // Once the first table is reported the copying is under way, so the reader can be looked up;
    // its number has to be taken before the signal ends it.
    command.readUntil("table 1 of 9");
    const long reader = readerProcess(command.pid());
    ::kill(command.pid(), GetParam());
    // Reads up to the end of the output before waiting, so the command cannot block on a full pipe
    // and the message about the stop is complete.
    command.readUntil();
    const int status = command.wait();
    const std::string output = command.output();
    // The command has to catch the signal and exit by itself; death by the signal would fail here.
    ASSERT_TRUE(WIFEXITED(status)) << output;
    // Status 0 together with the last table means the conversion finished first. Its target is
    // removed, or the next try would be refused because it exists.
    if (WEXITSTATUS(status) == 0 && output.find("table 9 of 9") != std::string::npos) {
      stdfs::remove(file("converted.mdb"));
      continue;
    }
    expectStopped(status, output, reader);
    EXPECT_EQ(folderNames(), names);
    EXPECT_EQ(checksum(original), before);
    return;
  }
  FAIL() << "every conversion ended before its signal";
}

// The GNU function sigabbrev_np gives the names without their prefix, INT and TERM, which are
// valid in test names.
INSTANTIATE_TEST_SUITE_P(Signals, MdbconvertStopTest, ::testing::Values(SIGINT, SIGTERM),
                         [](const auto& info) { return std::string(sigabbrev_np(info.param)); });

}  // namespace
}  // namespace serialize::test
