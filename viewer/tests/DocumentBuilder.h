/*
 * Builds whole documents for tests, with values derived from a seed so that a value lost or
 * swapped between two objects can be noticed. `document` makes the datasets with seeds 1 upwards,
 * and `dataset` adds to each a fitted peak, the peak's group, a constraint and annotations. The
 * same seed gives the same content, with no clock or random numbers involved. Collections are
 * reached by name and count from 1.
 */
#pragma once
// Documents with every kind of object below their datasets, built through the members that
// a script client reaches by name.
#include <cmath>
#include <string>
#include <vector>

#include "com/Com.h"
#include "com/Dispatch.h"
#include "interfaces/Spectrel.h"

namespace viewer::test {

using com::callMethod;
using com::getProperty;
using com::putProperty;
using com::Variant;

// Detach gives up the array, so that from here on the variant holds it.
inline Variant arrayOf(const std::vector<LONG>& values) {
  return Variant::fromArray(com::SafeArray::of(VT_I4, values).Detach());
}

// The index starts at 1. The temporary variants live to the end of the full expression, so the
// item is still held when the ComPtr takes its own reference.
inline com::ComPtr<IDispatch> itemAt(IDispatch* owner, const char* collection, LONG index) {
  return com::ComPtr<IDispatch>(
      getProperty(getProperty(owner, collection).pdispVal, "Item", {Variant(index)}).pdispVal);
}
inline LONG countIn(IDispatch* owner, const char* collection) {
  return getProperty(getProperty(owner, collection).pdispVal, "Count").toLong();
}
inline com::ComPtr<IDispatch> make(const char* progId) { return com::createObject<IDispatch>(progId); }
inline void add(IDispatch* owner, const char* collection, IDispatch* item) {
  callMethod(getProperty(owner, collection).pdispVal, "Add", {Variant(item)});
}

// An annotation with every stored member set from the seed.
inline com::ComPtr<IDispatch> annotation(int seed, const std::string& caption) {
  auto a = make("Spectrel.Annotation");
  putProperty(a.get(), "BeCoord", Variant(280.5 + seed));
  putProperty(a.get(), "YCoord", Variant(1000 + seed));
  putProperty(a.get(), "XOffset", Variant(1.25 * seed));
  putProperty(a.get(), "YOffset", Variant(30 + seed));
  putProperty(a.get(), "Caption", Variant(caption));
  // The remainders keep derived values in a small range whatever the seed: an angle from 0 to 89,
  // a font size from 10 to 14, an alignment from 0 to 2 and an attribute of 0 or 1. Seed 51 gives
  // 51, 11, 0 and 1.
  putProperty(a.get(), "Angle", Variant(seed % 90));
  putProperty(a.get(), "FontName", Variant("Arial"));
  putProperty(a.get(), "Color", Variant(255 + seed));
  putProperty(a.get(), "FontSize", Variant(10 + seed % 5));
  putProperty(a.get(), "Alignment", Variant(seed % 3));
  putProperty(a.get(), "Attribute", Variant(seed % 2));
  putProperty(a.get(), "Tag", Variant("tag" + std::to_string(seed)));
  return a;
}

// Fills an array with values from `base` to `base` + 100 that jump about: with 900 they run 900,
// 937, 974, 910. As 37 and 101 have no common factor, the first 101 values are all different, so a
// shifted or reordered array does not compare equal.
inline Variant longs(std::size_t count, LONG base) {
  std::vector<LONG> values(count);
  for (std::size_t i = 0; i < count; ++i) values[i] = base + static_cast<LONG>((i * 37) % 101);
  return arrayOf(values);
}

// A dataset of `points` counts with one fitted area peak, its constraint and annotations.
inline com::ComPtr<IDispatch> dataset(const std::string& name, int seed, LONG points = 200) {
  std::vector<LONG> counts(static_cast<std::size_t>(points));
  // A bell curve on a floor of 1000, highest in the middle. With 200 points it reaches 6000 at
  // index 100, and 8 points to either side the curve has fallen to 1/e of its height: 1000 + 1839
  // = 2839. The divisions use doubles; with whole numbers the curve would turn into steps.
  for (LONG i = 0; i < points; ++i)
    counts[i] = 1000 + static_cast<LONG>(5000 * std::exp(-std::pow((i - points / 2.0) / (points / 25.0), 2)));
  auto d = make("Spectrel.SpectrumDataset");
  putProperty(d.get(), "Data", arrayOf(counts));
  putProperty(d.get(), "LowBe", Variant(280.0 + seed));
  putProperty(d.get(), "DBe", Variant(0.1));
  putProperty(d.get(), "Name", Variant(name));
  putProperty(d.get(), "History", Variant("made " + std::to_string(seed)));
  putProperty(d.get(), "Comment", Variant("comment " + std::to_string(seed)));
  putProperty(d.get(), "SOperator", Variant("Ola"));
  putProperty(d.get(), "CenterBE", Variant(290.0 + seed));
  // Dates count in days, so the end lies six hours after the start, and each seed moves both by
  // one day.
  putProperty(d.get(), "StartTime", Variant::fromDate(45000.25 + seed));
  putProperty(d.get(), "EndTime", Variant::fromDate(45000.5 + seed));
  putProperty(d.get(), "Resolution", Variant(2));
  putProperty(d.get(), "Xray", Variant(3));
  putProperty(d.get(), "SpotSize", Variant(4));
  putProperty(d.get(), "Sig", Variant(true));
  putProperty(d.get(), "Dither", Variant(true));
  putProperty(d.get(), "GroupID", Variant(7 + seed));
  putProperty(d.get(), "NScans", Variant(5));
  putProperty(d.get(), "Method", Variant("Survey"));
  putProperty(d.get(), "Template", Variant("HiRes"));
  putProperty(d.get(), "ScriptLineNumber", Variant(12));
  putProperty(d.get(), "Tag", Variant("C1s"));
  putProperty(d.get(), "IsScanned", Variant(true));
  putProperty(d.get(), "Region", Variant("C 1s"));
  putProperty(d.get(), "DwellMs", Variant(100));
  putProperty(d.get(), "FGeV", Variant(1.5));
  putProperty(d.get(), "DetWidth", Variant(8.5));
  putProperty(d.get(), "Cycle", Variant(seed));
  putProperty(d.get(), "YOffset", Variant(10.0 * seed));
  putProperty(d.get(), "YScale", Variant(1.5));
  putProperty(d.get(), "SensFactorExp", Variant(0.6));
  putProperty(d.get(), "XShift", Variant(0.25));
  putProperty(d.get(), "Recipe", Variant("r1"));
  auto properties = getProperty(d.get(), "Properties").pdispVal;
  callMethod(properties, "Add", {Variant("Color"), Variant(5 + seed)});
  callMethod(properties, "Add", {Variant("LineStyle"), Variant(2)});
  callMethod(properties, "Add", {Variant("EtchTime"), Variant::fromDate(0.5)});
  callMethod(properties, "Add", {Variant("SrcEnergy"), Variant(1486.6)});
  // The peak spans the middle half of the data; with 200 points the indexes are 150, 100 and 50.
  // The wrapper keeps a reference of its own, as the variant returned by the call is gone after
  // this statement.
  auto peak = com::ComPtr<IDispatch>(callMethod(d.get(), "AddAreaPeak",
                                                {Variant(points * 3 / 4), Variant(points / 2), Variant(points / 4),
                                                 Variant(1), Variant(1), Variant(false)})
                                         .pdispVal);
  // The group is not created here: it comes with the peak as its parent, so the peak has to be
  // added first.
  auto group = com::ComPtr<IDispatch>(getProperty(peak.get(), "Parent").pdispVal);
  putProperty(group.get(), "WasFitted", Variant(true));
  putProperty(group.get(), "Chisquare", Variant(1.75));
  putProperty(group.get(), "NumIterations", Variant(40 + seed));
  // One value for each point of the peak's range, both ends included: 150 - 50 + 1 = 101 with 200
  // points. The peak's envelope below has the same length but starts from 500, so the two arrays
  // cannot be mistaken for each other.
  putProperty(group.get(), "CompositeArray", longs(static_cast<std::size_t>(points * 3 / 4 - points / 4 + 1), 900));
  callMethod(getProperty(group.get(), "Properties").pdispVal, "Add", {Variant("XPSLine"), Variant("C 1s")});
  putProperty(peak.get(), "IsFitted", Variant(true));
  putProperty(peak.get(), "EnvelopeArray", longs(static_cast<std::size_t>(points * 3 / 4 - points / 4 + 1), 500));
  putProperty(peak.get(), "DisplayName", Variant("C-C"));
  putProperty(peak.get(), "ChemicalID", Variant("graphite"));
  putProperty(peak.get(), "SensitivityFactor", Variant(0.25));
  putProperty(peak.get(), "GaussPct", Variant(80.0));
  putProperty(peak.get(), "AsymmPct", Variant(5.0));
  putProperty(peak.get(), "Fwhm", Variant(1.2));
  putProperty(peak.get(), "SensFactorExp", Variant(0.7));
  // Included for even seeds only, so a document of two or more datasets has both states.
  putProperty(peak.get(), "IsIncluded", Variant(seed % 2 == 0));
  putProperty(peak.get(), "Tag", Variant("pk"));
  auto constraint = make("Spectrel.PeakFitConstraint");
  putProperty(constraint.get(), "PkParam", Variant(1));
  putProperty(constraint.get(), "IsFixed", Variant(true));
  putProperty(constraint.get(), "MasterPeakParam", Variant(2));
  putProperty(constraint.get(), "RelationType", Variant(1));
  putProperty(constraint.get(), "ConstValue", Variant(0.5 + seed));
  putProperty(constraint.get(), "Tag", Variant("fix"));
  // The constraint is complete before it joins the peak.
  add(peak.get(), "Constraints", constraint.get());
  add(d.get(), "Annotations", annotation(seed, "scan " + std::to_string(seed)).get());
  // The seed is moved by 50 so that the peak's annotation differs from the one on its dataset: for
  // seed 1 the offsets are 63.75 and 1.25.
  add(peak.get(), "Annotations", annotation(seed + 50, "peak " + std::to_string(seed)).get());
  return d;
}

// Returns a document with `datasets` spectra named scan1, scan2 and so on; 0 gives a document
// without spectra but still with its own annotation.
inline com::ComPtr<IEDoc> document(const std::string& project, const std::string& experiment, int datasets,
                                   const std::string& path, LONG points = 200) {
  auto doc = com::createObject<IEDoc>("Spectrel.EDoc");
  putProperty(doc.get(), "DocName", Variant(project));
  putProperty(doc.get(), "DocDescription", Variant("about " + experiment));
  putProperty(doc.get(), "DocDate", Variant::fromDate(45123.5));
  putProperty(doc.get(), "DocPath", Variant(path));
  auto properties = getProperty(doc.get(), "Properties").pdispVal;
  callMethod(properties, "Add", {Variant("Experiment"), Variant(experiment)});
  callMethod(properties, "Add", {Variant("ScriptCopyID"), Variant("17")});
  for (int i = 1; i <= datasets; ++i) {
    auto d = dataset("scan" + std::to_string(i), i, points);
    // The names are set here because `dataset` knows nothing of the document it will join; each
    // spectrum gets the same two as the document.
    putProperty(d.get(), "ProjectName", Variant(project));
    putProperty(d.get(), "ExperimentName", Variant(experiment));
    add(doc.get(), "Datasets", d.get());
  }
  // Seed 90 keeps this annotation apart from those of the datasets and peaks in small documents.
  // Its angle is 90 % 90 = 0.
  add(doc.get(), "Annotations", annotation(90, "document").get());
  return doc;
}

// Lets go of the text bindings of a reloaded list of datasets: each annotation's ObjectRef
// emptied, the datasets' and their peaks'.
inline void releaseTextBindings(IDispatch* collection) {
  auto release = [](IDispatch* owner) {
    // Only the reference is emptied and the annotation stays in its collection, so the count read
    // on each pass does not change. The cast makes the variant hold an object reference that is
    // null; a bare nullptr would not say which type is meant.
    for (LONG n = 1; n <= countIn(owner, "Annotations"); ++n)
      putProperty(itemAt(owner, "Annotations", n).get(), "ObjectRef", Variant(static_cast<IDispatch*>(nullptr)));
  };
  // Goes down from each dataset to its composition groups and their peaks, since annotations hang
  // on the datasets and on the peaks. Those of the document itself are not reached from this
  // collection.
  for (LONG d = 1; d <= getProperty(collection, "Count").toLong(); ++d) {
    auto each = com::ComPtr<IDispatch>(callMethod(collection, "Item", {Variant(d)}).pdispVal);
    release(each.get());
    for (LONG g = 1; g <= countIn(each.get(), "CompositionGroups"); ++g) {
      auto group = itemAt(each.get(), "CompositionGroups", g);
      for (LONG p = 1; p <= countIn(group.get(), "Peaks"); ++p) release(itemAt(group.get(), "Peaks", p).get());
    }
  }
}

}  // namespace viewer::test
