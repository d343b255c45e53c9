// The choice of strong descriptors and of the single fitted peak, on the data-reduction
// library's own objects, and the table of supply constants.
#include <gtest/gtest.h>

#include <vector>

#include "ControlForm2.h"
#include "com/Module.h"
#include "testing/MachineRootTest.h"
#include "dialogstesting/ScriptedDialogs.h"

namespace setup_test {
namespace {

using namespace setup;

// Checks three functions of the setup library by comparing their results with tables of worked
// cases. Each peak test builds a collection or a group from plain numbers with a helper, passes it
// to SelectStrongDescriptors or FindSinglePeak, and reads the result back through the COM
// interfaces. The fixture registers the data-reduction library first, because the helpers create
// their objects by program name. The table of supply constants needs no COM object and so runs
// without the fixture.
class ReferencePeakTest : public ::testing::MachineRootTest {
 protected:
  ReferencePeakTest() { EXPECT_EQ(com::registerServerLibrary(SPECTREL_LIBRARY), S_OK); }

  // Gives the descriptors means of 101, 102 and so on in the order of the list, so members of
  // equal height still differ.
  static com::ComPtr<IPeakDescriptorCollection> descriptors(const std::vector<double>& heights) {
    auto collection = com::createObject<IPeakDescriptorCollection>("Spectrel.PeakDescriptorCollection");
    double mean = 100;
    for (double height : heights) {
      auto descriptor = com::createObject<IPeakDescriptor>("Spectrel.PeakDescriptor");
      COM_CHECK(descriptor->put_Height(height));
      COM_CHECK(descriptor->put_Mean(mean += 1));
      COM_CHECK(collection->Add(descriptor.get()));
    }
    return collection;
  }
  // Items are numbered from 1. The height is read as a LONG although it was put as a double, so
  // the cases keep to whole heights.
  static std::vector<LONG> heights(IPeakDescriptorCollection* collection) {
    std::vector<LONG> found;
    LONG count = 0;
    COM_CHECK(collection->get_Count(&count));
    for (LONG i = 1; i <= count; ++i) {
      com::ComPtr<IPeakDescriptor> descriptor;
      COM_CHECK(collection->get_Item(com::Variant(i), descriptor.out()));
      LONG height = 0;
      COM_CHECK(descriptor->get_Height(&height));
      found.push_back(height);
    }
    return found;
  }
  // The peaks go into the list that the group itself hands out, so adding to it fills the group.
  static com::ComPtr<ICompositionGroup> group(const std::vector<double>& areas) {
    auto group = com::createObject<ICompositionGroup>("Spectrel.CompositionGroup");
    com::ComPtr<IPeakList> peaks;
    COM_CHECK(group->get_Peaks(peaks.out()));
    double be = 120;
    for (double area : areas) {
      auto peak = com::createObject<IPeak>("Spectrel.Peak");
      COM_CHECK(peak->put_Area(area));
      COM_CHECK(peak->put_Be(be += 1));
      COM_CHECK(peaks->Add(peak.get()));
    }
    return group;
  }
  static double area(IPeak* peak) {
    double value = 0;
    COM_CHECK(peak->get_Area(&value));
    return value;
  }

