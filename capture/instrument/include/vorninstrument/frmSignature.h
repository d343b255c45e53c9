#pragma once
// "Signature ": charts the signature file in use, computes new signatures from the first
// spectrum of the viewer's document (one red curve each) and saves the last one, keeping the
// replaced file as a history copy.
#include <QLabel>
#include <QPushButton>

#include "chart/ChartWidget.h"
#include "ui/Form.h"

namespace vorncore {
class ViewerControlPort;
}

namespace vorninstrument {

class frmSignature final : public ui::Form {
 public:
  frmSignature();

  // The viewer whose document Capture reads; none until the main window hands it in.
  vorncore::ViewerControlPort* gsc = nullptr;

  chart::ChartWidget* gCTL;
  QLabel *Label2, *SigPath;
  QPushButton *ShowBtn, *ReloadBtn, *Capturebtn, *EndBtn, *SaveBtn;

 protected:
  void formLoad() override;

 private:
  void capture();
  void save();
};

}  // namespace vorninstrument
