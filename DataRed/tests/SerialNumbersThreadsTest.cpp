/*
 * Draws serial numbers on six threads at once and checks that the 30000 results, once sorted, are
 * exactly 1 to 30000, so that none is repeated or skipped.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "SerialNumbers.h"
#include "testing/Threads.h"

namespace {

TEST(SerialNumberThreads, ObjectsMadeOnSeveralThreadsGetDistinctNumbers) {
  constexpr int kThreads = 6;
  constexpr int kEach = 5000;
  spectrel::resetSerialNumbers();
  std::vector<std::vector<LONG>> taken(kThreads);
  testing::runTogether(kThreads, [&](int t) {
    // Each thread appends to its own vector, so the appends need no lock.
    for (int i = 0; i < kEach; ++i) taken[t].push_back(spectrel::nextSerial(spectrel::SerialKind::Peak));
  });

  std::vector<LONG> all;
  for (const auto& t : taken) all.insert(all.end(), t.begin(), t.end());
  std::sort(all.begin(), all.end());
  std::vector<LONG> expected(kThreads * kEach);
  for (std::size_t i = 0; i < expected.size(); ++i) expected[i] = static_cast<LONG>(i + 1);
  EXPECT_EQ(all, expected);
  spectrel::resetSerialNumbers();
}

}  // namespace
