#pragma once
// The program's command line: a project database path, possibly with blanks, and the demo's
// "--screenshot FILE", "--quickprint FOLDER" and "--layoutor FOLDER".
#include <string>

namespace analysis {

struct CommandLine {
  std::string projectPath;  // the arguments joined by one blank
  std::string screenshot;   // empty unless asked for
  std::string quickPrint;   // the folder of the quick-print demo's picture and PDF, empty unless asked for
  std::string layoutor;     // the folder of the designed-print demo's picture and PDF, empty unless asked for
};

// From the arguments after the program's name, Qt's options already taken out.
CommandLine ParseCommandLine(int argc, const char* const* argv);

}  // namespace analysis
