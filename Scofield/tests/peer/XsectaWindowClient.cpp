// A script client that shows windows, as the analysis program does: knows the Scofield lookup only
// by its ProgID and its members by name, and shows its dialogs through the dialog service. Asks for
// the table by UISearchAndLoad; prints where the form's module was loaded from before and after
// ("none"), the window that showed with its size and buttons, whose Cancel it presses, and the
// answer, or the text of the error the call failed with.
#include <QApplication>
#include <QPushButton>
#include <QTimer>
#include <cstdio>

#include "com/Com.h"
#include "testing/DisplayStack.h"
#include "ui/QtDialogs.h"

namespace {

std::string formModule() {
  const std::string module = testing::loadedLibraryPath("libXsectaSearchWindow.so");
  return module.empty() ? "none" : module;
}

// Reports the first shown top-level window and presses its Cancel.
void answerTheShownWindow() {
  for (QWidget* window : QApplication::topLevelWidgets()) {
    if (!window->isVisible()) continue;
    std::string buttons;
    QPushButton* cancel = nullptr;
    for (auto* button : window->findChildren<QPushButton*>()) {
      if (!button->isVisible()) continue;
      buttons += " [" + button->text().toStdString() + "]";
      if (button->text() == "Cancel") cancel = button;
    }
    std::printf("shown: %s %dx%d%s\n", window->windowTitle().toStdString().c_str(), window->width(), window->height(),
                buttons.c_str());
    if (cancel) cancel->click();
    return;
  }
  QTimer::singleShot(20, answerTheShownWindow);
}

}  // namespace

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  ui::QtDialogs dialogs;
  try {
    auto lookup = com::createObject<IDispatch>("Xsecta.Lookup");
    std::printf("before: form module: %s\n", formModule().c_str());
    QTimer::singleShot(20, answerTheShownWindow);
    const bool loaded = com::callMethod(lookup.get(), "UISearchAndLoad").toBool();
    std::printf("UISearchAndLoad: %s\n", loaded ? "True" : "False");
    std::printf("after: form module: %s\n", formModule().c_str());
    return 0;
  } catch (const com::ComError& e) {
    std::printf("error: %s\n", e.description().c_str());
    std::printf("after: form module: %s\n", formModule().c_str());
    return 1;
  }
}
