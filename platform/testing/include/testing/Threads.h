#pragma once
#include <functional>
#include <latch>
#include <thread>
#include <vector>

namespace testing {

// Runs body(i) for i in [0, count) on as many threads, released together, and waits for all.
inline void runTogether(int count, const std::function<void(int)>& body) {
  std::latch start(count);
  std::vector<std::thread> threads;
  for (int i = 0; i < count; ++i)
    threads.emplace_back([&, i] {
      start.arrive_and_wait();
      body(i);
    });
  for (auto& t : threads) t.join();
}

}  // namespace testing
