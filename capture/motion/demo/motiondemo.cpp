// The motion panel on a simulated 6K4 in this process, with X, Y and R installed and a stand-in
// position table open, so that Angle Setup works. "--screenshot file.png" saves the panel and
// quits. Everything the demo registers lives in a temporary machine root.
#include <QApplication>
#include <QTemporaryDir>
#include <QTimer>
#include <cstdlib>
#include <memory>

#include "com/Module.h"
#include "kernel/QtMessagePump.h"
#include "motion/Net.h"
#include "motion/Sim6K4.h"
#include "motorlink/CompumotorUtil.h"
#include "ui/Fonts.h"
#include "ui/Forms.h"
#include "ui/QtDialogs.h"
#include "vorncore/testing/RecordingPorts.h"
#include "vornmotion/MotionForms.h"
#include "vornmotion/frmMotion.h"
#include "vornmotion/testing/StandInForms.h"

int main(int argc, char** argv) {
  QTemporaryDir root;
  setenv("TARNEX_ROOT", root.path().toUtf8().constData(), 1);
  QApplication app(argc, argv);
  ui::installFontSubstitutes();
  ui::QtDialogs dialogs;
  kernel::QtMessagePump pump;
  if (com::registerServerLibrary(MOTOR_CONTROL_LIBRARY) != S_OK) return 1;
  motion::SimAttachment attachment(kDefaultControllerAddress, std::make_shared<motion::Sim6K4>());

  vorncore::testing::RecordingMainWindow window;
  window.answers["MotionInterfaceType"] = com::Variant("6K4");
  for (const char* axis : {"AxisXInstalled", "AxisYInstalled", "AxisRInstalled"})
    window.answers[axis] = com::Variant(true);
  vornmotion::testing::defineStandInForms();
  vornmotion::defineMotionForms(window);
  auto& panel = dynamic_cast<vornmotion::frmMotion&>(ui::forms().load("frmMotion"));
  ui::forms().load("TblPosM").show();
  panel.cmdAngleSetUp->setEnabled(true);
  panel.raise();

  const QStringList args = app.arguments();
  const qsizetype shot = args.indexOf("--screenshot");
  if (shot >= 0 && shot + 1 < args.size())
    QTimer::singleShot(1500, [&] { app.exit(panel.grab().save(args[shot + 1]) ? 0 : 1); });
  return app.exec();
}
