#pragma once
// A failing disk beneath the database layer.
#include "dao/FaultSeam.h"

namespace dao {

using Fault = FaultPoint;

// Counting from now, the nth step of any statement, of a statement that writes, or the nth commit
// fails with the SQLite result code, once.
void injectFault(Fault where, int nth, int code);
void clearFault();

}  // namespace dao
