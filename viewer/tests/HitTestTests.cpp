/*
 * Checks which annotation is found at a pixel, and which lines of an element table become marks.
 * The hit tests place bound annotations on the document, a dataset or a peak at known pixels, then
 * search through FindAnnotationAt and look at both the object returned and the part that was hit.
 * The mark tests reuse the same shown spectrum with two peaks, pass a small line table to the
 * marking functions and read the resulting marks from the collection of the DataMarkObject.
 */
#include <gtest/gtest.h>

#include "Access.h"
#include "DataMarkObject.h"
#include "Defaults.h"
#include "OverlayTest.h"
#include "ViewerPrivate.h"

namespace viewer::test {
namespace {

class HitTest : public OverlayTest {
 protected:
  HitTest() : spectrum(shown(twoPeaks())), doc(objectOf(control(), "cdoc").query<IEDoc>()) {}

  // A bound annotation whose anchor and label points stand at these pixels.
  com::ComPtr<IDispatch> placed(IDispatch* owner, float sx, float sy, float sdx, float sdy) {
    auto annotation = com::createObject<IDispatch>("Spectrel.Annotation");
    putProperty(annotation.get(), "Visible", Variant(true));
    // The annotation first joins its owner's collection and is then bound by addAnnotExt;
    // binding() below fetches the object made for it, which carries the positions.
    callMethod(objectOf(owner, "Annotations").get(), "Add", {Variant(annotation.get())});
    callMethod(control(), "addAnnotExt", {Variant(annotation.get()), Variant(owner)});
    auto text = binding(annotation.get());
    putProperty(text.get(), "Spec", Variant(static_cast<IDispatch*>(nullptr)));
    // SX and SY are the anchor, SDX and SDY the label. They are written last, over whatever the
    // binding set.
    for (auto [name, value] : {std::pair{"SX", sx}, std::pair{"SY", sy}, std::pair{"SDX", sdx}, std::pair{"SDY", sdy}})
      putProperty(text.get(), name, Variant(value));
    return text;
  }
  // On a hit, which becomes 1 for the label and 0 for the anchor; on a miss it keeps the caller's
  // value. The tests start it at -1 to tell these apart.
  com::ComPtr<IDispatch> find(short x, short y, short& which) { return FindAnnotationAt(doc.get(), x, y, which); }