  ui::ScriptedDialogs dialogs;
};

TEST_F(ReferencePeakTest, StrongDescriptorsAreCopiesTallestFirstAtLeastAHundredthOfTheTallest) {
  struct Case {
    std::vector<double> heights;
    std::vector<LONG> kept;
  };
  // A member other than the tallest stays when its height is positive and the tallest divided by
  // it is below 100. With 800 on top, 9 stays (88.9) while 0 and -5 go. Exactly a hundredth is
  // dropped.
  const Case cases[] = {
      {{10, 1000, 9, 500}, {1000, 500}},  // 1000 / 10 = 100 is not below 100
      {{300, 300}, {300, 300}},
      {{0, 800, -5, 9}, {800, 9}},
      {{0, 0}, {0}},  // the tallest stays whatever its height
      {{-3, -7}, {-3}},
  };
  for (const Case& c : cases) {
    const auto collection = descriptors(c.heights);
    const auto strong = SelectStrongDescriptors(collection.get());
    EXPECT_NE(strong.get(), collection.get());
    EXPECT_EQ(heights(strong.get()), c.kept) << ::testing::PrintToString(c.heights);
  }
  // The originals stay in their collection.
  const auto collection = descriptors({10, 1000});
  // The result is dropped on purpose: the call must neither reorder its input nor remove the 10
  // from it.
  SelectStrongDescriptors(collection.get());
  EXPECT_EQ(heights(collection.get()), (std::vector<LONG>{10, 1000}));
}

// There is no copy here, unlike with two members or more, so a caller that changes the result
// changes its own collection.
TEST_F(ReferencePeakTest, AFewerThanTwoMemberCollectionIsReturnedItself) {
  for (const auto& list : {std::vector<double>{}, std::vector<double>{7}}) {
    const auto collection = descriptors(list);
    EXPECT_EQ(SelectStrongDescriptors(collection.get()).get(), collection.get());
  }
}

TEST_F(ReferencePeakTest, ASinglePeakIsOneWithoutAnotherOfMoreThanA25thOfItsArea) {
  struct Case {
    std::vector<double> areas;
    bool single;
    double chosen;
  };
  // The limit is the largest area divided by 25: for 2500 it is 100, so a second peak of 100
  // leaves it single and one of 101 does not. The largest peak is handed out in both cases.
  const Case cases[] = {
      {{-4}, true, -4},  // one peak of any area
      {{0.5}, true, 0.5},
      {{100, 2500}, true, 2500},
      {{2500, 101}, false, 2500},
      {{900, 900}, false, 900},
      {{0, 2500, -300}, true, 2500},  // areas of zero or below never count
      {{2500, 20, 101}, false, 2500},
  };
  for (const Case& c : cases) {
    com::ComPtr<IPeakList> list;
    com::ComPtr<IPeak> peak;
    const auto fitted = group(c.areas);
    EXPECT_EQ(FindSinglePeak(fitted.get(), list, peak), c.single) << ::testing::PrintToString(c.areas);
    // Stops the test here on a null peak, which the next line would read.
    ASSERT_TRUE(peak);
    EXPECT_EQ(area(peak.get()), c.chosen);
    // The list handed out is the group's whole list, including the peaks that the choice passed
    // over.
    LONG count = 0;
    COM_CHECK(list->get_Count(&count));
    EXPECT_EQ(count, static_cast<LONG>(c.areas.size()));
  }
}

TEST_F(ReferencePeakTest, NoGroupOrNoPeakFindsNothing) {
  com::ComPtr<IPeakList> list;
  // Starts as a real peak, so that the null found afterwards shows that the function cleared it.
  com::ComPtr<IPeak> peak = com::createObject<IPeak>("Spectrel.Peak");
  EXPECT_FALSE(FindSinglePeak(nullptr, list, peak));
  ASSERT_TRUE(list);
  // Starts at -1, so the 0 must come from the empty list, which is handed out even without a
  // group.
  LONG count = -1;
  COM_CHECK(list->get_Count(&count));
  EXPECT_EQ(count, 0);
  EXPECT_FALSE(peak);
  peak = com::createObject<IPeak>("Spectrel.Peak");
  EXPECT_FALSE(FindSinglePeak(group({}).get(), list, peak));
  EXPECT_FALSE(peak);
}

TEST(DacConstantNameTest, SupplyTypeAndRangeNameTheConstant) {
  struct Case {
    long type, range;
    const char* name;
  };
  // Types 0 and 1 get their name even with the odd ranges 7 and -1. Type 2 picks by range 0 to 2,
  // and what lies outside gives null.
  const Case cases[] = {
      {0, 7, "Cal_V0_Q41"},      {1, -1, "Cal_V0_Q41"},     {2, 0, "Cal_V0_300_Q46"},
      {2, 1, "Cal_V0_1500_Q46"}, {2, 2, "Cal_V0_3000_Q46"}, {2, 3, nullptr},
      {2, -1, nullptr},          {3, 0, nullptr},           {-1, 0, nullptr},
  };
  for (const Case& c : cases) {
    const char* name = DacConstantName(c.type, c.range);
    // A std::string must not be built from null, so null is compared as "none".
    EXPECT_EQ(name ? std::string(name) : "none", c.name ? std::string(c.name) : "none") << c.type << " " << c.range;
  }
}

}  // namespace
}  // namespace setup_test
