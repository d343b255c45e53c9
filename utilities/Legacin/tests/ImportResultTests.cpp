// The log line of one import, from what the serializer answered and the document's entries.
#include <gtest/gtest.h>

#include "ImportResult.h"
#include "com/Dispatch.h"
#include "com/Module.h"
#include "testing/MachineRootTest.h"

namespace legacin::test {
namespace {

class ImportResultTest : public ::testing::MachineRootTest {
 protected:
  ImportResultTest() { COM_CHECK(com::registerServerLibrary(SPECTREL_LIBRARY)); }
};

TEST_F(ImportResultTest, TheLineNamesTheFileTheDatabaseAndWhatWasNotSaved) {
  const struct {
    const char* caseName;
    long docId;
    const char* entry;  // the document's "RawDataUnit" entry as a text, or none
    const char* expected;
  } cases[] = {
      {"saved without the entry", 7, nullptr, "\r\nSaved /d/f.mrs to /d/p.mdb"},
      {"an entry that is no unit", 7, "P:E", "\r\nSaved /d/f.mrs to /d/p.mdb"},
      {"nothing saved", 0, nullptr, "\r\nNot saved /d/f.mrs: Empty data set not saved"},
  };
  for (const auto& c : cases) {
    auto fresh = com::createObject<IEDoc>("Spectrel.EDoc");
    if (c.entry) {
      com::ComPtr<IPropertyList> properties;
      COM_CHECK(fresh->get_Properties(properties.out()));
      COM_CHECK(properties->Add(com::Bstr("RawDataUnit"), com::Variant(c.entry)));
    }
    EXPECT_EQ(ImportResult("/d/f.mrs", "/d/p.mdb", c.docId, "Empty data set not saved", fresh.get()), c.expected)
        << c.caseName;
  }
}

}  // namespace
}  // namespace legacin::test
