#pragma once
// frmResample: the steps by which the arrow keys nudge the secondary spectrum. Loaded hidden
// the first time a step is read; unloaded by the operator it returns the viewer to zoom mode.
#include <QLineEdit>

#include "ToolWindow.h"
#include "ViewerLink.h"
#include "ui/Form.h"

namespace viewer {

class ResampleForm : public ui::Form, public ToolWindow {
 public:
  static constexpr const char* kName = "frmResample";

  ResampleForm();

  const ViewerLink& ViewerCtl() const { return viewerCtl_; }
  void setViewerCtl(const ViewerLink& viewer) { viewerCtl_ = viewer; }
  bool EnteringAnotherToolMode() const override { return enteringAnotherToolMode_; }
  void setEnteringAnotherToolMode(bool value) override { enteringAnotherToolMode_ = value; }

  QLineEdit& txtXOffset() { return *txtXOffset_; }
  QLineEdit& txtYOffset() { return *txtYOffset_; }
  QLineEdit& txtYScale() { return *txtYScale_; }
  QLineEdit& txtBeShift() { return *txtBeShift_; }

 protected:
  void formUnload() override;

 private:
  QLineEdit* txtXOffset_;
  QLineEdit* txtYOffset_;
  QLineEdit* txtYScale_;
  QLineEdit* txtBeShift_;
  ViewerLink viewerCtl_;
  bool enteringAnotherToolMode_ = false;
};

// The window, loaded hidden when it is not loaded.
ResampleForm& resampleForm();
// The window when it is loaded, else null.
ResampleForm* loadedResampleForm();

}  // namespace viewer
