/*
 * Splits the program's arguments into option values and a project path, in one pass from left to
 * right.
 */
#include "CommandLine.h"

namespace analysis {

CommandLine ParseCommandLine(int argc, const char* const* argv) {
  CommandLine line;
  for (int i = 1; i < argc; ++i) {
    const std::string argument = argv[i];
    // An option given last has no value to take, so it falls through and joins the project path.
    if (argument == "--screenshot" && i + 1 < argc) {
      line.screenshot = argv[++i];
      continue;
    }
    if (argument == "--quickprint" && i + 1 < argc) {
      line.quickPrint = argv[++i];
      continue;
    }
    if (argument == "--layoutor" && i + 1 < argc) {
      line.layoutor = argv[++i];
      continue;
    }
    if (!line.projectPath.empty()) line.projectPath += ' ';
    line.projectPath += argument;
  }
  return line;
}

}  // namespace analysis
