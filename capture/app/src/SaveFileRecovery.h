#pragma once
// The recovery file "vorn.save" of an acquisition that ended before its spectrum reached the
// project database: offered at start-up, written into the spectrum's record, or erased.
#include "vorncore/ProgramDatabase.h"

namespace vorncap {

// At most this many points can be restored.
inline constexpr long kMaxRecoveredPoints = 32767;

// Asks whether to recover, when the file is there. Declined, the file is erased; restored, only
// the record's Data changes and the file is erased; a failure is reported with its reason and
// the file is kept aside, as "vorn.save.unrestored" (numbered when there is one already).
void RecoverSaveFile(vorncore::ProgramDatabases& databases);

}  // namespace vorncap
