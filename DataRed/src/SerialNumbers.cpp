/*
 * Takes each number with an atomic fetch_add on the counter its SerialKind selects, so concurrent
 * callers get different numbers; the array needs one entry per enumerator.
 */
#include "SerialNumbers.h"

#include <atomic>

namespace spectrel {
namespace {

std::atomic<LONG> counters[6] = {1, 1, 1, 1, 1, 1};

}  // namespace

LONG nextSerial(SerialKind kind) { return counters[static_cast<int>(kind)].fetch_add(1); }

void resetSerialNumbers() {
  for (auto& c : counters) c.store(1);
}

}  // namespace spectrel
