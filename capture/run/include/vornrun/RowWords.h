#pragma once
// The words and numbers a script run reads from its rows' values.
#include <optional>
#include <string>

#include "interfaces/TarnexMotorControlLib.h"

namespace vornrun {

// The passes a BLoop row's "COUNT(n)" asks for; nothing when the value names no count.
std::optional<long> loopCountOf(const std::string& value);

// A depth profile's cycle count; `otherwise` when the text is no number.
short cyclesOf(const std::string& value, short otherwise);

// The R axis's system a position table's "RMS" names ("TLT1" to "TLT4" turn it raw); nothing
// when the word names none.
std::optional<TxMotorMeasurementSystem> rSystemOf(const std::string& word);

// The system a position table names for the X, Y or Z axis; nothing when the word names none.
std::optional<TxMotorMeasurementSystem> axisSystemOf(const std::string& word);

}  // namespace vornrun
