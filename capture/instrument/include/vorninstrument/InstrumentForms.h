#pragma once
// Makes the instrument windows known to the forms registry by name: " Vorn Control Panel"
// (frmVornControlPnl) and its frmConfSpot, "Capture Settings" (frmRegistry), "Signature "
// (frmSignature) and "Signature History Dialog" (frmShowAllSig).
namespace vorninstrument {

class InstrumentHostPort;

void defineInstrumentForms(InstrumentHostPort& host);

}  // namespace vorninstrument
