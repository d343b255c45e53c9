#pragma once
// The one way to show a message box or a modal dialog. It is declared without Qt so that
// libraries that never link Qt show boxes through it: a GUI host installs the service
// that asks a person, a test installs a script, and otherwise the headless policy answers.
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace ui {

// MsgBox styles and results, with Visual Basic's numbers.
enum MsgBoxStyle : int {
  vbOKOnly = 0,
  vbOKCancel = 1,
  vbAbortRetryIgnore = 2,
  vbYesNoCancel = 3,
  vbYesNo = 4,
  vbRetryCancel = 5,
  vbCritical = 16,
  vbQuestion = 32,
  vbExclamation = 48,
  vbInformation = 64,
  vbDefaultButton1 = 0,
  vbDefaultButton2 = 256,
  vbDefaultButton3 = 512,
};

enum MsgBoxResult : int { vbOK = 1, vbCancel = 2, vbAbort = 3, vbRetry = 4, vbIgnore = 5, vbYes = 6, vbNo = 7 };

// The results of the style's buttons, in the order shown.
std::vector<MsgBoxResult> msgBoxButtons(int style);
// The result of the style's default button.
MsgBoxResult msgBoxDefault(int style);

// A modal window shown through the service; forms implement it.
class ModalDialog {
 public:
  virtual ~ModalDialog() = default;
  virtual std::string name() const = 0;
  // Shows the window and returns when it is hidden; `onShown` runs inside the loop.
  virtual void runModal(const std::function<void()>& onShown) = 0;
  virtual bool isShown() const = 0;
  virtual void hide() = 0;
};

// The windows of modal dialogs that libraries without Qt declare: a library with widgets
// declares, by the dialog's name (without case), how to make the window that shows such a
// dialog, and the services that show windows show that window in the dialog's place.
using FormView = std::function<std::unique_ptr<ModalDialog>(ModalDialog& dialog)>;
void declareFormView(const std::string& name, FormView makeView);
// The window declared for `dialog`, made for it; null when none is declared.
std::unique_ptr<ModalDialog> makeFormView(ModalDialog& dialog);

struct FileRequest {
  std::string title = {};
  std::string filter = {};  // "Databases (*.mdb)|*.mdb|All files (*.*)|*.*"
  std::string defaultExtension = {};
  std::string initialFolder = {};
  std::string fileName = {};
  bool mustExist = false;
  bool overwritePrompt = false;
};

struct FontChoice {
  std::string name;
  int size = 8;
  bool bold = false;
  bool italic = false;
  bool underline = false;
  bool strikeout = false;
};

// Where the print dialog sends a print: a printer by name (empty: the default one), or a PDF
// file instead when `pdfFile` is set.
struct PrintTarget {
  std::string printer = {};
  std::string pdfFile = {};
  bool operator==(const PrintTarget&) const = default;
};

// Font sizes offered by the font dialog.
constexpr int kMinFontSize = 8;
constexpr int kMaxFontSize = 18;

// The members of a DialogService, declared in an implementation's class body.
#define UI_DECL_DIALOG_SERVICE                                                                  \
  MsgBoxResult msgBox(const std::string& prompt, int style, const std::string& title) override; \
  std::optional<std::string> inputBox(const std::string& prompt, const std::string& title,      \
                                      const std::string& defaultText) override;                 \
  void beep() override;                                                                         \
  void showModal(ModalDialog& dialog) override;                                                 \
  std::optional<std::string> openFile(const FileRequest& request) override;                     \
  std::optional<std::string> saveFile(const FileRequest& request) override;                     \
  std::optional<long> chooseColour(long initial) override;                                      \
  std::optional<FontChoice> chooseFont(const FontChoice& initial) override;                     \
  std::optional<PrintTarget> setUpPrinter() override;

// Answers of the dialogs that can be cancelled are empty when cancelled.
class DialogService {
 public:
  virtual ~DialogService() = default;

  // An empty title means the application's.
  virtual MsgBoxResult msgBox(const std::string& prompt, int style, const std::string& title) = 0;
  virtual std::optional<std::string> inputBox(const std::string& prompt, const std::string& title,
                                              const std::string& defaultText) = 0;
  virtual void beep() = 0;
  virtual void showModal(ModalDialog& dialog) = 0;
  virtual std::optional<std::string> openFile(const FileRequest& request) = 0;
  virtual std::optional<std::string> saveFile(const FileRequest& request) = 0;
  // Colours are 0x00BBGGRR.
  virtual std::optional<long> chooseColour(long initial) = 0;
  virtual std::optional<FontChoice> chooseFont(const FontChoice& initial) = 0;
  // The print dialog: the printer or PDF file chosen, empty when cancelled.
  virtual std::optional<PrintTarget> setUpPrinter() = 0;
};

// The service in use: the one installed last, else the headless policy.
DialogService& dialogs();
// Installs `service` (null: the headless policy) and returns the one before.
DialogService* setDialogs(DialogService* service);

// The application's name, the title of boxes shown without one.
std::string applicationTitle();
void setApplicationTitle(std::string title);

// Shorthands through the service in use.
MsgBoxResult msgBox(const std::string& prompt, int style = vbOKOnly, const std::string& title = {});
std::optional<std::string> inputBox(const std::string& prompt, const std::string& title = {},
                                    const std::string& defaultText = {});
void beep();
void showModal(ModalDialog& dialog);

}  // namespace ui
