// Shows the missing-configuration window as a read with two values and the signature file
// missing brings it up. "--screenshot file.png" saves the window and quits.
#include <QApplication>
#include <QTimer>
#include <cstdlib>
#include <string>

#include "controllerforms/CfgMissingForm.h"
#include "ui/Fonts.h"
#include "ui/QtDialogs.h"

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  ui::installFontSubstitutes();
  ui::QtDialogs dialogs;
  controller::declareForms();
  controller::CfgMissingDlg dialog({"V1_offset_res1,      V1OffsetRes1,      60.500000",
                                    "gate_right,      DetectorGateRight,      128", std::string(42, '-'),
                                    "Failure to load signature file"});
  const QStringList args = app.arguments();
  const qsizetype shot = args.indexOf("--screenshot");
  if (shot >= 0 && shot + 1 < args.size()) {
    QTimer::singleShot(200, [&] {
      auto* window = qobject_cast<QDialog*>(QApplication::activeModalWidget());
      const bool saved = window && window->grab().save(args[shot + 1]);
      if (window) window->done(saved ? QDialog::Accepted : QDialog::Rejected);
      if (!saved) std::exit(1);
    });
  }
  ui::showModal(dialog);
  return 0;
}
