/*
 * Offers five spot controller types as radio buttons and puts the chosen one into the shared
 * SpotControllerType at the moment of the click. Closing the window therefore has nothing to save.
 * The value lives in memory here; this form writes nothing to the registry.
 */
#include "vorninstrument/frmConfSpot.h"

#include "ui/PlacedControls.h"
#include "vorncore/XrayConf.h"

namespace vorninstrument {

frmConfSpot::frmConfSpot() : ui::Form("frmConfSpot") {
  using namespace ui::controls;
  setWindowTitle("Configure Type of Spot Control");
  resize(4680, 5340);
  Label1 = label(this, "Label1",
                 "The spot size lables are established  by the selection of one of the options below.  Make the "
                 "selection and then CLOSE the form.  Future changes can be made using the Vorn setup  form.",
                 {8, 8, 296, 96});
  Label1->setWordWrap(true);
  const std::array<const char*, 5> captions = {"Other - Use for nonmono", "Q43 - Spot Source",
                                               "Q43 - Line / Spot Source", "Q85 - Spot source",
                                               "Q85 - Line / Spot Source"};
  // The position of a caption is the value it sets, so the order must stay: the third option, "Q43
  // - Line / Spot Source", sets 2. The Capture Settings form lists its controllers in the same
  // order.
  for (std::size_t i = 0; i < Option1.size(); ++i) {
    Option1[i] = placed(new QRadioButton(captions[i], this), "Option1", {16, 112 + 28 * static_cast<int>(i), 280, 24});
    connect(Option1[i], &QRadioButton::clicked, this, [i] { vorncore::SpotControllerType = static_cast<long>(i); });
  }
  cmbClose = button(this, "cmbClose", "Close", {208, 300, 88, 28});
  cmbClose->setDefault(true);
  connect(cmbClose, &QPushButton::clicked, this, [this] { hide(); });
}

}  // namespace vorninstrument
