/*
 * Builds a small fixed-size dialog of four text boxes and hands out the instance kept under its
 * form name. resampleForm registers the factory and loads the form when needed, while
 * loadedResampleForm only looks it up, so a caller can test for the window without creating it.
 * Unloading returns the viewer to zoom mode unless a flag set beforehand says that another tool
 * mode is being entered.
 */
#include "ResampleForm.h"

#include <QGroupBox>
#include <QLabel>
#include <QPushButton>

#include "TwipsRect.h"
#include "ui/Forms.h"
#include "ui/Twips.h"

namespace viewer {
namespace {

QLineEdit* stepBox(QWidget* parent, const char* name, const char* label, const char* text, const char* tip, int top) {
  // The parent owns both widgets, so the returned pointer is valid only as long as the parent
  // lives.
  auto* caption = new QLabel(label, parent);
  caption->setGeometry(twips(120, top, 1000, 285));
  auto* box = new QLineEdit(text, parent);
  box->setObjectName(name);
  box->setAlignment(Qt::AlignRight);
  box->setToolTip(tip);
  box->setGeometry(twips(1200, top, 1000, 285));
  return box;
}

}  // namespace

ResampleForm::ResampleForm() : ui::Form(kName) {
  setWindowTitle("Resample");
  setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint |
                 Qt::MSWindowsFixedSizeDialogHint);
  setFixedSize(ui::twipsToPixels(2640), ui::twipsToPixels(2160));
  auto* frame = new QGroupBox(this);
  frame->setGeometry(twips(60, 0, 2460, 1320));
  txtXOffset_ = stepBox(frame, "txtXOffset", "X Offset", "1", "Sets default X offset during add/subtract modes", 240);
  txtYOffset_ = stepBox(frame, "txtYOffset", "Y Offset", "1", "Sets default Y offset during add/subtract modes", 600);
  txtYScale_ = stepBox(frame, "txtYScale", "Y Scale", "0.1", "Sets default Y scale during add/subtract modes", 960);
  txtBeShift_ = stepBox(this, "txtBeShift", "BE Shift", "1",
                        "Sets default Be shift of current spectrum during add/subtract modes", 1440);
  auto* close = new QPushButton("&Close", this);
  close->setObjectName("cmdClose");
  close->setGeometry(twips(720, 2400, 1215, 375));
}

void ResampleForm::formUnload() {
  // The flag holds for one unload: it is cleared here, so the next unload calls returnToZoom
  // unless it is set again.
  if (enteringAnotherToolMode_) {
    enteringAnotherToolMode_ = false;
    return;
  }
  returnToZoom(viewerCtl_);
}

ResampleForm& resampleForm() {
  ui::forms().define(ResampleForm::kName, [] { return new ResampleForm; });
  return dynamic_cast<ResampleForm&>(ui::forms().load(ResampleForm::kName));
}

ResampleForm* loadedResampleForm() { return dynamic_cast<ResampleForm*>(ui::forms().find(ResampleForm::kName)); }

}  // namespace viewer
