/*
 * Hands out consecutive serial numbers starting at 1, counted separately for each kind.
 */
#include "SerialNumbers.h"

namespace spectrel {
namespace {

LONG counters[6] = {1, 1, 1, 1, 1, 1};

}  // namespace

LONG nextSerial(SerialKind kind) { return counters[static_cast<int>(kind)]++; }

void resetSerialNumbers() {
  for (LONG& c : counters) c = 1;
}

}  // namespace spectrel
