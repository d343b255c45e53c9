// A program whose display is missing or goes away says so in one line and exits with a code: Qt ends
// a start without a platform with a fatal message, which would abort.
#include <QCoreApplication>
#include <QString>
#include <cerrno>
#include <cstdio>
#include <cstdlib>

#include "ui/DisplayLoss.h"

namespace ui {
namespace {

QtMessageHandler previousHandler = nullptr;

void handleMessage(QtMsgType type, const QMessageLogContext& context, const QString& message) {
  if (type == QtFatalMsg && message.contains("platform plugin")) {
    std::fprintf(stderr, "%s: no display to show the windows on (DISPLAY \"%s\", platform \"%s\")\n",
                 program_invocation_short_name, qgetenv("DISPLAY").constData(), qgetenv("QT_QPA_PLATFORM").constData());
    std::fflush(stderr);
    std::_Exit(kExitNoDisplay);
  }
  if (previousHandler)
    previousHandler(type, context, message);
  else
    std::fprintf(stderr, "%s\n", qPrintable(qFormatLogMessage(type, context, message)));
}

// Installed when the library loads, before any program makes its application.
const bool installed = [] {
  previousHandler = qInstallMessageHandler(handleMessage);
  return true;
}();

}  // namespace
}  // namespace ui
