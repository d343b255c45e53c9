#pragma once
// Debugger output: lines go to the trace layer.
#include "base/WinTypes.h"

void DbgPrint(const char* format, ...) __attribute__((format(printf, 1, 2)));
void OutputDebugString(const char* text);
