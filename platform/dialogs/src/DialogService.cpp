/*
 * Holds the process-wide state behind message boxes and modal dialogs: the installed service, the
 * application's title and the declared form windows. The free functions look the service up at
 * each call, so a newly installed one takes effect at once, and they put in the application's
 * title where none is given.
 */
#include "ui/DialogService.h"

#include <atomic>
#include <map>
#include <mutex>

#include "ui/HeadlessDialogs.h"
#include "ui/NoCase.h"

namespace ui {
namespace {

HeadlessDialogs headless;
// Not owned: whoever installs a service keeps it alive until another has replaced it and no call
// is still using it.
std::atomic<DialogService*> installed{nullptr};
std::mutex titleLock;
std::string title = "Tarnex";
std::mutex viewsLock;
std::map<std::string, FormView> views;

}  // namespace

std::vector<MsgBoxResult> msgBoxButtons(int style) {
  // The low three bits choose the buttons: 36, vbYesNo with vbQuestion, gives 4.
  switch (style & 7) {
    case vbOKCancel: return {vbOK, vbCancel};
    case vbAbortRetryIgnore: return {vbAbort, vbRetry, vbIgnore};
    case vbYesNoCancel: return {vbYes, vbNo, vbCancel};
    case vbYesNo: return {vbYes, vbNo};
    case vbRetryCancel: return {vbRetry, vbCancel};
    default: return {vbOK};
  }
}

MsgBoxResult msgBoxDefault(int style) {
  const auto buttons = msgBoxButtons(style);
  // vbDefaultButton2 is 256, so the shift gives index 1. An index past the last button falls back
  // to the first.
  const auto index = static_cast<std::size_t>((style >> 8) & 3);
  return index < buttons.size() ? buttons[index] : buttons.front();
}

DialogService& dialogs() {
  DialogService* service = installed.load();
  return service ? *service : headless;
}

DialogService* setDialogs(DialogService* service) { return installed.exchange(service); }

void declareFormView(const std::string& name, FormView makeView) {
  std::lock_guard guard(viewsLock);
  views[lowerCase(name)] = std::move(makeView);
}

std::unique_ptr<ModalDialog> makeFormView(ModalDialog& dialog) {
  FormView makeView;
  {
    std::lock_guard guard(viewsLock);
    const auto found = views.find(lowerCase(dialog.name()));
    if (found == views.end()) return nullptr;
    // Copied so that it runs after the lock is released: a maker that declares or makes another
    // view would otherwise deadlock.
    makeView = found->second;
  }
  return makeView(dialog);
}

std::string applicationTitle() {
  std::lock_guard guard(titleLock);
  return title;
}

void setApplicationTitle(std::string text) {
  std::lock_guard guard(titleLock);
  title = std::move(text);
}

MsgBoxResult msgBox(const std::string& prompt, int style, const std::string& title) {
  return dialogs().msgBox(prompt, style, title.empty() ? applicationTitle() : title);
}

std::optional<std::string> inputBox(const std::string& prompt, const std::string& title,
                                    const std::string& defaultText) {
  return dialogs().inputBox(prompt, title.empty() ? applicationTitle() : title, defaultText);
}

void beep() { dialogs().beep(); }

void showModal(ModalDialog& dialog) { dialogs().showModal(dialog); }

}  // namespace ui
