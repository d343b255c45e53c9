/*
 * Checks signature detection, table listing and row reading on copies of fixture databases, and
 * the refusal of files cut short or filled with other bytes. The damaged files are built in memory
 * from contents and put by write into the test's own folder. refusal then turns an attempt to read
 * one into the text of its error, so a test can look for the reason in it.
 */
#include <gtest/gtest.h>

#include <fstream>
#include <random>
#include <sstream>

#include "mdb/JetFile.h"
#include "testing/MachineRootTest.h"

namespace {

namespace stdfs = std::filesystem;

std::string contents(const stdfs::path& file) {
  std::ifstream in(file, std::ios::binary);
  std::ostringstream out;
  out << in.rdbuf();
  return out.str();
}

void write(const stdfs::path& file, const std::string& bytes) {
  // The temporary stream closes at the end of the statement, so the file is complete on disk
  // before a test opens it.
  std::ofstream(file, std::ios::binary | std::ios::trunc) << bytes;
}

class JetFileTest : public testing::MachineRootTest {
 protected:
  // A copy of a fixture in the test's own folder.
  stdfs::path fixture(const std::string& name) { return fixtureCopy(TARNEX_JET_FIXTURES, name, "TARNEX_JET_FIXTURES"); }

  // Reads every row of every table, since lost pages may show up only there, and returns the
  // error's message, or an empty string when all could be read.
  std::string refusal(const stdfs::path& file) {
    try {
      mdb::JetFile jet(file);
      // The sink must go on to the end: returning false would leave readRows before it compares
      // the row count.
      for (const mdb::JetTable& table : jet.tables()) jet.readRows(table, [](const mdb::JetRow&) { return true; });
    } catch (const mdb::JetReadError& e) { return e.what(); }
    return {};
  }
};

TEST_F(JetFileTest, SignatureOfEachEngineIsRecognisedAndNothingElse) {
  for (const char* name : {"nwind.mdb", "DateTestDatabase.mdb", "ASampleDatabase.accdb"})
    EXPECT_TRUE(mdb::hasJetSignature(fixture(name))) << name;
  struct Case {
    const char* name;
    std::string bytes;
  };
  // The lengths are given because the texts hold zero bytes, at which a plain literal would end.
  // At 16 bytes "short" fails for its length; "other engine" has the 21 bytes readStart needs and
  // fails for its name alone.
  const Case others[] = {
      {"empty", ""},
      {"sqlite", std::string("SQLite format 3\0", 16) + std::string(100, '\0')},
      {"short", std::string("\x00\x01\x00\x00Standard Jet", 16)},
      {"other engine", std::string("\x00\x01\x00\x00Standard XYZ DB\x00\x01", 21)},
  };
  for (const Case& c : others) {
    write(machineRootPath() / "other", c.bytes);
    EXPECT_FALSE(mdb::hasJetSignature(machineRootPath() / "other")) << c.name;
  }
  EXPECT_FALSE(mdb::hasJetSignature(machineRootPath() / "missing"));
}

TEST_F(JetFileTest, TablesComeWithTheirColumnsInTheLayersTypes) {
  mdb::JetFile jet(fixture("nwind.mdb"));
  std::vector<std::string> names;
  for (const auto& t : jet.tables()) names.push_back(t.name);
  EXPECT_EQ(names, (std::vector<std::string>{"Order Details", "Orders", "Products", "Shippers", "Categories",
                                             "Customers", "Employees", "Suppliers", "Umsätze"}));
  const mdb::JetTable& products = jet.tables()[2];
  EXPECT_EQ(products.rowCount, 77);
  struct Expected {
    const char* name;
    dao::DataTypeEnum type;
    long size;
  };
  const Expected columns[] = {{"ProductID", dao::dbLong, 0},        {"ProductName", dao::dbText, 40},
                              {"SupplierID", dao::dbLong, 0},       {"CategoryID", dao::dbLong, 0},
                              {"QuantityPerUnit", dao::dbText, 20}, {"UnitPrice", dao::dbCurrency, 0},
                              {"UnitsInStock", dao::dbInteger, 0},  {"UnitsOnOrder", dao::dbInteger, 0},
                              {"ReorderLevel", dao::dbInteger, 0},  {"Discontinued", dao::dbBoolean, 0}};
  ASSERT_EQ(products.columns.size(), std::size(columns));
  for (std::size_t i = 0; i < std::size(columns); ++i) {
    EXPECT_EQ(products.columns[i].name, columns[i].name);
    EXPECT_EQ(products.columns[i].type, columns[i].type) << columns[i].name;
    EXPECT_EQ(products.columns[i].size, columns[i].size) << columns[i].name;
  }
  mdb::JetRow first;
  // Stops after one row, and copies it because readRows owns the row it passes.
  jet.readRows(products, [&](const mdb::JetRow& row) {
    first = row;
    return false;
  });
  ASSERT_EQ(first.size(), std::size(columns));
  EXPECT_EQ(first[1].toString(), "Chai");
  EXPECT_EQ(first[5].vt, VT_CY);
  // A CY counts ten-thousandths, so this is a price of 18.
  EXPECT_EQ(first[5].cyVal.int64, 180000);
  EXPECT_EQ(first[9].vt, VT_BOOL);
}

TEST_F(JetFileTest, TextLengthsOfJet4AndAceAreInCharacters) {
  mdb::JetFile jet4(fixture("DateTestDatabase.mdb"));
  EXPECT_EQ(jet4.tables().at(0).columns.at(5).size, 255);
  mdb::JetFile ace(fixture("ASampleDatabase.accdb"));
  EXPECT_EQ(ace.tables().at(0).name, "Asset Items");
  EXPECT_EQ(ace.tables().at(0).columns.at(0).size, 5);
}

TEST_F(JetFileTest, DamagedFilesAreRefusedWithTheReason) {
  const std::string whole = contents(fixture("DateTestDatabase.mdb"));
  std::mt19937 random(87);
  // The first 32 bytes keep the signature and version byte, and eight whole pages satisfy the size
  // check, so the refusal has to come from reading the catalog. The fixed seed repeats the same
  // noise in each run.
  std::string noise = whole.substr(0, 0x20);
  while (noise.size() < 8 * 4096) noise += static_cast<char>(random());
  struct Case {
    const char* name;
    std::string bytes;
    const char* reason;
  };
  // Each case fails at a different check or side of one: a remainder after whole pages, fewer than
  // two pages, an unreadable catalog, and a signature missing from a file of acceptable size.
  const Case cases[] = {
      {"cut inside a page", whole.substr(0, whole.size() - 1000), "cut short"},
      {"one page only", whole.substr(0, 4096), "cut short"},
      {"random bytes after the signature", noise, "cannot be read"},
      {"no signature", std::string(8192, 'x'), "not a Jet"},
  };
  for (const Case& c : cases) {
    write(machineRootPath() / "damaged.mdb", c.bytes);
    EXPECT_NE(refusal(machineRootPath() / "damaged.mdb").find(c.reason), std::string::npos)
        << c.name << ": " << refusal(machineRootPath() / "damaged.mdb");
  }
}

// Cut where the pages of rows and long values are lost (the file's last quarter holds none).
TEST_F(JetFileTest, ACopyCutAtAPageBoundaryIsRefusedNotReadShort) {
  const std::string whole = contents(fixture("nwind.mdb"));
  // Whole pages are kept, so the size check does not catch the cut and the loss must be noticed
  // while reading.
  for (std::size_t pages : {whole.size() / 2048 / 4, whole.size() / 2048 / 2}) {
    write(machineRootPath() / "cut.mdb", whole.substr(0, pages * 2048));
    EXPECT_FALSE(refusal(machineRootPath() / "cut.mdb").empty()) << pages << " pages";
  }
}

}  // namespace
