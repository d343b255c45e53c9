#pragma once
// Count-axis labels abbreviated with "K" and "M".
#include <string>

namespace viewer {

// The label as a whole number: up to 999 it stays; up to 999,999 it reads in thousands with
// "K", from 1,000,000 in millions with "M" ("1.5K", "2.5M"). A text that is no number stays.
void abbreviateCount(std::string& label);

// A number in its shortest decimal form ("12.5", "999.999", "3").
std::string shortestNumber(double value);

}  // namespace viewer
