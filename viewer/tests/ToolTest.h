#pragma once
// The fixture of the spectrum tools' tests: a viewer shown with its toolbar, spectra of its
// document, and the tool parameters panel.
#include <QFocusEvent>
#include <QTest>

#include "OverlayTest.h"
#include "Surface.h"
#include "ToolKit.h"
#include "ToolParametersForm.h"
#include "ui/DialogService.h"
#include "ui/Forms.h"

namespace viewer::test {

// Keeps the title and style of every box and hands it on to the script.
class BoxRecorder final : public ui::DialogService {
 public:
  struct Box {
    std::string prompt;
    int style;
    std::string title;
  };
  BoxRecorder() : inner_(&ui::dialogs()) { ui::setDialogs(this); }
  ~BoxRecorder() override { ui::setDialogs(inner_); }
  const std::vector<Box>& boxes() const { return boxes_; }

  ui::MsgBoxResult msgBox(const std::string& prompt, int style, const std::string& title) override {
    boxes_.push_back({prompt, style, title});
    return inner_->msgBox(prompt, style, title);
  }
  std::optional<std::string> inputBox(const std::string& prompt, const std::string& title,
                                      const std::string& defaultText) override {
    return inner_->inputBox(prompt, title, defaultText);
  }
  void beep() override { inner_->beep(); }
  void showModal(ui::ModalDialog& dialog) override { inner_->showModal(dialog); }
  std::optional<std::string> openFile(const ui::FileRequest& request) override { return inner_->openFile(request); }
  std::optional<std::string> saveFile(const ui::FileRequest& request) override { return inner_->saveFile(request); }
  std::optional<long> chooseColour(long initial) override { return inner_->chooseColour(initial); }
  std::optional<ui::FontChoice> chooseFont(const ui::FontChoice& initial) override {
    return inner_->chooseFont(initial);
  }
  std::optional<ui::PrintTarget> setUpPrinter() override { return inner_->setUpPrinter(); }

 private:
  ui::DialogService* inner_;
  std::vector<Box> boxes_;
};

class ToolTest : public OverlayTest {
 protected:
  ToolTest() {
    surface().resize(900, 700);
    surface().show();
    QApplication::processEvents();
  }
  ~ToolTest() override {
    if (ToolParametersForm* panel = loadedToolParameters()) {
      panel->setEnteringAnotherToolMode(true);
      panel->unload();
    }
  }
  Surface& surface() { return *object().surface(); }
  ui::Tool& tool(const char* band, const char* name) { return *surface().toolbar().band(band)->tool(name); }

  // The panel loaded for the viewer and set up for a mode, as a tool mode does.
  ToolParametersForm& panelFor(const std::string& code) {
    ToolParametersForm& panel = toolParameters();
    panel.setViewerCtl(object().link());
    panel.SetFormMode(code);
    return panel;
  }
  // Types into a box as the operator does.
  static void type(QLineEdit& box, const QString& text) {
    box.clear();
    QTest::keyClicks(&box, text);
  }
  // The box loses the focus.
  static void leave(QLineEdit& box) {
    QFocusEvent out(QEvent::FocusOut, Qt::TabFocusReason);
    QApplication::sendEvent(&box, &out);
  }
  // A spectrum of the region, shown and made current.
  com::ComPtr<IDispatch> current(const std::vector<LONG>& counts, const std::string& region) {
    auto spectrum = shown(counts);
    putProperty(spectrum.get(), "Region", Variant(region));
    putProperty(control(), "CSpectrum", Variant(spectrum.get()));
    return spectrum;
  }
  IEDoc* document() { return static_cast<IEDoc*>(objectOf(control(), "cdoc").get()); }
  std::vector<std::string> regions() {
    std::vector<std::string> found;
    auto datasets = objectOf(control(), "cdoc");
    auto collection = objectOf(datasets.get(), "Datasets");
    for (long d = 1, count = getProperty(collection.get(), "Count").toLong(); d <= count; ++d)
      found.push_back(getProperty(objectOf(collection.get(), "Item", {Variant(d)}).get(), "Region").toString());
    return found;
  }
  com::ComPtr<IDispatch> currentSpectrum() { return objectOf(control(), "CSpectrum"); }
  // A tool kit as a mode makes it, for the mode code.
  std::unique_ptr<ToolKit> kitFor(const std::string& code) {
    auto kit = std::make_unique<ToolKit>();
    kit->setGmode(code);
    kit->setChartObj(object().sharedSpectrumChart());
    kit->setViewctl(static_cast<_ViewCtl*>(viewer.get()));
    kit->setSpecDoc(document());
    return kit;
  }

  BoxRecorder recorder;
};

}  // namespace viewer::test
