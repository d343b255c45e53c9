// Bootrig under a display with its boxes saved as pictures: "--screenshot FILE.png" saves the
// first box as FILE.png and each later one as FILE-n.png, and answers each with its default
// button. Run on a fresh machine root by firstrun.sh.
#include <QApplication>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>
#include <filesystem>
#include <string>

#include "Startup.h"
#include "ui/QtDialogs.h"
#include "ui/SlotGuard.h"

namespace {

QString pictureName(const std::string& screenshot, int box) {
  if (box == 1) return QString::fromStdString(screenshot);
  const std::filesystem::path path(screenshot);
  return QString::fromStdString(
      (path.parent_path() / (path.stem().string() + "-" + std::to_string(box) + path.extension().string())).string());
}

}  // namespace

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  ui::setApplicationTitle("Bootrig");
  std::string screenshot;
  for (int i = 1; i + 1 < argc; ++i)
    if (std::string(argv[i]) == "--screenshot") screenshot = argv[i + 1];
  ui::QtDialogs dialogs;
  int boxes = 0;
  QTimer answer;
  answer.setInterval(300);
  QObject::connect(&answer, &QTimer::timeout, ui::guarded([&] {
    auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
    if (!box || !box->defaultButton()) return;
    box->grab().save(pictureName(screenshot, ++boxes));
    box->defaultButton()->click();
  }));
  if (!screenshot.empty()) answer.start();
  const auto self = std::filesystem::read_symlink("/proc/self/exe");
  bootrig::Startup({self.parent_path()}).Main();
  return 0;
}
