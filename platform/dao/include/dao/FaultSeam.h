#pragma once
// Where the layer asks whether a call fails as it would on a failing disk. Only tests set an
// answer (daotesting/Faults.h); unset, nothing fails.
namespace dao {

enum class FaultPoint { Step, Write, Commit };

// The SQLite result code the call at `point` fails with, or SQLITE_OK.
using FaultSeam = int (*)(FaultPoint point);
void setFaultSeam(FaultSeam seam);

}  // namespace dao
