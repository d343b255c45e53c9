/*
 * Registers a factory for each instrument window under its form name, so that the form table can
 * build a window by name.
 */
#include "vorninstrument/InstrumentForms.h"

#include "ui/Forms.h"
#include "vorninstrument/frmConfSpot.h"
#include "vorninstrument/frmRegistry.h"
#include "vorninstrument/frmShowAllSig.h"
#include "vorninstrument/frmSignature.h"
#include "vorninstrument/frmVornControlPnl.h"

namespace vorninstrument {

void defineInstrumentForms(InstrumentHostPort& host) {
  auto& forms = ui::forms();
  // The factory keeps a reference to host, so host must outlive every later creation of this form.
  forms.define("frmVornControlPnl", [&host] { return new frmVornControlPnl(host); });
  forms.define("frmConfSpot", [] { return new frmConfSpot; });
  forms.define("frmRegistry", [] { return new frmRegistry; });
  forms.define("frmSignature", [] { return new frmSignature; });
  forms.define("frmShowAllSig", [] { return new frmShowAllSig; });
}

}  // namespace vorninstrument
