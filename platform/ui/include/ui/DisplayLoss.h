#pragma once

namespace ui {

// The exit code of a program that finds no display to show its windows on (sysexits' EX_UNAVAILABLE).
constexpr int kExitNoDisplay = 69;

}  // namespace ui
