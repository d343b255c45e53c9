#pragma once
// The fixture of the report tests: a temporary machine root with the data-reduction, lookup and
// report libraries registered, the lookup reading the program database without asking, and
// Qt's offscreen platform.
#include <gtest/gtest.h>

#include <filesystem>

#include "CompTable.h"
#include "Generator.h"
#include "LineNames.h"
#include "com/Module.h"
#include "registry/Key.h"
#include "tabulontesting/FakeDepthProfile.h"
#include "testing/MachineRootTest.h"
#include "uitesting/UiTest.h"
#include "workbook/BookBuilder.h"

namespace tabulon::test {

using namespace tabulon::testing;

class TabulonTest : public ::testing::MachineRootTest {
 protected:
  TabulonTest() {
    ui::testing::application();
    for (const char* library : {SPECTREL_LIBRARY, XSECTA_LIBRARY, TABULON_LIBRARY})
      EXPECT_EQ(com::registerServerLibrary(library), S_OK);
    auto key = registry::Key::create(HKEY_CURRENT_USER, "Software\\Corvane\\Xsecta");
    key.writeString("Mdb path", PROGRAM_DATABASE);
    key.writeDword("Hide prompt", 1);
    VARIANT_BOOL loaded = VARIANT_FALSE;
    EXPECT_EQ(processLookup().UISearchAndLoad(&loaded), S_OK);
  }

  // The report of the profile in a book that computes its formulas.
  std::shared_ptr<workbook::BookBuilder> bookOf(IDispatch* profile) {
    auto book = std::make_shared<workbook::BookBuilder>((machineRootPath() / "unused.xlsx").string());
    writeReport(book, processLookup(), profile);
    return book;
  }

  static IDispatch* dispatchOf(TFakeDepthProfile* profile) { return static_cast<IDepthProfile*>(profile); }

  // The files of the data folder.
  std::vector<std::string> dataFiles() const {
    std::vector<std::string> out;
    const auto folder = machineRootPath() / "data";
    if (std::filesystem::exists(folder))
      for (const auto& entry : std::filesystem::directory_iterator(folder))
        out.push_back(entry.path().filename().string());
    std::sort(out.begin(), out.end());
    return out;
  }
};

}  // namespace tabulon::test