  com::ComPtr<IDispatch> spectrum;
  com::ComPtr<IEDoc> doc;
};

struct HitCase {
  short x;
  short y;
  bool hit;
};

class HotSpot : public HitTest, public ::testing::WithParamInterface<HitCase> {};

// The anchor stands far off at 400, 400, so a hit can only come from the label.
TEST_P(HotSpot, StrictBoxAroundTheLabelPoint) {
  putProperty(control(), "HotspotSize", Variant(short{8}));
  auto text = placed(spectrum.get(), 400, 400, 100, 50);
  short which = -1;
  EXPECT_EQ(find(GetParam().x, GetParam().y, which) == text, GetParam().hit);
  EXPECT_EQ(which, GetParam().hit ? 1 : -1);
}

// With a hotspot of 8 a point hits when it is less than 8 pixels away in both directions: 107, 43
// is 7 off each way and hits, 108, 50 is exactly 8 off and misses. 93, 57 hits although it is
// nearly 10 pixels away in a straight line, so the area is a square and not a circle.
INSTANTIATE_TEST_SUITE_P(Points, HotSpot,
                         ::testing::Values(HitCase{100, 50, true}, HitCase{107, 43, true}, HitCase{108, 50, false},
                                           HitCase{92, 50, false}, HitCase{100, 58, false}, HitCase{93, 57, true}));

// Annotations are added at the same pixels in reverse order of precedence. Each new one must win
// over those already there, which proves the order without removing any.
TEST_F(HitTest, DocumentFirstThenDatasetsThenPeaks) {
  putProperty(control(), "HotspotSize", Variant(short{8}));
  auto group = area(spectrum.get());
  auto peak = peaksOf(group.get()).front();
  auto onPeak = placed(peak.get(), 200, 200, 100, 100);
  short which = -1;
  EXPECT_EQ(find(100, 100, which), onPeak);
  EXPECT_FALSE(find(200, 200, which)) << "a peak's label is never picked by its anchor";
  auto onDataset = placed(spectrum.get(), 200, 200, 100, 100);
  EXPECT_EQ(find(100, 100, which), onDataset);
  EXPECT_FALSE(find(200, 200, which)) << "a dataset's anchor needs LowerMovable";
  // Needed for the dataset's anchor; the document's annotation below is found by its anchor
  // without it.
  putProperty(onDataset.get(), "LowerMovable", Variant(true));
  EXPECT_EQ(find(200, 200, which), onDataset);
  EXPECT_EQ(which, 0);
  auto onDocument = placed(objectOf(control(), "cdoc").get(), 200, 200, 100, 100);
  EXPECT_EQ(find(100, 100, which), onDocument);
  EXPECT_EQ(find(200, 200, which), onDocument);
  EXPECT_EQ(which, 0);
}

TEST_F(HitTest, HiddenAndUnboundAnnotationsAreNotFound) {
  auto text = placed(spectrum.get(), 400, 400, 100, 100);
  auto unbound = com::createObject<IDispatch>("Spectrel.Annotation");
  putProperty(unbound.get(), "Visible", Variant(true));
  // Goes into the document's collection, which is searched first, so the search really meets it
  // before it reaches the bound one.
  callMethod(objectOf(objectOf(control(), "cdoc").get(), "Annotations").get(), "Add", {Variant(unbound.get())});
  short which = -1;
  EXPECT_EQ(find(100, 100, which), text) << "an unbound annotation is passed over";
  // Hiding the dataset hides its annotations from the search, even though the annotation itself is
  // still visible.
  putProperty(spectrum.get(), "Visible", Variant(false));
  EXPECT_FALSE(find(100, 100, which));
  putProperty(spectrum.get(), "Visible", Variant(true));
  // With the dataset visible again, the annotation's own flag is tested alone.
  putProperty(objectOf(text.get(), "ParentAnnot").get(), "Visible", Variant(false));
  EXPECT_FALSE(find(100, 100, which));
}

// A line table: (label, atomic number, energy, cross-section, -, -, symbol, name) per row.
Variant lineTable(const std::vector<std::tuple<const char*, int, double, double, const char*, const char*>>& rows) {
  // The first index is the column and the second the row, both from 0. Columns 4 and 5 are left
  // empty.
  com::SafeArray table(VT_VARIANT, {{8, 0}, {static_cast<ULONG>(rows.size()), 0}});
  for (std::size_t r = 0; r < rows.size(); ++r) {
    const auto& [label, atom, energy, sens, symbol, name] = rows[r];
    const LONG row = static_cast<LONG>(r);
    table.put(0, row, Variant(label));
    table.put(1, row, Variant(static_cast<short>(atom)));
    table.put(2, row, Variant(energy));
    table.put(3, row, Variant(sens));
    table.put(6, row, Variant(symbol));
    table.put(7, row, Variant(name));
  }
  return Variant::fromArray(table.Detach());
}

// The rows include an energy outside the spectrum, a cross-section below 1, both ends of the
// curve, and one symbol written in two ways.
class MarkListTest : public HitTest {
 protected:
  MarkListTest()
      : table(lineTable({{"C 1s", 6, 284.6, 1.0, "C", "Carbon"},
                         {"C KLL", 6, 1223.0, 0.0, "C", "Carbon"},
                         {"O 1s", 8, 531.0, 2.93, "O", "Oxygen"},
                         {"C edge", 6, 280.0, 0.5, "C", "Carbon"},
                         {"C top", 6, 300.0, 3.0, "C", "Carbon"},
                         {"Au 4f", 79, 84.0, 17.1, "AU", "Gold"},
                         {"Au 4d", 79, 335.0, 9.0, "au", "Gold"}})),
        marks(com::make<DataMarkObject>()) {}

