// The stored preferences of the spectrum tools, reached by member name as the panel's
// script-visible object.
#include <gtest/gtest.h>

#include "SpectrumToolPref.h"
#include "ToolPrefTest.h"
#include "com/Com.h"
#include "testing/PeerProcess.h"

namespace viewer::test {
namespace {

using com::Variant;

// The members are built in order, so the hive stands before the object that reads it, and they go
// in reverse, so the object's pointer is released first. Swapping the two would let the object
// exist without its hive.
class SpectrumToolPrefTest : public ::testing::Test {
 protected:
  // Calls UploadFromRegistry or UpdateRegistry by name with the tool's name by reference;
  // checks that the name comes back unchanged.
  bool call(const char* member, const std::string& toolId) {
    // The member gets a reference to this local Variant, so any write to the name would show here.
    Variant name(toolId);
    const Variant answer = com::callMethod(prefs.get(), member, {Variant::byRef(&name)});
    EXPECT_EQ(name.toString(), toolId);
    return answer.toBool();
  }
  Variant property(const char* name) { return com::getProperty(prefs.get(), name); }
  void setProperty(const char* name, const Variant& value) { com::putProperty(prefs.get(), name, value); }

  ToolPrefHive hive;
  com::ComPtr<IDispatch> prefs =
      com::ComPtr<IDispatch>(static_cast<_SpectrumToolPref*>(com::make<SpectrumToolPref>().get()));
};

// The two lists use different names for the same setting: stored holds the value names in the hive
// with their exact text, properties the member names of the object. For example RemoveP is read as
// RemovePri, and TrnNear as TranNear.
struct FreshTool {
  const char* toolId;
  std::vector<std::pair<const char*, const char*>> stored;
  std::vector<std::pair<const char*, double>> properties;
};

class FreshHive : public SpectrumToolPrefTest, public ::testing::WithParamInterface<FreshTool> {};

// Nothing is stored for the tool beforehand, so a single upload has to do both halves: write the
// defaults as text and load them into the properties. The tool and value names are checked with
// EXPECT, so one run reports all wrong defaults.
TEST_P(FreshHive, UploadWritesEveryDefaultAndLoadsIt) {
  const FreshTool& tool = GetParam();
  EXPECT_TRUE(call("UploadFromRegistry", tool.toolId));
  for (const auto& [name, text] : tool.stored) EXPECT_EQ(storedPref(tool.toolId, name), text) << name;
  for (const auto& [name, value] : tool.properties) EXPECT_EQ(property(name).toDouble(), value) << name;
  // The default of RegName is the tool's own name, and it comes back through RegionName.
  EXPECT_EQ(property("RegionName").toString(), tool.toolId);
}

// The five values stored for each of the three tools below. The list keeps the toolId pointer
// itself and not a copy, so pass a string that outlives the test parameters, such as a literal.
const std::vector<std::pair<const char*, const char*>> kShared(const char* toolId) {
  return {{"OldNameP", "0"}, {"OldNameS", "1"}, {"RemoveP", "0"}, {"RemoveS", "0"}, {"RegName", toolId}};
}

// T is deduced from the first argument alone, so the second can be written as a braced list. The
// first is taken by value, which leaves the caller's list unchanged.
template <class T>
std::vector<T> joined(std::vector<T> first, const std::vector<T>& second) {
  first.insert(first.end(), second.begin(), second.end());
  return first;
}

// Integrate stores just the shared values, so its remaining properties are expected to read 0. For
// the other tools a few properties they do not store are listed too, such as NbrPoints for SatSub,
// to show that they stay 0. The lambda makes the tool's name the test's suffix, so the names must
// differ and hold only characters gtest accepts.
INSTANTIATE_TEST_SUITE_P(
    Tools, FreshHive,
    ::testing::Values(
        FreshTool{"Integrate",
                  kShared("Integrate"),
                  {{"OldNameP", 0},
                   {"OldNameS", 1},
                   {"RemovePri", 0},
                   {"RemoveSec", 0},
                   {"TranNear", 0},
                   {"TranFar", 0},
                   {"UseCapturePram", 0},
                   {"FilterOn", 0},
                   {"SmoothMode", 0},
                   {"NbrPoints", 0}}},
        FreshTool{
            "SatSub",
            joined(kShared("SatSub"), {{"UseCaptVal", "1"}, {"FilterOn", "0"}, {"TrnNear", "1.0"}, {"TrnFar", "1.0"}}),
            {{"UseCapturePram", 1}, {"FilterOn", 0}, {"TranNear", 1.0}, {"TranFar", 1.0}, {"NbrPoints", 0}}},
        FreshTool{"Smooth",
                  joined(kShared("Smooth"), {{"SmoothMode", "0"}, {"NbrPoints", "8"}}),
                  {{"SmoothMode", 0}, {"NbrPoints", 8}, {"UseCapturePram", 0}, {"TranNear", 0}}}),
    [](const auto& info) { return std::string(info.param.toolId); });

// An empty text counts as missing: NbrPoints gets its default "8" in the store as well as in the
// property. A stored "0" is a real value, so OldNameS keeps it although its default is "1".
TEST_F(SpectrumToolPrefTest, AnEmptyValueIsRewrittenAndAStoredZeroKept) {
  storePref("Smooth", "NbrPoints", "");
  storePref("Smooth", "OldNameS", "0");
  EXPECT_TRUE(call("UploadFromRegistry", "Smooth"));
  EXPECT_EQ(storedPref("Smooth", "NbrPoints"), "8");
  EXPECT_EQ(property("NbrPoints").toLong(), 8);
  EXPECT_EQ(storedPref("Smooth", "OldNameS"), "0");
  EXPECT_EQ(property("OldNameS").toLong(), 0);
}

// 1.6 reads as 2, and 2.5 also as 2, its even neighbour, where rounding halves up would give 3.
// The save writes the rounded number, so the stored "1.6" becomes "2".
TEST_F(SpectrumToolPrefTest, IntegersReadHalfEvenAndNegativesSurviveASave) {
  storePref("Add", "OldNameP", "1.6");
  storePref("Add", "RemoveP", "2.5");
  storePref("Add", "RemoveS", "-1");
  call("UploadFromRegistry", "Add");
  EXPECT_EQ(property("OldNameP").toLong(), 2);
  EXPECT_EQ(property("RemovePri").toLong(), 2);
  EXPECT_EQ(property("RemoveSec").toLong(), -1);
  call("UpdateRegistry", "Add");
  EXPECT_EQ(storedPref("Add", "OldNameP"), "2");
  EXPECT_EQ(storedPref("Add", "RemoveS"), "-1");
}

// The C and P names are two doors to one value, tried in both directions: a 1 written as OldNameC
// reads back as OldNameP, then a 0 written as OldNameP reads back as OldNameC.
TEST_F(SpectrumToolPrefTest, TheCurrentNamesShareTheStorageOfThePrimaryOnes) {
  setProperty("OldNameC", Variant(SHORT(1)));
  setProperty("RemoveCur", Variant(SHORT(1)));
  EXPECT_EQ(property("OldNameP").toLong(), 1);
  EXPECT_EQ(property("RemovePri").toLong(), 1);
  setProperty("OldNameP", Variant(SHORT(0)));
  EXPECT_EQ(property("OldNameC").toLong(), 0);
}

// No upload comes first, so what the test does not set is saved from a new object as "0", even
// OldNameS, whose default is "1". A double is written in its short form: 1.0 becomes "1", not the
// default's "1.0". NbrPoints is no value of SatSub, so the save must not create it.
TEST_F(SpectrumToolPrefTest, ASaveWritesEveryValueOfTheToolAsText) {
  setProperty("OldNameC", Variant(SHORT(1)));
  setProperty("RemoveCur", Variant(SHORT(1)));
  setProperty("RegionName", Variant("C1s new"));
  setProperty("TranNear", Variant(1.0));
  setProperty("TranFar", Variant(0.125));
  EXPECT_TRUE(call("UpdateRegistry", "SatSub"));
  const std::vector<std::pair<const char*, const char*>> expected{
      {"OldNameP", "1"},   {"OldNameS", "0"}, {"RemoveP", "1"}, {"RemoveS", "0"},   {"RegName", "C1s new"},
      {"UseCaptVal", "0"}, {"FilterOn", "0"}, {"TrnNear", "1"}, {"TrnFar", "0.125"}};
  for (const auto& [name, text] : expected) EXPECT_EQ(storedPref("SatSub", name), text) << name;
  EXPECT_EQ(storedPref("SatSub", "NbrPoints"), std::nullopt);
}

// Registry key names ignore case, so "satsub" lands in the same key as "SatSub", and RegName is
// found there. The tool's own comparison is exact, so both the upload and the save pass over the
// satellite values.
TEST_F(SpectrumToolPrefTest, OnlyTheExactSatSubReadsTheSatelliteValues) {
  EXPECT_TRUE(call("UploadFromRegistry", "satsub"));
  EXPECT_EQ(storedPref("SatSub", "RegName"), "satsub");
  EXPECT_EQ(storedPref("SatSub", "UseCaptVal"), std::nullopt);
  EXPECT_EQ(property("UseCapturePram").toLong(), 0);
  call("UpdateRegistry", "satsub");
  EXPECT_EQ(storedPref("SatSub", "TrnNear"), std::nullopt);
}

// The load does not roll back. RegName, OldNameP and OldNameS are already in the object when "yes"
// fails to convert, while RemovePri keeps its initial 0. The bad text stays stored and is not
// replaced by a default.
TEST_F(SpectrumToolPrefTest, AStoredTextThatIsNoNumberFailsAfterTheValuesBeforeIt) {
  storePref("Sub", "OldNameP", "1");
  storePref("Sub", "OldNameS", "0");
  storePref("Sub", "RemoveP", "yes");
  storePref("Sub", "RegName", "Diff");
  Variant name("Sub");
  EXPECT_THROW(com::callMethod(prefs.get(), "UploadFromRegistry", {Variant::byRef(&name)}), com::ComError);
  EXPECT_EQ(property("RegionName").toString(), "Diff");
  EXPECT_EQ(property("OldNameP").toLong(), 1);
  EXPECT_EQ(property("OldNameS").toLong(), 0);
  EXPECT_EQ(property("RemovePri").toLong(), 0);
  EXPECT_EQ(storedPref("Sub", "RemoveP"), "yes");
}

// This test stands outside the fixture because ToolPrefHive must not be set up here. The upload
// has to fail on the absent key, and the second check shows that it did not create the key on the
// way.
TEST(SpectrumToolPrefWithoutTarnexKey, FailsAndCreatesNothing) {
  ::testing::TempMachineRoot root;
  auto prefs = com::make<SpectrumToolPref>();
  EXPECT_THROW(prefs->upload("Integrate"), com::ComError);
  EXPECT_FALSE(registry::Key::exists(HKEY_LOCAL_MACHINE, "SOFTWARE\\Corvane\\Tarnex"));
}

// The other process runs before the save and first answers that the value is missing. Its later
// answer "12" can therefore come only from a save that left this process, not from the object's
// own memory.
TEST_F(SpectrumToolPrefTest, AnotherProgramSeesASave) {
  ::testing::PeerProcess peer(TOOL_PREF_PEER, {});
  EXPECT_EQ(peer.ask("Smooth NbrPoints"), "<missing>");
  setProperty("NbrPoints", Variant(LONG(12)));
  setProperty("SmoothMode", Variant(SHORT(1)));
  call("UpdateRegistry", "Smooth");
  EXPECT_EQ(peer.ask("Smooth NbrPoints"), "12");
  EXPECT_EQ(peer.ask("Smooth SmoothMode"), "1");
}

}  // namespace
}  // namespace viewer::test
