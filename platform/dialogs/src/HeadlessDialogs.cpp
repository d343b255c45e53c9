/*
 * Answers each dialog request at once, without a window or a person, and leaves a trace line of
 * what was asked.
 */
#include "ui/HeadlessDialogs.h"

#include "trace/Trace.h"

namespace ui {

MsgBoxResult HeadlessDialogs::msgBox(const std::string& prompt, int style, const std::string& title) {
  // The caller's style decides: vbYesNo with vbDefaultButton2 answers vbNo.
  const MsgBoxResult answer = msgBoxDefault(style);
  trace::printf("MsgBox \"%s\": %s -> %d", title.c_str(), prompt.c_str(), answer);
  return answer;
}

std::optional<std::string> HeadlessDialogs::inputBox(const std::string& prompt, const std::string& title,
                                                     const std::string& defaultText) {
  trace::printf("InputBox \"%s\": %s -> \"%s\"", title.c_str(), prompt.c_str(), defaultText.c_str());
  // Unlike the file, colour and font dialogs this counts as accepted: even an empty default comes
  // back as a value, not as a cancelled box.
  return defaultText;
}

void HeadlessDialogs::beep() { trace::line("Beep"); }

void HeadlessDialogs::showModal(ModalDialog& dialog) {
  trace::printf("Form %s hidden at once", dialog.name().c_str());
  // The form is hidden from the callback, inside its own loop, because runModal returns once the
  // window is hidden. The form's code for being shown can thus still run.
  dialog.runModal([&dialog] { dialog.hide(); });
}

std::optional<std::string> HeadlessDialogs::openFile(const FileRequest& request) {
  trace::printf("Open \"%s\" cancelled", request.title.c_str());
  return std::nullopt;
}

std::optional<std::string> HeadlessDialogs::saveFile(const FileRequest& request) {
  trace::printf("Save \"%s\" cancelled", request.title.c_str());
  return std::nullopt;
}

std::optional<long> HeadlessDialogs::chooseColour(long) {
  trace::line("Colour dialog cancelled");
  return std::nullopt;
}

std::optional<FontChoice> HeadlessDialogs::chooseFont(const FontChoice&) {
  trace::line("Font dialog cancelled");
  return std::nullopt;
}

std::optional<PrintTarget> HeadlessDialogs::setUpPrinter() {
  trace::line("Printer set-up cancelled");
  return std::nullopt;
}

}  // namespace ui