  // Reads the concrete collection instead of going through its interface; the cast throws if the
  // object is of another type.
  std::vector<com::ComPtr<_MarkDef>> marked() {
    return dynamic_cast<MarkCollectionObject&>(
               *getObject(static_cast<_DataMark*>(marks.get()), &_DataMark::get_MarkCol))
        .marks();
  }

  Variant table;
  com::ComPtr<DataMarkObject> marks;
};

TEST_F(MarkListTest, LinesOfThePeaksElementWithinTheSpectrum) {
  auto peak = peaksOf(area(spectrum.get()).get()).front();
  // AtomID holds the atomic number and an energy with a colon between them; the number selects the
  // element's rows.
  callMethod(objectOf(peak.get(), "Properties").get(), "Add", {Variant("AtomID"), Variant("6:284.6")});
  MarkElementLines(control(), objectOf(control(), "CSpectrum").query<ISpectrumDataset>().get(),
                   peak.query<IPeak>().get(), table, marks.get(), 284.6);
  EXPECT_TRUE(marked().empty()) << "no current spectrum was given";
  MarkElementLines(control(), spectrum.query<ISpectrumDataset>().get(), peak.query<IPeak>().get(), table, marks.get(),
                   284.6);
  const auto found = marked();
  // Rows 0, 3 and 4 are left: the other carbon line at 1223.0 lies outside the curve, and the
  // remaining rows are other elements. The marks keep the table's row numbers, so the third has
  // idx 4.
  ASSERT_EQ(found.size(), 3u) << "the ends of the curve count";
  EXPECT_EQ(get(found[0].get(), &_MarkDef::get_idx), 0);
  EXPECT_TRUE(get(found[0].get(), &_MarkDef::get_ancher));
  EXPECT_EQ(get(found[1].get(), &_MarkDef::get_Be), 280.0);
  // The table gives 0.5 for this row.
  EXPECT_EQ(get(found[1].get(), &_MarkDef::get_sens), 1.0) << "at least 1";
  EXPECT_FALSE(get(found[1].get(), &_MarkDef::get_ancher));
  EXPECT_EQ(get(found[2].get(), &_MarkDef::get_idx), 4);
  EXPECT_EQ(com::Bstr::attach(get(found[2].get(), &_MarkDef::get_Chemid)).str(), "C top");
}

TEST_F(MarkListTest, NoElementGivesNoMarks) {
  auto peak = peaksOf(area(spectrum.get()).get()).front();
  auto properties = objectOf(peak.get(), "Properties");
  // The empty text stands for a peak with no AtomID entry at all. The other two are an element
  // number of -1 and a number without an energy.
  for (const char* atomId : {"", "-1:0", "6"}) {
    if (*atomId) callMethod(properties.get(), "Add", {Variant("AtomID"), Variant(atomId)});
    MarkElementLines(control(), spectrum.query<ISpectrumDataset>().get(), peak.query<IPeak>().get(), table, marks.get(),
                     284.6);
    EXPECT_TRUE(marked().empty()) << atomId;
    // Taken out again so that the next round adds its entry to a list without one.
    if (*atomId) callMethod(properties.get(), "Remove", {Variant("AtomID")});
  }
}

TEST_F(MarkListTest, LinesOfANamedElementInAnyCase) {
  // Matches the symbol in any case, so both "AU" and "au" count. No spectrum is passed, so the
  // energies don't limit the choice.
  MarkElementLinesByName(table, marks.get(), Variant("Au"));
  ASSERT_EQ(marked().size(), 2u);
  // The full name works as well as the symbol. Its one line goes behind the two already there, so
  // a caller who wants a single element must start with an empty collection.
  MarkElementLinesByName(table, marks.get(), Variant("oxygen"));
  const auto found = marked();
  ASSERT_EQ(found.size(), 3u) << "appended, not replaced";
  EXPECT_EQ(get(found[2].get(), &_MarkDef::get_Be), 531.0);
  EXPECT_EQ(get(found[2].get(), &_MarkDef::get_sens), 2.93);
  EXPECT_EQ(get(found[2].get(), &_MarkDef::get_Atom), 8);
}

}  // namespace
}  // namespace viewer::test
