/*
 * Boxes, forms and choosers all go through answer(), where take() writes the transcript line and
 * removes the front expectation. One that fits gives the scripted answer; otherwise a failed check
 * is reported and the headless service answers instead. beep() only adds to the transcript and
 * uses up no expectation. The queue is filled by the expect calls, so these must come before the
 * code that shows the box.
 */
#include "dialogstesting/ScriptedDialogs.h"

#include "trace/Trace.h"
#include "ui/NoCase.h"

namespace ui {
namespace {

// These names go into the transcript and the failure texts, which tests compare word for word:
// OpenFile is "Open" there, not "OpenFile".
const char* kindName(DialogKind kind) {
  switch (kind) {
    case DialogKind::MsgBox: return "MsgBox";
    case DialogKind::InputBox: return "InputBox";
    case DialogKind::Form: return "Form";
    case DialogKind::OpenFile: return "Open";
    case DialogKind::SaveFile: return "Save";
    case DialogKind::Colour: return "Colour";
    case DialogKind::Font: return "Font";
    case DialogKind::PrinterSetup: return "Printer";
  }
  return "?";
}

bool matches(DialogKind kind, const std::string& expected, const std::string& shown) {
  if (kind == DialogKind::Form) return equalNoCase(expected, shown);
  return shown.find(expected) != std::string::npos;
}

}  // namespace

// previous_ is the last member, so the queue, the transcript and the headless service are already
// built when setDialogs makes this object reachable.
ScriptedDialogs::ScriptedDialogs() : previous_(setDialogs(this)) {}

ScriptedDialogs::~ScriptedDialogs() {
  // The earlier service comes back before the reports, so a box shown while a failure is handled
  // does not reach this script. Scripts must end in the reverse order of their making, or this
  // would put back a service that is gone.
  setDialogs(previous_);
  for (const auto& left : expected_)
    trace::checkFailed("expected %s \"%s\" was never shown", kindName(left.kind), left.text.c_str());
}

ScriptedDialogs& ScriptedDialogs::expect(DialogKind kind, std::string text, Answer answer) {
  expected_.push_back({kind, std::move(text), std::move(answer)});
  return *this;
}

ScriptedDialogs& ScriptedDialogs::expectMsgBox(std::string text, MsgBoxResult answer) {
  return expect(DialogKind::MsgBox, std::move(text), answer);
}

ScriptedDialogs& ScriptedDialogs::expectInputBox(std::string text, std::optional<std::string> answer) {
  return expect(DialogKind::InputBox, std::move(text), std::move(answer));
}

ScriptedDialogs& ScriptedDialogs::expectForm(std::string name, FormDriver driver) {
  return expect(DialogKind::Form, std::move(name), std::move(driver));
}

ScriptedDialogs& ScriptedDialogs::expectOpenFile(std::string title, std::optional<std::string> answer) {
  return expect(DialogKind::OpenFile, std::move(title), std::move(answer));
}

ScriptedDialogs& ScriptedDialogs::expectSaveFile(std::string title, std::optional<std::string> answer) {
  return expect(DialogKind::SaveFile, std::move(title), std::move(answer));
}

ScriptedDialogs& ScriptedDialogs::expectColour(std::optional<long> answer) {
  return expect(DialogKind::Colour, {}, answer);
}

ScriptedDialogs& ScriptedDialogs::expectFont(std::optional<FontChoice> answer) {
  return expect(DialogKind::Font, {}, std::move(answer));
}

ScriptedDialogs& ScriptedDialogs::expectPrinterSetup(std::optional<PrintTarget> answer) {
  return expect(DialogKind::PrinterSetup, {}, std::move(answer));
}

std::optional<ScriptedDialogs::Answer> ScriptedDialogs::take(DialogKind kind, const std::string& text) {
  // Written before the checks, so a box that fails them is in the transcript too.
  transcript_.push_back(std::string(kindName(kind)) + " \"" + text + "\"");
  if (expected_.empty()) {
    trace::checkFailed("unexpected %s \"%s\"", kindName(kind), text.c_str());
    return std::nullopt;
  }
  Expectation next = std::move(expected_.front());
  // The expectation is used up even when it does not fit. With "Delete?" and then "Name" expected,
  // showing "Overwrite?" removes "Delete?", and the next box is compared with "Name".
  expected_.pop_front();
  if (next.kind != kind || !matches(kind, next.text, text)) {
    trace::checkFailed("unexpected %s \"%s\" where %s \"%s\" was expected", kindName(kind), text.c_str(),
                       kindName(next.kind), next.text.c_str());
    return std::nullopt;
  }
  return std::move(next.answer);
}

template <class T, class Headless>
T ScriptedDialogs::answer(DialogKind kind, const std::string& text, Headless headless) {
  auto expected = take(kind, text);
  // std::get cannot miss: take() has compared the kinds, and the expect method for a kind stores
  // the very type asked for here. A new kind must keep that pairing. The headless service is
  // called only when no answer was found.
  return expected ? std::get<T>(std::move(*expected)) : headless();
}

MsgBoxResult ScriptedDialogs::msgBox(const std::string& prompt, int style, const std::string& title) {
  const auto result =
      answer<MsgBoxResult>(DialogKind::MsgBox, prompt, [&] { return headless_.msgBox(prompt, style, title); });
  // take() has just added this box's line, so back() is that line; vbNo makes it end in " -> 7".
  transcript_.back() += " -> " + std::to_string(result);
  return result;
}

std::optional<std::string> ScriptedDialogs::inputBox(const std::string& prompt, const std::string& title,
                                                     const std::string& defaultText) {
  return answer<std::optional<std::string>>(DialogKind::InputBox, prompt,
                                            [&] { return headless_.inputBox(prompt, title, defaultText); });
}

void ScriptedDialogs::beep() { transcript_.push_back("Beep"); }

void ScriptedDialogs::showModal(ModalDialog& dialog) {
  auto driver = answer<FormDriver>(DialogKind::Form, dialog.name(), [] { return FormDriver{}; });
  // An empty driver means that no expectation fitted, or that one was given without a driver;
  // either way no window is made.
  if (!driver) return headless_.showModal(dialog);
  const auto view = makeFormView(dialog);
  ModalDialog& shown = view ? *view : dialog;
  // The driver must run inside runModal, when the form counts as shown. A form it leaves shown is
  // reported and then hidden, so the caller gets it back hidden as after a normal answer.
  shown.runModal([&] {
    driver(shown);
    if (!shown.isShown()) return;
    trace::checkFailed("form %s is still shown after its answer", shown.name().c_str());
    shown.hide();
  });
}

std::optional<std::string> ScriptedDialogs::openFile(const FileRequest& request) {
  // Recorded before the answer is looked up, so a request that fails its expectation is kept as
  // well.
  fileRequests_.push_back(request);
  return answer<std::optional<std::string>>(DialogKind::OpenFile, request.title,
                                            [&] { return headless_.openFile(request); });
}

std::optional<std::string> ScriptedDialogs::saveFile(const FileRequest& request) {
  fileRequests_.push_back(request);
  return answer<std::optional<std::string>>(DialogKind::SaveFile, request.title,
                                            [&] { return headless_.saveFile(request); });
}

std::optional<long> ScriptedDialogs::chooseColour(long initial) {
  return answer<std::optional<long>>(DialogKind::Colour, {}, [&] { return headless_.chooseColour(initial); });
}

std::optional<FontChoice> ScriptedDialogs::chooseFont(const FontChoice& initial) {
  // The initial font's name serves as the shown text and so reaches the transcript; expectFont
  // gives no text, so it fits whatever the name is.
  return answer<std::optional<FontChoice>>(DialogKind::Font, initial.name,
                                           [&] { return headless_.chooseFont(initial); });
}

std::optional<PrintTarget> ScriptedDialogs::setUpPrinter() {
  return answer<std::optional<PrintTarget>>(DialogKind::PrinterSetup, {}, [&] { return headless_.setUpPrinter(); });
}

}  // namespace ui
