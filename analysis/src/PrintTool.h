#pragma once
// The print tool: the viewer's chart as the picture "mychart.wmf" and the composition workbook as
// "__S.xls" in the program folder, then the print layout designer.
#include <filesystem>

#include "com/Com.h"

namespace analysis {

// Writes both files anew, each deleted first; a file that cannot be written is said through the
// dialog service and the other is still written. The chart's panel keeps its colour and image.
void WritePrintFiles(IDispatch* viewer, IDispatch* table, const std::filesystem::path& folder);

// Creates "PlotwisePrintHook.FormHelper" and calls its Run with the viewer and the table by
// reference, until the designer closes; "Print Hook not available" when it cannot be created.
// Errors of Run are ignored.
void RunPrintHook(IDispatch* viewer, IDispatch* table);

}  // namespace analysis
