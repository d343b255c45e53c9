/*
 * Checks that threads drawing random numbers at the same time share one sequence, with no value
 * lost or handed out twice.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "spectrelcore/AnnealedSimplex.h"
#include "testing/Threads.h"

namespace {

// Fits on several threads draw from the one sequence: together they get exactly its values.
TEST(FitRandomThreads, DrawsOfConcurrentFitsAreTheOneSequenceShared) {
  constexpr int kThreads = 6;
  constexpr int kDraws = 5000;
  PKFIT::ResetFitRandom();
  std::vector<double> serial;
  for (int i = 0; i < kThreads * kDraws; ++i) serial.push_back(PKFIT::FitRandom());

  PKFIT::ResetFitRandom();
  std::vector<std::vector<double>> drawn(kThreads);
  testing::runTogether(kThreads, [&](int t) {
    for (int i = 0; i < kDraws; ++i) drawn[t].push_back(PKFIT::FitRandom());
  });

  std::vector<double> together;
  for (const auto& d : drawn) together.insert(together.end(), d.begin(), d.end());
  // Which thread gets which value varies from run to run, so both lists are sorted and compared as
  // collections of 30,000 values.
  std::sort(serial.begin(), serial.end());
  std::sort(together.begin(), together.end());
  EXPECT_EQ(together, serial);
  PKFIT::ResetFitRandom();
}

}  // namespace
