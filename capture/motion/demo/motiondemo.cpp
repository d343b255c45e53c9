// The motion panel on a simulated 6K4 in this process, with X, Y and R installed, and the
// position-table window over a demo project database with two positions. "--screenshot
// file.png" saves both windows side by side and quits. Everything lives in a temporary root.
#include <QApplication>
#include <QTimer>
#include <QPainter>
#include <cstdlib>
#include <filesystem>
#include <memory>

#include "testing/TempMachineRoot.h"
#include "com/Module.h"
#include "dao/DBEngine.h"
#include "dao/Database.h"
#include "vorncore/SchemaUpgrade.h"
#include "kernel/QtMessagePump.h"
#include "motion/Net.h"
#include "motion/Sim6K4.h"
#include "motorlink/CompumotorUtil.h"
#include "ui/Fonts.h"
#include "ui/Forms.h"
#include "ui/QtDialogs.h"
#include "ui/Twips.h"
#include "vorncoretesting/RecordingPorts.h"
#include "vorndialogs/frmSetUpMotors.h"
#include "vornmotion/MotionForms.h"
#include "vornstage/PositionTables.h"
#include "vornmotion/TblPosM.h"
#include "vornmotion/frmMotion.h"

int main(int argc, char** argv) {
  // Declared first so that it is destroyed last, after the database and the forms' helpers that
  // use files beneath it.
  testing::TempMachineRoot root;
  QApplication app(argc, argv);
  ui::installFontSubstitutes();
  ui::QtDialogs dialogs;
  kernel::QtMessagePump pump;
  if (com::registerServerLibrary(MOTOR_CONTROL_LIBRARY) != S_OK) return 1;
  // Puts the simulated controller at the default address for as long as main runs, and before the
  // panel is loaded and can look for it.
  motion::SimAttachment attachment(kDefaultControllerAddress, std::make_shared<motion::Sim6K4>());

  vorncore::testing::RecordingMainWindow window;
  window.answers["MotionInterfaceType"] = com::Variant("6K4");
  for (const char* axis : {"AxisXInstalled", "AxisYInstalled", "AxisRInstalled"})
    window.answers[axis] = com::Variant(true);
  const auto project = root.path() / "demo.mdb";
  // The demo works on a copy, so the upgrade and the two positions added below leave the template
  // as it was.
  std::filesystem::copy_file(std::filesystem::path(TARNEX_DATABASES) / "VornTemplate.mdb", project);
  auto db = dao::DBEngine::instance().OpenDatabase(project.string());
  vorncore::UpgradePositionTables(*db);
  vornstage::PositionTables tables(db);
  tables.add("Default", 0, 0, 0, 0);
  tables.add("Default", 2.5, 1, 0, 90);

  // The four flags stand for X, Y, Z and R. Z is false, in step with the axes answered as
  // installed above.
  ui::forms().define("frmSetUpMotors", [] {
    return new vorndialogs::frmSetUpMotors({"6K4", {true, true, false, true}});
  });
  vornmotion::defineMotionForms(window);
  vornmotion::definePositionTableForm(window, [db] { return db; });
  auto& panel = dynamic_cast<vornmotion::frmMotion&>(ui::forms().load("frmMotion"));
  auto& table = ui::forms().load("TblPosM");
  panel.move(0, 0);
  // Forms are placed in twips while Qt measures in pixels, so the panel's width plus an 8 pixel
  // gap is converted first.
  table.move(ui::pixelsToTwips(panel.frameGeometry().width() + 8), 0);

  const QStringList args = app.arguments();
  const qsizetype shot = args.indexOf("--screenshot");
  // Without a file name after the option, the demo simply stays open.
  if (shot >= 0 && shot + 1 < args.size())
    QTimer::singleShot(1500, [&] {
      // The references captured stay valid because the timer fires inside exec, while main's
      // locals are alive.
      const QPixmap left = panel.grab(), right = table.grab();
      QPixmap both(left.width() + 8 + right.width(), std::max(left.height(), right.height()));
      both.fill(Qt::white);
      QPainter painter(&both);
      painter.drawPixmap(0, 0, left);
      painter.drawPixmap(left.width() + 8, 0, right);
      // Painting has to end before the pixmap is saved.
      painter.end();
      app.exit(both.save(args[shot + 1]) ? 0 : 1);
    });
  return app.exec();
}
