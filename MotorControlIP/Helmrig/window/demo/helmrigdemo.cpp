// The joystick window on the in-process simulated controller, played by a joystick script:
//   helmrigdemo <script.joy> [<folder for pictures>]
// With a folder it saves the window as window.png after four seconds and the setup dialog as
// setup.png, then ends; without one it runs until closed.
#include <QApplication>
#include <QCheckBox>
#include <QAction>
#include <QDir>
#include <fstream>
#include <iostream>
#include <sstream>

#include "motorlink/CompumotorUtil.h"
#include "helmrigwindow/JoystickForm.h"
#include "joystick/ScriptedBackend.h"
#include "motion/Net.h"
#include "motion/Sim6K4.h"
#include "ui/QtDialogs.h"

int main(int argc, char** argv) {
  if (argc < 2) {
    std::cerr << "usage: helmrigdemo <script.joy> [<folder for pictures>]\n";
    return 2;
  }
  QApplication app(argc, argv);
  app.setQuitOnLastWindowClosed(false);
  ui::QtDialogs dialogs;
  std::ifstream file(argv[1]);
  std::stringstream script;
  script << file.rdbuf();
  joystick::ScriptedBackend backend;
  backend.play(joystick::parseJoystickScript(script.str()));
  LinkProcess process;
  motion::SimAttachment attachment{kDefaultControllerAddress, std::make_shared<motion::Sim6K4>()};

  helmrig::JoystickForm form(backend);
  QObject::connect(&form, &helmrig::JoystickForm::closed, &app, &QApplication::quit);
  form.start();
  form.CheckBox1->setChecked(true);
  form.joystick().CmdShowFormExecute();

  const QString folder = argc > 2 ? argv[2] : QString();
  ui::Timer shoot, shootDialog;
  shoot.setEnabled(false);
  shootDialog.setEnabled(false);
  shootDialog.setInterval(500);
  shootDialog.onTimer = [&] {
    shootDialog.setEnabled(false);
    if (QWidget* dialog = QApplication::activeModalWidget()) {
      dialog->grab().save(QDir(folder).filePath("setup.png"));
      dialog->close();
    }
  };
  shoot.setInterval(4000);
  shoot.onTimer = [&] {
    shoot.setEnabled(false);
    form.grab().save(QDir(folder).filePath("window.png"));
    shootDialog.setEnabled(true);
    form.CmdSetupDlg->trigger();
    form.endSession();
  };
  if (!folder.isEmpty()) {
    QDir().mkpath(folder);
    shoot.setEnabled(true);
  }
  return app.exec();
}
