/*
 * Records a request to back up the project database: the source and target paths go into the
 * registry, and the copy itself is not made here. RequestBackup loads the form, sets the
 * BeforeRequest hook, shows the window modally, reads Recorded and unloads it. Cancel and a
 * recorded request only hide the window, so that Recorded can still be read afterwards.
 */
#include "vorndialogs/frmBackup.h"

#include <QPointer>
#include <QStyle>
#include <filesystem>

#include "Controls.h"
#include "registry/Key.h"
#include "ui/Forms.h"
#include "ui/SlotGuard.h"

namespace vorndialogs {
namespace {

constexpr const char* kConfigurationKey = "SOFTWARE\\Corvane\\Tarnex\\Configuration";

// Both names reach one file: through another spelling, a symbolic or a hard link.
bool sameFile(const std::string& a, const std::string& b) {
  // With an error code the call does not throw; a target that does not exist yet gives false, so a
  // new name passes.
  std::error_code error;
  return std::filesystem::equivalent(a, b, error);
}

}  // namespace

frmBackup::frmBackup(std::string projectPath) : ui::Form("frmBackup"), projectPath_(std::move(projectPath)) {
  using namespace controls;
  setWindowTitle("Backup the current database.");
  setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
  setFixedSize(420, 110);
  Label1 = label(this, "Label1", "Back up location:", {8, 12, 150, 20});
  Backuptxt = textBox(this, "Backuptxt", {8, 36, 370, 22});
  DbBrowse = button(this, "DbBrowse", "", {382, 35, 28, 24});
  DbBrowse->setIcon(style()->standardIcon(QStyle::SP_DirOpenIcon));
  CancelBtn = button(this, "CancelBtn", "&Cancel", {230, 72, 85, 28});
  UpdateBtn = button(this, "UpdateBtn", "&Backup Now", {325, 72, 85, 28});
  connect(DbBrowse, &QPushButton::clicked, this, ui::guarded([this] { browse(); }));
  connect(CancelBtn, &QPushButton::clicked, this, [this] { hide(); });
  connect(UpdateBtn, &QPushButton::clicked, this, ui::guarded([this] { backUpNow(); }));
}

void frmBackup::formLoad() {
  if (projectPath_.empty()) {
    ui::msgBox("You must open a project before backing it up.");
    unload();
    return;
  }
  std::string proposed;
  // The stored location is only a proposal: when it is missing or the registry cannot be read, the
  // project path with ".bak" added stands in, as in "shop.mdb.bak".
  try {
    if (auto key = registry::Key::open(HKEY_LOCAL_MACHINE, kConfigurationKey))
      proposed = key->readString("BackupLoc").value_or("");
  } catch (const std::exception&) {}
  Backuptxt->setText(QString::fromStdString(proposed.empty() ? projectPath_ + ".bak" : proposed));
}

void frmBackup::browse() {
  ui::FileRequest request{.title = "Open"};
  request.fileName = "*.mdb";
  if (const auto chosen = ui::dialogs().openFile(request)) Backuptxt->setText(QString::fromStdString(*chosen));
}

void frmBackup::backUpNow() {
  if (ui::msgBox("Using this function will close the current session.  Proceed?", ui::vbYesNo) != ui::vbYes) return;
  const std::string target = Backuptxt->text().toStdString();
  // The plain comparison catches the same text, sameFile other names of the same file. Both must
  // come before the removal below, which would otherwise delete the project itself.
  if (target == projectPath_ || sameFile(target, projectPath_)) {
    ui::msgBox("You may not use the same name as the current database.  Action aborted.");
    return;
  }
  std::error_code error;
  if (std::filesystem::exists(target, error)) {
    if (ui::msgBox("The target file name already exist.  Do you want to over write it?", ui::vbYesNo) != ui::vbYes)
      return;
    std::filesystem::remove(target);
  }
  // Runs after the last question, so the hook is not called for a request the operator gave up,
  // and before the registry is written.
  if (BeforeRequest) BeforeRequest();
  try {
    auto key = registry::Key::create(HKEY_LOCAL_MACHINE, kConfigurationKey);
    key.writeString("Backup", projectPath_);
    key.writeString("BackupDest", target);
  } catch (const std::exception& failure) {
    ui::msgBox("The backup request could not be recorded.  The error was '" + std::string(failure.what()) + "'.");
    return;
  }
  Recorded = true;
  hide();
}

bool RequestBackup(const std::string& projectPath, QWidget* owner, std::function<void()> beforeRequest) {
  ui::forms().define("frmBackup", [projectPath] { return new frmBackup(projectPath); });
  QPointer<frmBackup> dialog = dynamic_cast<frmBackup*>(&ui::forms().load("frmBackup"));
  // formLoad unloads the form when no project is open, so the dialog may be used only after this
  // test.
  if (!ui::isFormLoaded("frmBackup")) return false;
  dialog->BeforeRequest = std::move(beforeRequest);
  dialog->show(true, owner);
  // The QPointer turns null if the form was destroyed while it was shown, which counts as not
  // recorded.
  const bool recorded = dialog && dialog->Recorded;
  ui::forms().unload("frmBackup");
  return recorded;
}

}  // namespace vorndialogs
