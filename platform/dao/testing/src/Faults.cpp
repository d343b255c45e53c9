/*
 * Makes a chosen SQLite step or commit fail for a test. injectFault arms the counter of one fault
 * point and installs injected, which the database layer then asks for a result code.
 */
#include "daotesting/Faults.h"

#include <sqlite3.h>

#include <atomic>

namespace dao {
namespace {

struct PendingFault {
  std::atomic<int> countdown[3] = {0, 0, 0};
  std::atomic<int> code = SQLITE_OK;
};

PendingFault& pendingFault() {
  static PendingFault fault;
  return fault;
}

int injected(FaultPoint where) {
  std::atomic<int>& countdown = pendingFault().countdown[static_cast<int>(where)];
  // A counter at zero is idle and stays there. With nth 3 it goes 2, 1, 0, and the third call
  // alone gets the code.
  if (countdown.load() <= 0 || --countdown != 0) return SQLITE_OK;
  return pendingFault().code.load();
}

}  // namespace

void injectFault(Fault where, int nth, int code) {
  pendingFault().code = code;
  pendingFault().countdown[static_cast<int>(where)] = nth;
  setFaultSeam(injected);
}

void clearFault() {
  for (auto& countdown : pendingFault().countdown) countdown = 0;
}

}  // namespace dao
