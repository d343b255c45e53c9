// Shows the save dialog in its save-as layout over a demo project database with two recipes;
// its find button opens the recipe browser. "--screenshot file.png" saves the window and quits.
#include <QApplication>
#include <QTemporaryDir>
#include <QTimer>
#include <filesystem>

#include "dao/DBEngine.h"
#include "dao/Database.h"
#include "dao/Field.h"
#include "dao/Recordset.h"
#include "ui/Fonts.h"
#include "ui/QtDialogs.h"
#include "vorndialogs/frmSaveRecipe.h"

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  ui::installFontSubstitutes();
  ui::QtDialogs dialogs;
  QTemporaryDir folder;
  const std::string path = folder.filePath("demo.mdb").toStdString();
  // The demo writes rows, so it works on a copy; the temporary folder is removed with it when main
  // returns.
  std::filesystem::copy_file(std::filesystem::path(TARNEX_DATABASES) / "VornTemplate.mdb", path);
  {
    // This block releases the recordset and then the database before the form is given the same
    // path.
    auto db = dao::DBEngine::instance().OpenDatabase(path);
    auto rows = db->OpenRecordset("tblExperiment");
    for (const char* name : {"Depth", "Survey"}) {
      rows->AddNew();
      (*rows)["project name"] = com::Variant(std::string("Steel"));
      (*rows)["experiment name"] = com::Variant(std::string(name));
      (*rows)["experiment desc"] = com::Variant(std::string("demo ") + name);
      rows->Update();
    }
  }
  vorndialogs::frmSaveRecipe form;
  form.saveAsLayout();
  form.ProjectTxt->setText(QString::fromStdString(path));
  form.CategoryTxt->setText("Steel");
  form.RecipeTxt->setText("Depth");
  form.show();
  const QStringList args = app.arguments();
  const qsizetype shot = args.indexOf("--screenshot");
  // An option without a file name after it is ignored and the window stays open. The timer fires
  // once exec runs, 200 ms on, giving the window time to paint; the exit code is 0 if the image
  // was saved and 1 if not.
  if (shot >= 0 && shot + 1 < args.size())
    QTimer::singleShot(200, [&] { app.exit(form.grab().save(args[shot + 1]) ? 0 : 1); });
  // Either button ends the demo, with exit code 0.
  QObject::connect(form.OverWriteBtn, &QPushButton::clicked, &app, &QApplication::quit);
  QObject::connect(form.AbortBtn, &QPushButton::clicked, &app, &QApplication::quit);
  return app.exec();
}
