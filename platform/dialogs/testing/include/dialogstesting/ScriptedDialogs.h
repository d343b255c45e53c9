#pragma once
// Answers boxes and dialogs from a queue of expectations, in order, and keeps a transcript.
// While it lives it is the service in use. A box or dialog that no expectation waits for,
// or one of another kind or text, fails the consistency check with its text and gets the
// headless answer; expectations left unused when the script ends fail it too.
#include <deque>
#include <variant>
#include <vector>

#include "ui/DialogService.h"
#include "ui/HeadlessDialogs.h"

namespace ui {

enum class DialogKind { MsgBox, InputBox, Form, OpenFile, SaveFile, Colour, Font, PrinterSetup };

class ScriptedDialogs final : public DialogService {
 public:
  // Drives the widgets of a form shown modally (the window declared for it, if one is); the
  // form must be hidden when it returns.
  using FormDriver = std::function<void(ModalDialog&)>;

  ScriptedDialogs();
  ~ScriptedDialogs() override;
  ScriptedDialogs(const ScriptedDialogs&) = delete;
  ScriptedDialogs& operator=(const ScriptedDialogs&) = delete;

  // Texts match when the shown text contains them; form names match without case.
  ScriptedDialogs& expectMsgBox(std::string text, MsgBoxResult answer);
  ScriptedDialogs& expectInputBox(std::string text, std::optional<std::string> answer);
  ScriptedDialogs& expectForm(std::string name, FormDriver driver);
  ScriptedDialogs& expectOpenFile(std::string title, std::optional<std::string> answer);
  ScriptedDialogs& expectSaveFile(std::string title, std::optional<std::string> answer);
  ScriptedDialogs& expectColour(std::optional<long> answer);
  ScriptedDialogs& expectFont(std::optional<FontChoice> answer);
  ScriptedDialogs& expectPrinterSetup(std::optional<PrintTarget> answer);

  // One line per box, dialog or beep, e.g. "MsgBox \"Save changes?\" -> 6".
  const std::vector<std::string>& transcript() const { return transcript_; }
  // What each file dialog was opened with, in order.
  const std::vector<FileRequest>& fileRequests() const { return fileRequests_; }
  std::size_t pending() const { return expected_.size(); }

  UI_DECL_DIALOG_SERVICE

 private:
  using Answer = std::variant<MsgBoxResult, std::optional<std::string>, FormDriver, std::optional<long>,
                              std::optional<FontChoice>, std::optional<PrintTarget>>;
  struct Expectation {
    DialogKind kind;
    std::string text;
    Answer answer;
  };

  ScriptedDialogs& expect(DialogKind kind, std::string text, Answer answer);
  // The answer waiting for this box, or none (the failure already reported).
  std::optional<Answer> take(DialogKind kind, const std::string& text);
  template <class T, class Headless>
  T answer(DialogKind kind, const std::string& text, Headless headless);

  std::deque<Expectation> expected_;
  std::vector<std::string> transcript_;
  std::vector<FileRequest> fileRequests_;
  HeadlessDialogs headless_;
  DialogService* previous_;
};

}  // namespace ui
