/*
 * Checks one peak descriptor: its starting values, what its setters keep, what its getters report,
 * and how Assign copies between descriptors. The setters used here take doubles, but the height
 * and the index fields read back as LONG, so several tests compare the value put with the
 * shortened one. Where a getter hides the fraction, recordOf looks at the stored record instead.
 */
#include <gtest/gtest.h>

#include "ForeignObjects.h"
#include "PeakDescriptorImpl.h"

namespace {

com::ComPtr<IPeakDescriptor> newDescriptor() { return com::createObject<IPeakDescriptor>("Spectrel.PeakDescriptor"); }

// The reference points into the descriptor's own record, so d must stay alive while the result is
// in use.
const TPeakSearch::PeakDescriptor& recordOf(IPeakDescriptor* d) {
  return com::implementationOf<TPeakDescriptorImpl>(d)->Record();
}

// Pairs a setter that takes a double with a getter that returns a LONG. The five properties in the
// table share these signatures, so one loop can test them and name the one that fails.
struct IndexField {
  const char* name;
  HRESULT (IPeakDescriptor::*put)(double);
  HRESULT (IPeakDescriptor::*get)(LONG*);
};

const IndexField indexFields[] = {
    {"LowIndex", &IPeakDescriptor::put_LowIndex, &IPeakDescriptor::get_LowIndex},
    {"MidIndex", &IPeakDescriptor::put_MidIndex, &IPeakDescriptor::get_MidIndex},
    {"HighIndex", &IPeakDescriptor::put_HighIndex, &IPeakDescriptor::get_HighIndex},
    {"IndexofMaximum", &IPeakDescriptor::put_IndexofMaximum, &IPeakDescriptor::get_IndexofMaximum},
    {"BackgroundType", &IPeakDescriptor::put_BackgroundType, &IPeakDescriptor::get_BackgroundType},
};

TEST(PeakDescriptor, StartsAtZero) {
  auto d = newDescriptor();
  // The targets start at 1 or true, so a getter that returns S_OK without writing anything is
  // caught.
  double mean = 1, fwhm = 1, background = 1, area = 1;
  LONG height = 1;
  VARIANT_BOOL multiplet = VARIANT_TRUE;
  ASSERT_EQ(d->get_Mean(&mean), S_OK);
  ASSERT_EQ(d->get_Fwhm(&fwhm), S_OK);
  ASSERT_EQ(d->get_Background(&background), S_OK);
  ASSERT_EQ(d->get_Area(&area), S_OK);
  ASSERT_EQ(d->get_Height(&height), S_OK);
  ASSERT_EQ(d->get_IsMultiplet(&multiplet), S_OK);
  EXPECT_EQ(mean + fwhm + background + area, 0.0);
  EXPECT_EQ(height, 0);
  EXPECT_EQ(multiplet, VARIANT_FALSE);
  for (const auto& f : indexFields) {
    LONG value = 1;
    // f.get is the getter from the table, while d.get() is the raw interface pointer it is called
    // on.
    ASSERT_EQ((d.get()->*f.get)(&value), S_OK);
    EXPECT_EQ(value, 0) << f.name;
  }
}

TEST(PeakDescriptor, RealsAreStoredInFull) {
  auto d = newDescriptor();
  d->put_Mean(284.55);
  d->put_Fwhm(1.15);
  d->put_Background(12.5);
  d->put_Area(-3.75);
  double mean = 0, fwhm = 0, background = 0, area = 0;
  d->get_Mean(&mean);
  d->get_Fwhm(&fwhm);
  d->get_Background(&background);
  d->get_Area(&area);
  // The exact comparison holds because the double is kept unchanged; passing 284.55 through a
  // float would already alter it.
  EXPECT_EQ(mean, 284.55);
  EXPECT_EQ(fwhm, 1.15);
  EXPECT_EQ(background, 12.5);
  EXPECT_EQ(area, -3.75);
}

TEST(PeakDescriptor, HeightReadsTruncatedButIsKeptWhole) {
  auto d = newDescriptor();
  ASSERT_EQ(d->put_Height(1234.9), S_OK);
  LONG height = 0;
  ASSERT_EQ(d->get_Height(&height), S_OK);
  EXPECT_EQ(height, 1234);

  auto copy = newDescriptor();
  ASSERT_EQ(copy->Assign(d.get()), S_OK);
  // Assign copies the stored 1234.9 and not the 1234 that get_Height reports.
  EXPECT_EQ(recordOf(copy.get()).Height, 1234.9);
  d->put_Height(-7.9);
  d->get_Height(&height);
  // Truncation goes toward zero: -7.9 reads as -7, where rounding down would give -8.
  EXPECT_EQ(height, -7);
}

TEST(PeakDescriptor, IndicesAreTruncatedTowardZero) {
  auto d = newDescriptor();
  for (const auto& f : indexFields) {
    SCOPED_TRACE(f.name);
    LONG value = 0;
    ASSERT_EQ((d.get()->*f.put)(17.8), S_OK);
    (d.get()->*f.get)(&value);
    EXPECT_EQ(value, 17);
    // -2.5 tells truncation from rounding down, which would give -3, just as 17.8 above tells it
    // from rounding to 18.
    ASSERT_EQ((d.get()->*f.put)(-2.5), S_OK);
    (d.get()->*f.get)(&value);
    EXPECT_EQ(value, -2);
  }
}

TEST(PeakDescriptor, MultipletIsAnyNonZeroValue) {
  auto d = newDescriptor();
  VARIANT_BOOL multiplet = 0;
  // 0.5 must count as true, so the value has to be compared with zero before it is cut to an
  // integer, which would make it 0.
  d->put_IsMultiplet(0.5);
  d->get_IsMultiplet(&multiplet);
  EXPECT_EQ(multiplet, VARIANT_TRUE);
  d->put_IsMultiplet(0.0);
  d->get_IsMultiplet(&multiplet);
  EXPECT_EQ(multiplet, VARIANT_FALSE);
}

TEST(PeakDescriptor, AssignCopiesTheWholeRecord) {
  auto source = newDescriptor();
  source->put_Mean(532.1);
  source->put_LowIndex(40);
  // The high index lies below the low one on purpose: 40 and 20 must arrive as given, neither
  // swapped nor refused.
  source->put_HighIndex(20);
  source->put_IsMultiplet(1);
  auto d = newDescriptor();
  // The source has no area, so this 99 must be overwritten with 0. A copy that skipped unset
  // fields would leave it standing.
  d->put_Area(99);
  ASSERT_EQ(d->Assign(source.get()), S_OK);
  const auto& r = recordOf(d.get());
  EXPECT_EQ(r.Mean, 532.1);
  EXPECT_EQ(r.LowIndex, 40);
  EXPECT_EQ(r.HighIndex, 20);
  EXPECT_TRUE(r.IsMultiplet);
  EXPECT_EQ(r.Area, 0.0);
}

TEST(PeakDescriptor, AssignOfNothingOrOfAStrangerChangesNothing) {
  auto d = newDescriptor();
  d->put_Mean(7);
  EXPECT_EQ(d->Assign(nullptr), S_OK);
  auto foreign = com::make<ForeignPeakDescriptor>();
  // The foreign object offers the same interface but is not a TPeakDescriptorImpl, so there is no
  // record to copy. The mean of 7 must survive this refusal as well as the null above.
  EXPECT_EQ(d->Assign(foreign.get()), E_INVALIDARG);
  EXPECT_EQ(recordOf(d.get()).Mean, 7.0);
}

TEST(PeakDescriptor, NullTargetsArePointerErrors) {
  auto d = newDescriptor();
  EXPECT_EQ(d->get_Mean(nullptr), E_POINTER);
  EXPECT_EQ(d->get_Fwhm(nullptr), E_POINTER);
  EXPECT_EQ(d->get_Height(nullptr), E_POINTER);
  EXPECT_EQ(d->get_Background(nullptr), E_POINTER);
  EXPECT_EQ(d->get_Area(nullptr), E_POINTER);
  EXPECT_EQ(d->get_IsMultiplet(nullptr), E_POINTER);
  for (const auto& f : indexFields) EXPECT_EQ((d.get()->*f.get)(nullptr), E_POINTER) << f.name;
}

TEST(PeakDescriptor, CanBeAggregated) {
  auto outer = com::make<ForeignPeakDescriptor>();
  CLSID clsid;
  ASSERT_EQ(com::CLSIDFromProgID("Spectrel.PeakDescriptor", &clsid), S_OK);
  com::ComPtr<IUnknown> inner;
  // COM lets an aggregated object be requested only as IUnknown, because the outer object needs
  // the inner one's own, non-delegating IUnknown.
  ASSERT_EQ(CoCreateInstance(clsid, outer.get(), CLSCTX_INPROC_SERVER, IUnknown::iid, inner.outVoid()), S_OK);
  ASSERT_TRUE(inner);
}

TEST(PeakDescriptor, UsableByName) {
  auto d = com::createObject<IDispatch>("Spectrel.PeakDescriptor");
  // 88.6 must come back as 88 and 12.9 as 12, so access by name truncates just as the direct
  // getters do.
  com::putProperty(d.get(), "Height", 88.6);
  com::putProperty(d.get(), "LowIndex", 12.9);
  EXPECT_EQ(com::getProperty(d.get(), "Height").toLong(), 88);
  EXPECT_EQ(com::getProperty(d.get(), "LowIndex").toLong(), 12);
  auto copy = com::createObject<IDispatch>("Spectrel.PeakDescriptor");
  com::callMethod(copy.get(), "Assign", {com::Variant(d.get())});
  EXPECT_EQ(com::getProperty(copy.get(), "LowIndex").toLong(), 12);
}

}  // namespace
