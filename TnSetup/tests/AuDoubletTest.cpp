// The choice of the Au 4f doublet among fitted peaks, on the data-reduction library's own objects.
#include <gtest/gtest.h>

#include <optional>
#include <vector>

#include "AuDoublet.h"
#include "com/Module.h"
#include "testing/MachineRootTest.h"

namespace setup_test {
namespace {

using namespace setup;

// Builds peak lists through the library's COM objects and checks which two peaks FindAuDoublet
// picks and what score a Doublet gives a pair. Energies come back lower one first, whatever the
// list order. The score adds the squared misfit of the separation from 3.68 to that of the area
// ratio, so the smallest score wins. The constructor registers the library first, because the
// peaks are created by their registered names.
class AuDoubletTest : public ::testing::MachineRootTest {
 protected:
  AuDoubletTest() { EXPECT_EQ(com::registerServerLibrary(SPECTREL_LIBRARY), S_OK); }

  struct Fitted {
    double be, area;
  };
  static com::ComPtr<IPeakList> list(const std::vector<Fitted>& fitted) {
    auto group = com::createObject<ICompositionGroup>("Spectrel.CompositionGroup");
    com::ComPtr<IPeakList> peaks;
    COM_CHECK(group->get_Peaks(peaks.out()));
    for (const Fitted& f : fitted) {
      auto peak = com::createObject<IPeak>("Spectrel.Peak");
      COM_CHECK(peak->put_Area(f.area));
      COM_CHECK(peak->put_Be(f.be));
      COM_CHECK(peaks->Add(peak.get()));
    }
    return peaks;
  }
};

TEST_F(AuDoubletTest, ThePairNearestTheDoubletIsChosen) {
  struct Case {
    const char* name;
    std::vector<Fitted> peaks;
    std::optional<std::pair<double, double>> pair;
  };
  // In the equal energies case the separation 0 misses 3.68 by far less than the 115 between 85
  // and 200, so the two peaks at 85 win.
  const Case cases[] = {
      {"two in order", {{83.98, 1}, {87.66, 1}}, std::pair(83.98, 87.66)},
      {"two, higher first, areas ignored", {{90.0, 100}, {80.0, 1}}, std::pair(80.0, 90.0)},
      {"three", {{83.98, 4}, {84.60, 1}, {87.66, 3.15}}, std::pair(83.98, 87.66)},
      {"three listed backwards", {{87.66, 3.15}, {84.60, 1}, {83.98, 4}}, std::pair(83.98, 87.66)},
      // 80/83.68 has no positive 4f5 area and ranks behind a worse separation.
      {"no 4f5 area", {{80.0, 4}, {83.68, 0}, {90.0, 4}, {93.5, 3.15}}, std::pair(90.0, 93.5)},
      // Two pairs of one score: the one made first.
      {"equal scores", {{80.0, 1}, {83.5, 1}, {90.0, 1}, {93.5, 1}}, std::pair(80.0, 83.5)},
      {"equal energies", {{85.0, 1}, {85.0, 2}, {200.0, 1}}, std::pair(85.0, 85.0)},
      {"one peak", {{83.98, 1}}, std::nullopt},
      {"none", {}, std::nullopt},
  };
  for (const Case& c : cases) {
    // -1 matches no expected energy, so an output left unwritten on success shows up.
    double be4f7 = -1, be4f5 = -1;
    const auto peaks = list(c.peaks);
    EXPECT_EQ(FindAuDoublet(peaks.get(), be4f7, be4f5), c.pair.has_value()) << c.name;
    if (c.pair) {
      EXPECT_DOUBLE_EQ(be4f7, c.pair->first) << c.name;
      EXPECT_DOUBLE_EQ(be4f5, c.pair->second) << c.name;
    }
  }
  double be4f7 = 0, be4f5 = 0;
  EXPECT_FALSE(FindAuDoublet(nullptr, be4f7, be4f5));
}

TEST_F(AuDoubletTest, ADoubletScoresItsSeparationAndAreaRatio) {
  const auto peaks = list({{87.0, 2}, {83.0, 3}, {84.0, 0}});
  com::ComPtr<IPeak> a, b, c;
  COM_CHECK(peaks->get_Item(1, a.out()));
  COM_CHECK(peaks->get_Item(2, b.out()));
  COM_CHECK(peaks->get_Item(3, c.out()));
  const Doublet doublet(a.get(), b.get());
  EXPECT_EQ(doublet.first(), b.get());
  EXPECT_EQ(doublet.second(), a.get());
  // Peak b at 83 with area 3 is the lower one, a at 87 has area 2: separation 4.0, ratio 3/2 =
  // 1.5.
  EXPECT_DOUBLE_EQ(doublet.score(), (4.0 - 3.68) * (4.0 - 3.68) + (1.5 - kAu4fAreaRatio) * (1.5 - kAu4fAreaRatio));
  // Peak c has area 0, so the ratio counts as 1e6 instead of a division by zero, which ranks such
  // a pair behind plausible ones.
  const Doublet noArea(b.get(), c.get());
  EXPECT_DOUBLE_EQ(noArea.score(), (1.0 - 3.68) * (1.0 - 3.68) + (1e6 - kAu4fAreaRatio) * (1e6 - kAu4fAreaRatio));
}

}  // namespace
}  // namespace setup_test
