/*
 * Checks the report generator along two paths. The `execute` tests run the registered COM object
 * and read back the workbook file it leaves in the data folder, while the `bookOf` tests write the
 * same report into a book in memory whose formulas can be evaluated. `twoCycles` supplies the
 * shared input, and the cell addresses and row steps expected here follow from its two peaks per
 * cycle. Each test relies on the fixture having registered the libraries, loaded the lookup and
 * provided a machine root of its own, so the first report takes the plain file name.
 */
#include <clocale>
#include <cmath>

#include "TabulonTest.h"
#include "testing/PeerProcess.h"
#include "sheettesting/OpenpyxlListing.h"

namespace tabulon::test {
namespace {

// Two cycles: C 1s and O 1s, then C 1s and a line by its table row.
com::ComPtr<TFakeDepthProfile> twoCycles() {
  // O 1s occurs only in cycle 1 and row 5 only in cycle 2, so the summary gets gaps at D3 and C4.
  // The second C 1s gives an exponent but no sensitivity factor, and the other peaks give no
  // exponent. A change here moves the addresses and numbers expected in the tests below.
  return makeProfile({{{.cycle = 1,
                        .scans = 4,
                        .peaks = {{.displayName = "C 1s", .be = 284.6, .area = 5000, .sensitivityFactor = 1},
                                  {.displayName = "O 1s", .be = 531.2, .area = 9000, .sensitivityFactor = 2.93}}}},
                      {{.cycle = 2,
                        .scans = 8,
                        .peaks = {{.displayName = "C 1s", .be = 284.8, .area = 3000, .sensFactorExp = 0.75},
                                  {.chemicalId = "5", .be = 710.2, .area = 12000, .sensitivityFactor = 16.4}}}}});
}

class Generator : public TabulonTest {
 protected:
  // Execute late bound, the profile passed by reference.
  void execute(IDispatch* profile) {
    auto generator = com::createObject<IDispatch>("Tabulon.Generator");
    VARIANT byRef;
    // The argument is a pointer to the caller's object variable, so a null profile arrives as a
    // reference to Nothing. The parameter itself is the variable referred to, and it outlives the
    // call.
    byRef.vt = VT_BYREF | VT_DISPATCH;
    byRef.ppdispVal = &profile;
    com::callMethod(generator.get(), "Execute", {com::Variant(byRef)});
  }
  std::string reportPath() const { return (machineRootPath() / "data" / "CompositionReport.xlsx").string(); }
};

TEST_F(Generator, TheWrittenReportHoldsTablesFormulasNamesAndChartSheets) {
  auto profile = twoCycles();
  execute(dispatchOf(profile.get()));
  // The heading must be the name found for table row 5. If the lookup handed the id back, the
  // expected texts below would be built from "5" and prove nothing about naming.
  const std::string fifth = lineOf(processLookup(), "5");
  ASSERT_NE(fifth, "5");
  const std::string cells = sheet::testing::openpyxlListing(reportPath(), true);
  // Each expected text must appear unbroken in the listing, so it also shows which cells are
  // empty: B4 followed directly by D4 means that cycle 2 has no O 1s value. Summary cells are
  // references into the composition tables, whose data rows are 3 to 4 and 9 to 10.
  for (const std::string& expected :
       {std::string("sheet Summary\nA1 'Summary Table for BindingEnergy'\nB2 'C 1s'\nC2 'O 1s'\nD2 '") + fifth +
            "'\nA3 'Cycle_1'\nB3 \"='Composition Tables'!$C$3\"\nC3 \"='Composition Tables'!$C$4\"\n"
            "A4 'Cycle_2'\nB4 \"='Composition Tables'!$C$9\"\nD4 \"='Composition Tables'!$C$10\"\n"
            "A6 'Summary Table for Area'\n",
        std::string("A11 'Summary Table for AtomPct'\n"),
        std::string("sheet Composition Tables\nA1 'Composition table for cycle 1'\nA2 'Name'\nB2 'Line'\n"
                    "C2 'Be'\nD2 'Fwhm'\nE2 'Height'\nF2 'Area'\nG2 'CrossSection'\nH2 'RelArea'\nI2 'Atom%'\n"
                    "J2 'ScanTime'\nK2 'AdjCs'\nA3 'C 1s'\nC3 284.6\n"),
        std::string("H3 '=F3/K3/J3'\nI3 '=100*H3/sum($H$3:$H$4)'\nJ3 4\nK3 '=G3*((1486.60-C3)/(1486.60-284.6))^.7'\n"),
        std::string("A7 'Composition table for cycle 2'\n"),
        std::string("I9 '=100*H9/sum($H$9:$H$10)'\nJ9 8\nK9 '=G9*((1486.60-C9)/(1486.60-284.6))^.75'\nA10 '") + fifth +
            "'\n",
        std::string("name Cycle_1 'Composition Tables'!$A$3:$K$4\nname Cycle_2 'Composition Tables'!$A$9:$K$10\n"
                    "name Summary_Area Summary!$A$8:$D$9\nname Summary_AtomPct Summary!$A$13:$D$14\n"
                    "name Summary_BindingEnergy Summary!$A$3:$D$4\n")})
    EXPECT_NE(cells.find(expected), std::string::npos) << expected << "\nin\n" << cells;

  const std::string charts = sheet::testing::openpyxlChartSheets(reportPath());
  EXPECT_NE(charts.find("sheets ['Summary', 'Composition Tables', 'Binding Energy', 'Area', 'Atom%']\n"),
            std::string::npos)
      << charts;
  // One series per line, in columns B to D, each taking its name from heading row 12 and its
  // categories from the cycle names in A13:A14.
  EXPECT_NE(charts.find("chart sheet Atom% lineChart 3\n"
                        "series Summary!$B$12 Summary!$A$13:$A$14 Summary!$B$13:$B$14 None solid\n"
                        "series Summary!$C$12 Summary!$A$13:$A$14 Summary!$C$13:$C$14 None solid\n"
                        "series Summary!$D$12 Summary!$A$13:$A$14 Summary!$D$13:$D$14 None solid\n"),
            std::string::npos)
      << charts;
}

TEST_F(Generator, AReportAlreadyThereIsKeptAndTheNextNameTaken) {
  execute(nullptr);
  execute(nullptr);
  // The names come sorted, and '-' sorts before '.', so the second report is listed first.
  EXPECT_EQ(dataFiles(), (std::vector<std::string>{"CompositionReport-1.xlsx", "CompositionReport.xlsx"}));
  const std::string cells = sheet::testing::openpyxlChartSheets(reportPath());
  EXPECT_NE(cells.find("sheets ['Composition Tables']\n"), std::string::npos) << cells;
}

TEST_F(Generator, AScriptClientInItsOwnProcessFindsTheClassesThroughTheirRegistration) {
  std::string progId;
  ASSERT_EQ(com::ProgIDFromCLSID(CLSID_Generator, progId), S_OK);
  EXPECT_EQ(progId, "Tabulon.Generator");
  // The client's first call passes Nothing and succeeds; the second passes an object that is no
  // depth profile. The last output line agrees with the report's columns: Atom% is column 9 (I)
  // and AdjCs column 11 (K).
  EXPECT_EQ(::testing::runCommand(TABULON_SCRIPT_CLIENT),
            std::make_pair(0, std::string("done\nTabulon.Generator|Type mismatch\nAtom% 11\n")));
  // The one file is from the call with Nothing; the failed call adds none.
  EXPECT_EQ(dataFiles(), std::vector<std::string>{"CompositionReport.xlsx"});
}

TEST_F(Generator, AtomicPercentagesAreThoseOfAHandCalculationAndAddUpToAHundred) {
  auto profile = twoCycles();
  auto book = bookOf(dispatchOf(profile.get()));
  struct Peak {
    double area, cs, be, exponent, scans;
  };
  // Values the profile omits appear here as the numbers the report has to use: factor 1 and
  // exponent 0.7. For cycle 1 the relative areas are 5000 / 1 / 4 = 1250 and 9000 / 2.495 / 4 =
  // about 902, which gives about 58.1 and 41.9 percent.
  const std::vector<std::vector<Peak>> cycles = {{{5000, 1, 284.6, 0.7, 4}, {9000, 2.93, 531.2, 0.7, 4}},
                                                 {{3000, 1, 284.8, 0.75, 8}, {12000, 16.4, 710.2, 0.7, 8}}};
  int row = 3;
  for (const auto& peaks : cycles) {
    std::vector<double> relative;
    for (const Peak& p : peaks)
      relative.push_back(p.area / (p.cs * std::pow((1486.6 - p.be) / (1486.6 - 284.6), p.exponent)) / p.scans);
    double total = 0;
    for (double r : relative) total += r;
    double sum = 0;
    for (std::size_t k = 0; k < peaks.size(); ++k, ++row) {
      // Sheets count from 0 here, so 1 is Composition Tables, while rows and columns count from 1;
      // column 9 is Atom%.
      const double atomPct = book->book().valueAt(1, row, 9).number;
      EXPECT_NEAR(atomPct, 100 * relative[k] / total, 1e-9 * atomPct) << "row " << row;
      sum += atomPct;
    }
    EXPECT_NEAR(sum, 100, 1e-9);
    // After rows 3 and 4 the counter stands at 5; four more rows lead past the next table's title
    // in row 7 and its headings in row 8, to row 9.
    row += 4;
  }
}

TEST_F(Generator, CellsAndFormulasAreTheSameUnderAGermanLocale) {
  auto profile = twoCycles();
  auto plain = bookOf(dispatchOf(profile.get()));
  // The name is copied into a string because a later `setlocale` call may overwrite the text the
  // pointer refers to.
  const std::string previous = std::setlocale(LC_ALL, nullptr);
  // German writes a decimal comma, so a number formatted by the C locale would turn 284.6 into
  // 284,6 within a formula.
  ASSERT_NE(std::setlocale(LC_ALL, "de_DE.UTF-8"), nullptr);
  auto german = bookOf(dispatchOf(profile.get()));
  std::setlocale(LC_ALL, previous.c_str());
  const auto& a = plain->book();
  const auto& b = german->book();
  ASSERT_EQ(a.numSheets(), b.numSheets());
  for (int s = 0; s < a.numSheets(); ++s)
    for (const auto& [key, cell] : a.sheets()[s].cells) {
      const sheet::Cell* other = b.sheets()[s].find(key.row, key.col);
      ASSERT_NE(other, nullptr);
      // A cell without a formula counts as empty text, so a formula that became a plain value
      // under one locale shows up as well.
      EXPECT_EQ(cell.formula ? cell.formula->text() : "", other->formula ? other->formula->text() : "");
      EXPECT_EQ(a.valueAt(s, key.row, key.col), b.valueAt(s, key.row, key.col));
    }
}

TEST_F(Generator, AFailureBeforeTheTableRangesEndsExecuteWithItsTextAndLeavesNoFile) {
  auto notADataset = makeProfile({{{.peaks = {{.displayName = "C 1s"}}}}});
  // The wrong item, a plain number 7, comes last, behind a good cycle and an empty one, so the
  // failure strikes after earlier cycles were acceptable.
  notADataset->cycles_->items.emplace_back(static_cast<IDepthProfileCycle*>(makeCycle({}).get()));
  auto cycle = makeCycle({{.peaks = {{}}}});
  cycle->items.emplace_back(com::Variant(7L));
  notADataset->cycles_->items.emplace_back(static_cast<IDepthProfileCycle*>(cycle.get()));
  // The NaN area belongs to the second peak, which falls in row 4 because data starts in row 3;
  // the error text names that row.
  auto notANumber = makeProfile({{{.peaks = {{.displayName = "C 1s"}, {.area = std::nan("")}}}}});
  auto failing = makeProfile({});
  failing->failure = "Cycles: the profile is being edited";
  struct Case {
    TFakeDepthProfile* profile;
    std::string text;
  };
  for (const Case& c : {Case{notADataset.get(), "Type mismatch"}, Case{failing.get(), failing->failure.value()},
                        Case{notANumber.get(), "Composition Tables row 4: Invalid number"}}) {
    try {
      execute(dispatchOf(c.profile));
      // Reached only when `execute` returns normally, since an error leaves the block at once.
      ADD_FAILURE() << "no error for " << c.text;
    } catch (const com::ComError& e) {
      EXPECT_EQ(e.description(), c.text);
      EXPECT_EQ(e.source(), "Tabulon.Generator");
    }
  }
  EXPECT_EQ(dataFiles(), std::vector<std::string>{});
}

}  // namespace
}  // namespace tabulon::test
