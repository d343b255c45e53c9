#pragma once
// A form: a top-level window known by name, loaded and unloaded the way Visual Basic does
// it, shown modeless or modal (through the dialog service) with an owner, placed in twips.
#include <QWidget>
#include <string>

#include "ui/DialogService.h"

class QEventLoop;

namespace ui {

// Left, top, width and height in twips; a width of 0 means none is remembered.
struct Placement {
  int left = 0;
  int top = 0;
  int width = 0;
  int height = 0;
  bool remembered() const { return width != 0; }
};

class Form : public QWidget, public ModalDialog {
 public:
  explicit Form(std::string name);
  ~Form() override;

  std::string name() const override { return name_; }

  // Modeless shows and returns; modal returns when the form is hidden or unloaded.
  void show(bool modal = false, QWidget* owner = nullptr);
  // The window the form stays above; shown or not.
  void setOwner(QWidget* owner);
  void hide() override;
  bool isShown() const override { return isVisible(); }
  // QueryUnload may cancel; else Unload runs, the form leaves the registry and is
  // deleted once no modal loop of its own runs. False when cancelled.
  bool unload();

  int left() const;
  int top() const;
  int width() const;
  int height() const;
  // On the screen.
  void move(int leftTwips, int topTwips);
  // At a point of the owner window's client area, wholly on the screen; on the screen without an owner.
  void moveInOwner(int leftTwips, int topTwips);
  void resize(int widthTwips, int heightTwips);
  Placement placement() const { return {left(), top(), width(), height()}; }
  // Takes a remembered placement, else centres the form on its screen.
  void place(const Placement& placement);

  void runModal(const std::function<void()>& onShown) override;

 protected:
  // The form's events; what they throw is shown through the dialog service.
  virtual void formLoad() {}
  virtual void queryUnload(bool& cancel) { (void)cancel; }
  virtual void formUnload() {}

  void closeEvent(QCloseEvent* event) override;
  void hideEvent(QHideEvent* event) override;
  // Return that no control took presses the focused button, else the form's default one.
  void keyPressEvent(QKeyEvent* event) override;

 private:
  friend class Forms;
  void load();

  std::string name_;
  int modalLoops_ = 0;
  bool unloaded_ = false;
  QEventLoop* loop_ = nullptr;
};

}  // namespace ui
