/*
 * Reports a failed consistency check to the trace, with its expression, file and line.
 */
#include "spectrelcore/ConsistencyCheck.h"

#include "trace/Trace.h"

namespace spectrel {

void consistencyFailure(const char* expression, const char* file, int line) {
  trace::checkFailed("Spectrel consistency check failed: %s (%s:%d)", expression, file, line);
}

}  // namespace spectrel
