#pragma once
// Datasets and arrays for the tests, made the way clients make them.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "com/Com.h"
#include "interfaces/Spectrel.h"
#include "spectrelcore/PeakModel.h"

namespace testspectra {

// The points of a dataset a group covers, with its end points averaged and its background type.
struct Interval {
  LONG low;
  LONG mid;
  LONG high;
  LONG ends;
  LONG type;
};

template <class T>
com::Variant arrayOf(VARTYPE vt, const std::vector<T>& values) {
  return com::Variant::fromArray(com::SafeArray::of<T>(vt, values).Detach());
}

// The values of a VT_I4 or VT_R8 array that a member answered with.
template <class T>
std::vector<T> valuesOf(com::Variant& array) {
  com::SafeArray values(array.Detach().parray);
  std::vector<T> result;
  for (LONG i = values.lbound(); i <= values.ubound(); ++i) result.push_back(values.at<T>(i));
  return result;
}

inline com::ComPtr<ISpectrumDataset2> newDataset(const std::vector<LONG>& counts, double lowBe, double dBe,
                                                 LONG resolution = 0) {
  auto dataset = com::createObject<ISpectrumDataset2>("Spectrel.SpectrumDataset");
  EXPECT_EQ(dataset->put_Data(arrayOf(VT_I4, counts)), S_OK);
  EXPECT_EQ(dataset->put_LowBe(lowBe), S_OK);
  EXPECT_EQ(dataset->put_DBe(dBe), S_OK);
  EXPECT_EQ(dataset->put_Resolution(resolution), S_OK);
  return dataset;
}

inline LONG groupCount(ISpectrumDataset* dataset) {
  com::ComPtr<ICompositionGroupCollection> groups;
  EXPECT_EQ(dataset->get_CompositionGroups(groups.out()), S_OK);
  LONG count = -1;
  EXPECT_EQ(groups->get_Count(&count), S_OK);
  return count;
}

// The peaks of a group, in its order.
inline std::vector<com::ComPtr<IPeak>> peaksOf(ICompositionGroup* group) {
  com::ComPtr<IPeakList> list;
  EXPECT_EQ(group->get_Peaks(list.out()), S_OK);
  LONG count = 0;
  EXPECT_EQ(list->get_Count(&count), S_OK);
  std::vector<com::ComPtr<IPeak>> peaks(static_cast<std::size_t>(count));
  for (LONG i = 1; i <= count; ++i) EXPECT_EQ(list->get_Item(i, peaks[static_cast<std::size_t>(i - 1)].out()), S_OK);
  return peaks;
}

// A constraint as a client sets it up.
struct Link {
  EnumPkParamTypes param;
  bool fixed;
  IPeak* master;
  EnumPkParamTypes masterParam;
  EnumPkConstraintTypes relation;
  double value;
};

// Adds a constraint object to the peak's constraints.
inline void addConstraint(IPeak* peak, const Link& link) {
  auto constraint = com::createObject<IPeakFitConstraint>("Spectrel.PeakFitConstraint");
  ASSERT_EQ(constraint->put_PkParam(link.param), S_OK);
  ASSERT_EQ(constraint->put_IsFixed(link.fixed ? VARIANT_TRUE : VARIANT_FALSE), S_OK);
  ASSERT_EQ(constraint->put_MasterPeak(link.master), S_OK);
  ASSERT_EQ(constraint->put_MasterPeakParam(link.masterParam), S_OK);
  ASSERT_EQ(constraint->put_RelationType(link.relation), S_OK);
  ASSERT_EQ(constraint->put_ConstValue(link.value), S_OK);
  com::ComPtr<IPeakFitConstraintCollection> constraints;
  ASSERT_EQ(peak->get_Constraints(constraints.out()), S_OK);
  ASSERT_EQ(constraints->Add(constraint.get()), S_OK);
}

struct LinePeak {
  double mean;
  double height;
  double width;
  double gaussPercent;
};

// Gaussian-Lorentzian peaks on a flat level, in dataset order over npts points from lowBe upwards.
inline std::vector<LONG> peaksOnLevel(const std::vector<LinePeak>& peaks, int npts, double lowBe, double dBe,
                                      double level) {
  std::vector<double> ascending(static_cast<std::size_t>(npts), level);
  for (const LinePeak& p : peaks) {
    PKFIT::Peak shape(p.mean, p.width, p.height, p.gaussPercent, 0.0, lowBe, dBe, npts, "");
    for (std::size_t i = 0; i < ascending.size(); ++i) ascending[i] += shape.Profile()[i];
  }
  std::vector<LONG> counts;
  for (auto it = ascending.rbegin(); it != ascending.rend(); ++it) counts.push_back(std::lround(*it));
  return counts;
}

}  // namespace testspectra
