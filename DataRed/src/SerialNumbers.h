#pragma once
// Process-wide instance numbers, one counter per numbered class, each starting at 1;
// any thread may take one.
#include "base/WinTypes.h"

namespace spectrel {

enum class SerialKind { SpectrumDataset, CompositionGroup, Peak, EDoc, Annotation, PeakFitConstraint };

// The counter's value for a new object; the counter then moves on.
LONG nextSerial(SerialKind kind);
// Puts every counter back to 1, for tests.
void resetSerialNumbers();

}  // namespace spectrel
