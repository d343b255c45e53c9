// The browser's pieces without windows: the object list behind the node ids and the texts
// of the nodes.
#include <gtest/gtest.h>

#include <functional>

#include "NodeTexts.h"
#include "ObjRefStorage.h"
#include "com/Com.h"
#include "comtesting/TestObject.h"

namespace serialize {
namespace {

// Checks the object list and the label functions directly, without a database or a window.
// Failures are compared through a helper that runs a call and turns a thrown com::ComError into
// its vbNumber, with 0 for a call that returned; another kind of exception passes through and
// fails the test. The list test follows one storage from filling to clearing, so its steps depend
// on their order, while the label tests walk tables of independent cases.
long errorOf(const std::function<void()>& call, std::string* source = nullptr, std::string* text = nullptr) {
  try {
    call();
  } catch (const com::ComError& e) {
    if (source) *source = e.source();
    if (text) *text = e.description();
    return e.vbNumber();
  }
  return 0;
}

TEST(ObjRefStorage, IdsArePositionsFromOneUntilCleared) {
  TObjRefStorage storage;
  auto first = com::make<comtest::TestObject>();
  auto second = com::make<comtest::TestObject>();
  EXPECT_EQ(storage.Add(com::ComPtr<IDispatch>(first.get())), 1);
  EXPECT_EQ(storage.Add(com::ComPtr<IDispatch>(second.get())), 2);
  EXPECT_EQ(storage.Add(com::ComPtr<IDispatch>(first.get())), 3);
  EXPECT_EQ(storage.Count(), 3);
  EXPECT_TRUE(com::isSameObject(storage.Fetch(2).get(), static_cast<IDispatch*>(second.get())));
  EXPECT_EQ(storage.FetchId(static_cast<IDispatch*>(first.get())), 1) << "the first entry of that object";
  // An object that was not added gives 0, which cannot be mistaken for an id because ids start at
  // 1.
  EXPECT_EQ(storage.FetchId(static_cast<IDispatch*>(com::make<comtest::TestObject>().get())), 0);

  std::string source, text;
  EXPECT_EQ(errorOf([&] { storage.Fetch(4); }, &source, &text), 6666);
  EXPECT_EQ(source, "ObjRefStorage");
  EXPECT_EQ(text, "Invalid index");
  EXPECT_EQ(errorOf([&] { storage.Fetch(0); }), 9) << "the list's own error";

  storage.Clear();
  EXPECT_EQ(storage.Count(), 0);
  EXPECT_EQ(errorOf([&] { storage.Fetch(1); }), 6666);
  // Numbering starts over, so an id kept from before Clear can name another object: second was 2
  // and is now 1.
  EXPECT_EQ(storage.Add(com::ComPtr<IDispatch>(second.get())), 1);
}

TEST(NodeTexts, SpectraAreLabelledByNameOrPositionWithTheirRange) {
  struct Case {
    const char* name;
    long position;
    double lbe, ww;
    long npts;
    const char* label;
  };
  // The upper end is lbe + ww, shown to one decimal: 0.34 + 10 = 10.34 prints as 10.3. Zeros next
  // to the point are dropped, so 280 prints as "280." and 0 or 0.04 as a bare point.
  const Case cases[] = {
      {"", 2, 280.5, 10, 101, "Region2(280.5-290.5 eV, 101 pts)"},
      {"C 1s", 1, 280.5, 10, 101, "C 1s(280.5-290.5 eV, 101 pts)"},
      {"", 1, 0.34, 10, 5, "Region1(.3-10.3 eV, 5 pts)"},
      {"O 1s", 3, 280, 12, 7, "O 1s(280.-292. eV, 7 pts)"},
      {"x", 1, 0, 0.04, 0, "x(.-. eV, 0 pts)"},
  };
  for (const Case& c : cases) EXPECT_EQ(spectrumLabel(c.name, c.position, c.lbe, c.ww, c.npts), c.label) << c.label;
}

TEST(NodeTexts, ProjectsAndExperimentsAreTrimmedAndProjectsCompareWithoutCase) {
  EXPECT_EQ(projectLabel("  Alpha "), "Project:Alpha");
  EXPECT_EQ(experimentLabel(" run 1  "), "Experiment: run 1");
  struct Case {
    const char* a;
    const char* b;
    bool same;
  };
  const Case cases[] = {{"Alpha", "ALPHA", true},
                        {" Alpha", "alpha  ", true},
                        {"Alpha", "Alpha2", false},
                        {"", "  ", true},
                        {"A B", "AB", false}};
  for (const Case& c : cases) EXPECT_EQ(sameProject(c.a, c.b), c.same) << c.a << "|" << c.b;
}

}  // namespace
}  // namespace serialize
