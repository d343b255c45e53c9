/*
 * Checks the builtin table of 832 rows, the normal form of line names, and the lookup that serves
 * rows by index, name or energy. The table is compared with printed rows, with counts over all
 * rows and with cross sections computed by xraylib. The lookup starts on the builtin rows, and
 * loading a database replaces them; a failed load leaves no rows until the defaults are loaded
 * again. Row order matters throughout, because a row's index is its position.
 */
#include <gtest/gtest.h>
#include <xraylib/xraylib.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>

#include "xsectacore/LineName.h"
#include "xsectacore/ScBuiltinTable.h"
#include "xsectacore/ScofLookup.h"
#include "ScofieldDatabase.h"
#include "com/ComError.h"
#include "testing/MachineRootTest.h"

namespace {

TEST(NormalizeLineName, Table) {
  // A missing blank is inserted and a run of blanks or a tab becomes one space. The first letter
  // is raised and the shell lowered, but a capital second letter stays, so "AU 4F7" becomes "AU
  // 4f7" and not "Au 4f7". Text that doesn't have the form of a line, such as one with a leading
  // blank, comes back unchanged.
  const std::pair<const char*, const char*> cases[] = {
      {"au 4f7", "Au 4f7"}, {"Au4f7", "Au 4f7"}, {"Au  4f7", "Au 4f7"}, {"AU 4F7", "AU 4f7"},   {"cu A", "Cu a"},
      {"c\t1S", "C 1s"},    {"CA", "CA"},        {"4f7", "4f7"},        {" Au 4f7", " Au 4f7"}, {"", ""},
      {"Au ", "Au "},       {"Au x1", "Au x1"},  {"au-4f", "au-4f"},
  };
  for (auto [text, normal] : cases) EXPECT_EQ(NormalizeLineName(text), normal) << text;
}

std::vector<std::string> names(const TScEntries& rows) {
  std::vector<std::string> out;
  for (const auto& r : rows) out.push_back(r.line);
  return out;
}

// Every field of a row but its index.
void expectSameLine(const ScEntry& got, const ScEntry& want, std::size_t row) {
  // The row number goes into each message because callers run this in a loop, and EXPECT lets the
  // remaining fields be compared after a mismatch.
  EXPECT_EQ(got.line, want.line) << row;
  EXPECT_EQ(got.atomic, want.atomic) << row;
  EXPECT_DOUBLE_EQ(got.energy, want.energy) << row;
  EXPECT_DOUBLE_EQ(got.crossSection, want.crossSection) << row;
  EXPECT_DOUBLE_EQ(got.lbe, want.lbe) << row;
  EXPECT_DOUBLE_EQ(got.ube, want.ube) << row;
  EXPECT_EQ(got.symbol, want.symbol) << row;
  EXPECT_EQ(got.element, want.element) << row;
  EXPECT_EQ(got.principal, want.principal) << row;
}

struct PrintedRow {
  int row;
  ScEntry entry;
};

TEST(BuiltinTable, PrintedRowsFieldForField) {
  // The last two values of an entry are the principal flag and the index. Rows 26 and 27 share the
  // name "Ba a" and differ in energy, 903 against 889, so a row can't be identified by its name
  // alone.
  const PrintedRow printed[] = {
      {0, {"At 4d3", 85, 533, 9.65, 528, 538, "At", "Astatine", 0, 0}},
      {14, {"Au 4f", 79, 83.98, 17.12, 82, 92, "Au", "Gold", 1, 14}},
      {15, {"Au 4f5", 79, 87.66, 7.54, 86, 92, "Au", "Gold", 0, 15}},
      {16, {"Au 4f7", 79, 83.98, 9.58, 82, 88, "Au", "Gold", 0, 16}},
      {26, {"Ba a", 56, 903, 0, 897, 909, "Ba", "Barium", 0, 26}},
      {27, {"Ba a", 56, 889, 0, 883, 895, "Ba", "Barium", 0, 27}},
      {68, {"C a", 6, 1216, 0, 1210, 1222, "C", "Carbon", 0, 68}},
      {69, {"C 1s", 6, 284.6, 1.0, 278.32, 294, "C", "Carbon", 1, 69}},
      {268, {"H 1s", 1, 14, 0.0002, 11, 20, "H", "Hydrogen", 1, 268}},
      {396, {"N 1s", 7, 399, 1.8, 395, 409, "N", "Nitrogen", 1, 396}},
      {440, {"O 1s", 8, 532, 2.93, 527, 537, "O", "Oxygen", 1, 440}},
      {628, {"Si 2p", 14, 99, 0.817, 96, 105, "Si", "Silicon", 1, 628}},
      {747, {"U 4f7", 92, 380, 27.0, 375, 384, "U", "Uranium", 1, 747}},
      {828, {"Cu 2p", 29, 931, 25.39, 929, 960, "Cu", "Copper", 1, 828}},
      {831, {"Ce 3d", 58, 884, 51.62, 879, 906, "Ce", "Cerium", 1, 831}},
  };
  const TScEntries& table = ScBuiltinTable();
  // This must stop the test on a wrong size, since the loop below indexes up to row 831 without a
  // check.
  ASSERT_EQ(table.size(), 832u);
  for (const auto& [row, e] : printed) {
    const ScEntry& got = table[row];
    expectSameLine(got, e, row);
    EXPECT_EQ(got.index, e.index) << row;
  }
}

TEST(BuiltinTable, PrincipalRowsInOrderAndElements) {
  // The names stand in table order, which is neither alphabetical nor by atomic number. There are
  // 90 of them for 91 elements, because element 70 has no principal line.
  const std::vector<std::string> principal = {
      "At 4f", "Au 4f", "B 1s",  "Ba 3d5", "Be 1s", "Bi 4f", "Br 3d", "C 1s",  "Ca 2p", "Ac 4f", "Ag 3d", "Al 2p",
      "Ar 2p", "As 3d", "Cd 3d", "Cl 2p",  "Cr 2p", "Dy 4d", "Eu 4d", "F 1s",  "Fr 4f", "Ga 3d", "Gd 4d", "Ge 3d",
      "H 1s",  "He 1s", "Hf 4f", "Hg 4f",  "Ho 4d", "I 3d",  "In 3d", "Ir 4f", "K 2p",  "Kr 3d", "Li 1s", "Lu 4d5",
      "Mg a",  "Mn 2p", "Mo 3d", "N 1s",   "Na a",  "Nb 3d", "Ne 1s", "O 1s",  "Os 4f", "P 2p",  "Pb 4f", "Pd 3d",
      "Po 4f", "Pm 3d", "Pt 4f", "Ra 4f",  "Rb 3d", "Re 4f", "Rh 3d", "Rn 4f", "Ru 3d", "S 2p",  "Sb 3d", "Sc 2p",
      "Se 3d", "Si 2p", "Sn 3d", "Sr 3d",  "Ta 4f", "Tb 4d", "Tc 3d", "Te 3d", "Ti 2p", "Tl 4f", "Tm 4f", "U 4f7",
      "V 2p",  "W 4f",  "Xe 3d", "Y 3d",   "Zr 3d", "Zn 2p", "Th 4f", "Sm 3d", "Pr 3d", "Ni 2p", "Nd 3d", "La 3d",
      "Fe 2p", "Er 4d", "Cu 2p", "Cs 3d",  "Co 2p", "Ce 3d"};
  const TScEntries& table = ScBuiltinTable();
  TScEntries principalRows;
  std::set<int> elements, principalElements;
  for (const auto& r : table) {
    elements.insert(r.atomic);
    if (r.principal) {
      principalRows.push_back(r);
      // The insert reports false when the atomic number is already in the set, which means that an
      // element has two principal lines.
      EXPECT_TRUE(principalElements.insert(r.atomic).second) << "second principal line for " << r.symbol;
    }
  }
  EXPECT_EQ(names(principalRows), principal);
  // Comparing names can't tell rows 303 and 309 apart, as both are "I 3d"; the index shows which
  // one carries the flag.
  EXPECT_EQ(principalRows[29].index, 303);  // "I 3d", the first of its two rows
  EXPECT_EQ(elements.size(), 91u);
  // Together with the count of 91 this fixes the set of elements: 1 to 92 without 91, and no
  // number outside that range.
  for (int z = 1; z <= 92; ++z) EXPECT_EQ(elements.count(z), z == 91 ? 0u : 1u) << z;
  EXPECT_EQ(principalElements.count(70), 0u);  // ytterbium has none
}

TEST(BuiltinTable, DuplicateNamesAndOrder) {
  const TScEntries& table = ScBuiltinTable();
  std::map<std::string, int> counts;
  for (const auto& r : table) ++counts[r.line];
  std::set<std::string> duplicated;
  for (const auto& [name, n] : counts)
    if (n > 1) duplicated.insert(name);
  // Apart from "I 3d", every repeated name ends in " a". Code that looks up a row by one of these
  // names has to settle which row it means.
  const std::set<std::string> expected = {"Ag a", "As a", "Ba a", "Cd a", "Cu a", "F a",  "Fe a", "Ga a",
                                          "Ge a", "I a",  "In a", "Mg a", "Mn a", "Na a", "Ni a", "O a",
                                          "Sb a", "Se a", "Sn a", "Ti a", "V a",  "Zn a", "I 3d"};
  EXPECT_EQ(duplicated, expected);
  EXPECT_EQ(counts["Cu a"], 6);
  EXPECT_EQ(table[303].line, "I 3d");
  EXPECT_EQ(table[309].line, "I 3d");
  // The block "Ac 4d3" .. "As 4p" between the two "Cd a" rows; the combined doublets close the table.
  EXPECT_EQ(table[77].line, "Cd a");
  EXPECT_EQ(table[78].line, "Ac 4d3");
  EXPECT_EQ(table[116].line, "As 4p");
  EXPECT_EQ(table[117].line, "Cd a");
  EXPECT_EQ(table[817].line, "Pr 3d3");
  EXPECT_EQ(table[818].line, "Ba 3d");
  // An entry's index must equal its position, so inserting or moving a row means renumbering all
  // rows after it.
  for (std::size_t i = 0; i < table.size(); ++i) EXPECT_EQ(table[i].index, static_cast<int>(i));
}

TEST(BuiltinTable, Windows) {
  int plusMinus5 = 0, plusMinus6 = 0;
  for (const auto& r : ScBuiltinTable()) {
    // The energy lies inside its own window, and may coincide with either bound.
    EXPECT_LE(r.lbe, r.energy) << r.line;
    EXPECT_GE(r.ube, r.energy) << r.line;
    // True when both bounds lie the same given distance from the energy. "At 4d3" with 528, 533,
    // 538 counts for 5, "Ba a" with 897, 903, 909 counts for 6, and "C 1s" with 278.32, 284.6, 294
    // counts for neither. The tolerance absorbs the rounding of decimal fractions.
    auto halfWidth = [&](double half) {
      return std::abs(r.energy - r.lbe - half) < 1e-9 && std::abs(r.ube - r.energy - half) < 1e-9;
    };
    plusMinus5 += halfWidth(5);
    plusMinus6 += halfWidth(6);
    if (r.line.ends_with(" a")) { EXPECT_EQ(r.crossSection, 0.0) << r.line; }
  }
  EXPECT_EQ(plusMinus5, 212);
  EXPECT_EQ(plusMinus6, 74);
}

// Computes a subshell cross section relative to carbon 1s at the Al K-alpha energy, summing the
// given shells. For carbon with K_SHELL alone the result is 1, the value the table holds for "C
// 1s".
double scofieldRelativeToC1s(int z, std::initializer_list<int> shells) {
  constexpr double kAlKalphaKeV = 1.4866;
  // xraylib returns the cross section per gram, so multiplying by the atomic weight makes it
  // proportional to the value per atom. The remaining constant factor cancels in the final ratio.
  auto perAtom = [&](int atomic, int shell) {
    return CS_Photo_Partial(atomic, shell, kAlKalphaKeV, nullptr) * AtomicWeight(atomic, nullptr);
  };
  double sum = 0;
  for (int shell : shells) sum += perAtom(z, shell);
  return sum / perAtom(6, K_SHELL);
}

TEST(BuiltinTable, CrossSectionsFollowTheSourcePackage) {
  struct Case {
    int row;
    const char* line;
    int z;
    std::initializer_list<int> shells;
  };
  // A line without its spin-orbit suffix needs both subshells: "Pb 4f" sums N6 and N7, while "Pt
  // 4f7" takes N7 alone.
  const Case cases[] = {
      {520, "Pt 4f7", 78, {N7_SHELL}},
      {91, "Ag 3d5", 47, {M5_SHELL}},
      {461, "Pb 4f", 82, {N6_SHELL, N7_SHELL}},
      {182, "Cu 3p", 29, {M2_SHELL, M3_SHELL}},
  };
  for (const auto& c : cases) {
    const ScEntry& row = ScBuiltinTable()[c.row];
    // The name is checked first, so that a shifted table stops here and isn't compared with the
    // cross section of another line.
    ASSERT_EQ(row.line, c.line);
    double expected = scofieldRelativeToC1s(c.z, c.shells);
    // The tolerance is relative, one percent of the computed value, so small and large cross
    // sections are held to the same precision.
    EXPECT_NEAR(row.crossSection, expected, expected * 0.01) << c.line;
  }
}

// Gives each test a new lookup, which holds the builtin rows until a test loads something else,
// and paths below the test's machine root.
class ScofLookupTest : public testing::MachineRootTest {
 protected:
  std::string path(const char* name) { return (machineRootPath() / name).string(); }
  TScofLookup lookup;
};

TEST_F(ScofLookupTest, EntryAt) {
  EXPECT_EQ(lookup.EntryAt(0).line, "At 4d3");
  EXPECT_EQ(lookup.EntryAt(831).line, "Ce 3d");
  EXPECT_EQ(lookup.EntryAt(69).crossSection, 1.0);
  // Valid indices run from 0 to 831; the first one past the end and a negative one both raise an
  // error.
  EXPECT_THROW(lookup.EntryAt(832), com::ComError);
  EXPECT_THROW(lookup.EntryAt(-1), com::ComError);
}

TEST_F(ScofLookupTest, FindLine) {
  // FindLine takes the name by reference and writes the normal form back on a match, so callers
  // must pass a variable that may change.
  std::string name = "au 4f7";
  const ScEntry* row = lookup.FindLine(name);
  ASSERT_NE(row, nullptr);
  EXPECT_EQ(row->index, 16);
  EXPECT_EQ(name, "Au 4f7");
  name = "Au4f7";
  ASSERT_NE(lookup.FindLine(name), nullptr);
  EXPECT_EQ(lookup.FindLine(name)->index, 16);
  // The normal form "AU 4f7" names no row, and after this failed search the caller's text is still
  // as typed.
  name = "AU 4F7";
  EXPECT_EQ(lookup.FindLine(name), nullptr);
  EXPECT_EQ(name, "AU 4F7");
  name = "Cu a";
  EXPECT_EQ(lookup.FindLine(name)->index, 172);
  // Of the two rows with this name, 303 and 309, the search gives the first.
  name = "I 3d";
  EXPECT_EQ(lookup.FindLine(name)->index, 303);
}

TEST_F(ScofLookupTest, EntriesByBE) {
  // The bounds of a window belong to it: "Au 4f7" covers 82 to 88 and must still be found at 88.
  TScEntries at88 = lookup.EntriesByBE(88, false);
  auto has = [](const TScEntries& rows, const std::string& line) {
    return std::any_of(rows.begin(), rows.end(), [&](const ScEntry& e) { return e.line == line; });
  };
  for (const char* line : {"Au 4f", "Au 4f5", "Au 4f7"}) EXPECT_TRUE(has(at88, line)) << line;
  for (const auto& r : at88) EXPECT_GE(r.ube, 88) << r.line;
  // Strictly rising indices show that the result keeps table order and holds no row twice.
  for (std::size_t i = 1; i < at88.size(); ++i) EXPECT_LT(at88[i - 1].index, at88[i].index);
  TScEntries principal88 = lookup.EntriesByBE(88, true);
  EXPECT_TRUE(has(principal88, "Au 4f"));
  EXPECT_FALSE(has(principal88, "Au 4f5"));
  EXPECT_FALSE(has(principal88, "Au 4f7"));

  EXPECT_EQ(names(lookup.EntriesByBE(284.6, true)), (std::vector<std::string>{"C 1s", "Ru 3d"}));
  TScEntries all = lookup.EntriesByBE(284.6, false);
  ASSERT_EQ(all.size(), 9u);
  EXPECT_EQ(all[0].line, "C 1s");
  // An energy that isn't a number, or one below all windows, gives an empty result and no error.
  EXPECT_TRUE(lookup.EntriesByBE(std::nan(""), false).empty());
  EXPECT_TRUE(lookup.EntriesByBE(-50, false).empty());
  // The sweep covers 200 energies from 0 to 1492.5. An energy that matches no row passes, as only
  // the flag of returned rows is checked.
  for (double e = 0; e < 1500; e += 7.5)
    for (const auto& r : lookup.EntriesByBE(e, true)) EXPECT_EQ(r.principal, 1) << r.line;
}

TEST_F(ScofLookupTest, LoadsADatabaseTableInChunks) {
  // Index and atomic number both equal the position here, so a row lost, repeated or swapped while
  // loading shows up in the loop below.
  auto records = countingRecords(1200);
  // These two names show that loading normalises lines: "au 4f7" is stored as "Au 4f7", while the
  // name with a leading blank stays as it is.
  records[1].line = "au 4f7";
  records[2].line = " Au 4f7";
  writeScofieldDatabase(path("big.mdb"), records);
  lookup.LoadFromFile(path("big.mdb"));
  ASSERT_EQ(lookup.Rows().size(), 1200u);
  for (int i = 0; i < 1200; ++i) {
    EXPECT_EQ(lookup.EntryAt(i).index, i);
    EXPECT_EQ(lookup.EntryAt(i).atomic, i);
  }
  EXPECT_EQ(lookup.EntryAt(1).line, "Au 4f7");
  EXPECT_EQ(lookup.EntryAt(2).line, " Au 4f7");
  // A Boolean field arrives as 1 in the entry, although True in a Variant is -1.
  EXPECT_EQ(lookup.EntryAt(0).principal, 1);
  EXPECT_EQ(lookup.EntryAt(1199).energy, 1299.0);
  std::string name = "au4f7";
  EXPECT_EQ(lookup.FindLine(name)->index, 1);
}

// A table without rows is a valid one: the load succeeds and replaces the 832 builtin rows by
// none.
TEST_F(ScofLookupTest, EmptyDatabaseTable) {
  writeScofieldDatabase(path("empty.mdb"), {});
  lookup.LoadFromFile(path("empty.mdb"));
  EXPECT_TRUE(lookup.Rows().empty());
}

TEST_F(ScofLookupTest, FailedLoadsLeaveTheTableEmpty) {
  { std::ofstream(path("notjet.mdb")) << "this is no database"; }
  // This is a proper database that lacks the table "Scofield", so opening the file works and
  // reading the table must fail.
  dao::DBEngine().CreateDatabase(path("notable.mdb"))->Close();
  const std::pair<std::string, std::string> cases[] = {
      {path("missing.mdb"), "Scofield lookup: invalid path to scofield table: " + path("missing.mdb")},
      {"", "Scofield lookup: invalid path to scofield table: "},
      {path("notjet.mdb"), ""},
      {path("notable.mdb"), ""},
  };
  for (const auto& [file, text] : cases) {
    // Refilling the table before each case ensures that an empty one afterwards comes from this
    // failed load and not from the previous case.
    lookup.LoadDefaults();
    try {
      lookup.LoadFromFile(file);
      ADD_FAILURE() << file << " loaded";
    } catch (const com::ComError& e) {
      // The exact text is compared only where a case gives one; otherwise any description will do,
      // as long as there is one.
      if (!text.empty()) { EXPECT_EQ(e.description(), text); }
      EXPECT_FALSE(e.description().empty()) << file;
    }
    EXPECT_TRUE(lookup.Rows().empty()) << file;
    std::string name = "C 1s";
    EXPECT_EQ(lookup.FindLine(name), nullptr);
  }
  // A failed load doesn't spoil the lookup: the defaults can be brought back on the same object.
  lookup.LoadDefaults();
  EXPECT_EQ(lookup.Rows().size(), 832u);
}

}  // namespace

namespace {

// A peak's ChemicalID is a row of the program database's table: it must name the same line there.
TEST_F(ScofLookupTest, ProgramDatabaseHoldsTheBuiltinRowsInOrder) {
  // The load works on a copy below the machine root, so the program's own database file isn't
  // opened by the test.
  std::filesystem::copy_file(PROGRAM_DATABASE, path("programdb.mdb"));
  lookup.LoadFromFile(path("programdb.mdb"));
  const TScEntries& builtin = ScBuiltinTable();
  // Equal sizes are required before the loop, which uses one index for both tables.
  ASSERT_EQ(lookup.Rows().size(), builtin.size());
  for (std::size_t i = 0; i < builtin.size(); ++i) {
    const ScEntry& got = lookup.Rows()[i];
    const ScEntry& want = builtin[i];
    expectSameLine(got, want, i);
  }
}

}  // namespace
