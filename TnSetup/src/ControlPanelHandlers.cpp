// The control panel's handlers while no accumulation runs: cell edits, clicks and the
// accessory objects, which act on the instrument at once.
#include "ControlForm.h"
#include "ControlPanel.h"
#include "PanelEntry.h"
#include "SetupMessages.h"
#include "ui/DialogService.h"
#include "ui/FailedCheck.h"

namespace setup {
namespace {

// Drops the change notification that setting an object back causes; shared by every form.
bool ignoreValueChange = false;

// Reads and clears in one step, so one set-back drops one notification and the operator's next
// change counts again.
bool takeIgnoreFlag() { return std::exchange(ignoreValueChange, false); }

// Automation expects -1 for true, not the 1 that a ticked box holds.
VARIANT_BOOL asBool(int value) { return value ? VARIANT_TRUE : VARIANT_FALSE; }

// A sub-object of the controller; one that cannot be had is reported by the failed-call check
// and fails the setting.
template <class I>
com::ComPtr<I> subObject(ISpectrometerController& controller, HRESULT (ISpectrometerController::*get)(I**)) {
  com::ComPtr<I> object;
  HRCHECK((controller.*get)(object.out()));
  // The raised ComError is what sendSetting catches, so a missing sub-object is shown to the
  // operator and the panel object is set back.
  if (!object) com::fail("Spectrometer not available");
  return object;
}

template <class Getter>
int stateOf(ISpectrometerController& controller, Getter get) {
  VARIANT_BOOL on = VARIANT_FALSE;
  HRCHECK((controller.*get)(&on));
  return on ? 1 : 0;
}

}  // namespace

// Without a spectrometer the answer is AcqModeNone, the same as for an idle one.
EnumAcquisitionMode TSpControllerForm::acquisitionMode() {
  EnumAcquisitionMode mode = AcqModeNone;
  if (spectrometer_) HRCHECK(spectrometer_->get_AcquisitionMode(&mode));
  return mode;
}

void TSpControllerForm::setBack(int id, int value) {
  // The flag must not be raised when the value already fits: with no change to report, it would
  // stay set and swallow the operator's next one.
  if (panel_.object(id).value == value) return;
  ignoreValueChange = true;
  panel_.setObjValue(id, value);
}

// Sends first and reads the state only after a failure, so the object ends up showing what the
// controller really has. Only ComError is handled here; other exceptions pass to the caller.
void TSpControllerForm::sendSetting(int id, const std::function<void()>& send, const std::function<int()>& state) {
  try {
    send();
  } catch (const com::ComError& e) {
    setupBox(controllerText(e));
    setBack(id, state());
  }
}

void TSpControllerForm::SheetControlPanelEndEdit(std::string& text, bool& cancel) {
  // Every edit starts out refused, and only accept lets it through, so a cell without a case below
  // cannot be changed.
  cancel = true;
  if (spState == ST_ACCUMULATING) {
    setupBox("Data is being accumulated");
    return;
  }
  const auto accept = [&](auto number) {
    // The cell receives the number as parsed and formatted again, not the characters that were
    // typed.
    text = numberText(number);
    cancel = false;
  };
  // The operation runs before the text is accepted, so a value that it refuses by raising leaves
  // the old cell content standing. An entry without a leading number is refused without a message.
  const auto applied = [&](void (TSpControllerForm::*operation)(double)) {
    const auto number = leadingReal(text);
    if (!number) return;
    try {
      (this->*operation)(*number);
      accept(*number);
    } catch (const std::exception& e) { setupBox(e.what()); }
  };
  switch (CellIndex(panel_.row(), panel_.col())) {
    // Centre energy and window width, rows 3 and 4, are only checked here; nothing is sent to the
    // controller.
    case 11:
    case 16:
      if (const auto number = leadingReal(text))
        accept(*number);
      else
        setupBox("Invalid Number");
      break;
    // Number of points and scans or reads, rows 5 and 6, must be whole numbers.
    case 21:
    case 26:
      if (const auto number = leadingInteger(text))
        accept(*number);
      else
        setupBox("Invalid Number");
      break;
    case 61: applied(&TSpControllerForm::SetBindingEnergy); break;
    case 71: applied(&TSpControllerForm::SetV0); break;
    case 76: applied(&TSpControllerForm::SetV1); break;
    // Rows 17 and 18 hold the long values, rows 23 and 24 the texts under the X-ray and aperture
    // lists.
    case 81:
    case 86:
    case 111:
    case 116: setupBox("Cell is read only"); break;
    default: break;
  }
}

void TSpControllerForm::SheetControlPanelObjClick(const std::string&, int id) {
  if (!spectrometer_) {
    setupBox("Spectrometer not available");
    return;
  }
  if (id == BT_Accumulate) {
    // One button both starts and stops. If the controller is busy while the form is not
    // accumulating, the click has no effect.
    if (acquisitionMode() == AcqModeNone && spState == ST_IDLE)
      StartPanelAccumulation();
    else if (spState == ST_ACCUMULATING)
      StopPanelAccumulation();
  } else if (id == BT_ReadOnce) {
    if (acquisitionMode() != AcqModeNone || panel_.object(CB_Collect).value != 0) {
      ui::beep();
      return;
    }
    const double energy = panel_.numberRC(13, 2);
    // List positions count from 0, resolutions from 1: the third entry, position 2, is resolution
    // 3.
    const int resolution = panel_.object(LB_Res).value + 1;
    SetResolution(resolution);
    SetBindingEnergy(energy);
    ReadDetectorOnce();
    ShowChannelEnergies(energy, resolution);
  }
}

void TSpControllerForm::SheetControlPanelObjValueChanged(const std::string&, int id) {
  // The flag has to be taken before any other return, or it would outlive its own notification.
  if (takeIgnoreFlag()) return;
  const int value = panel_.object(id).value;
  const bool running = spState == ST_ACCUMULATING;
  ISpectrometerController* controller = spectrometer_.get();
  switch (id) {
    case CB_Scanned:
    case CB_HL:
    case CB_Dither:
    case CB_Sig:
      // A box cannot change during a run, so the click is undone: a value of 1 goes back to 0.
      if (running) setBack(id, value ? 0 : 1);
      return;
    case LB_Res:
      if (running) return;
      SetResolution(value + 1);
      // The energy is applied again after a change of resolution, but only if the cell holds a
      // number.
      if (panel_.cellType(13, 2) == sheet::CellType::Number) SetBindingEnergy(panel_.numberRC(13, 2));
      return;
    case CB_Pause:
      if (running) pause(value != 0);
      return;
    case CB_Collect: ui::msgBox("Not yet implemented"); return;
    default: break;
  }
  if (!controller) return;
  if ((id == CB_Fg || id == CB_IonGun || id == CB_Interlock) && running) {
    setBack(id, value ? 0 : 1);
    return;
  }
  if (running) return;
  switch (id) {
    case LB_Aperture:
      // Checked before the cast, so that no value outside the enumeration reaches the controller.
      if (value < ApNone || value > ApBothEngaged) {
        setupBox("Wrong value selected for aperture setting", ui::vbCritical);
        return;
      }
      sendSetting(
          id,
          [&] {
            COM_CHECK(subObject(*controller, &ISpectrometerController::GetAperture)
                          ->put_Aperture(static_cast<EnumAperture>(value)));
          },
          [&] {
            EnumAperture setting = ApNone;
            HRCHECK(controller->get_ApertureSetting(&setting));
            return static_cast<int>(setting);
          });
      return;
    case CB_Fg:
      sendSetting(
          id,
          [&] {
            COM_CHECK(subObject(*controller, &ISpectrometerController::GetChargeCompensator)->put_GunOn(asBool(value)));
          },
          [&] { return stateOf(*controller, &ISpectrometerController::get_ChargeCompensatorGunOn); });
      return;
    case CB_IonGun:
      sendSetting(
          id,
          [&] {
            const auto gun = subObject(*controller, &ISpectrometerController::GetIonGun);
            // The gun has no on and off property here: ticking the box begins etching, clearing it
            // aborts.
            COM_CHECK(value ? gun->BeginEtch() : gun->AbortEtch());
          },
          [&] { return stateOf(*controller, &ISpectrometerController::get_IonGunEtching); });
      return;
    case CB_Interlock:
      sendSetting(
          id,
          [&] {
            COM_CHECK(subObject(*controller, &ISpectrometerController::GetInterlock)->put_InterlockOn(asBool(value)));
          },
          [&] { return stateOf(*controller, &ISpectrometerController::get_InterlockOn); });
      return;
    case LB_Xray:
    case CB_XrayOperate:
      sendSetting(
          id,
          [&] {
            const auto source = subObject(*controller, &ISpectrometerController::GetXRaySource);
            if (id == LB_Xray)
              COM_CHECK(source->put_SpotSize(static_cast<EnumSpotSize>(value)));
            else
              COM_CHECK(source->put_XRayActive(asBool(value)));
          },
          [&] {
            if (id == CB_XrayOperate) return stateOf(*controller, &ISpectrometerController::get_XRayActive);
            // A spot that cannot be read shows the first entry, as at binding.
            EnumSpotSize spot = XRayOff;
            return SUCCEEDED(controller->get_XRaySpotSetting(&spot)) ? static_cast<int>(spot) : 0;
          });
      return;
    default: return;
  }
}

void TSpControllerForm::pause(bool on) {
  // The controller is not asked for its state after a failure; the opposite of the request is
  // taken as the state before, so a failed pause clears the box again.
  sendSetting(
      CB_Pause, [&] { COM_CHECK(spectrometer_->PauseDataAccumulation(asBool(on))); }, [&] { return on ? 0 : 1; });
  // The mode is read again after the request: if the controller is in neither accumulation mode
  // any more, the panel's accumulation is ended too.
  const EnumAcquisitionMode mode = acquisitionMode();
  if (mode != AcqModeScanned && mode != AcqModeUnscanned) StopPanelAccumulation();
}

}  // namespace setup
