#include "SetupModuleImpl.h"

#include <QApplication>
#include <QThread>
#include <atomic>

#include "ControlForm.h"
#include "controller/ControllerEnd.h"
#include "interfaces/TarnexController.h"

namespace {

// One setup form at a time in the process: two would drive the one controller.
std::atomic<bool> formOpen = false;

class OpenForm {
 public:
  OpenForm() {
    if (formOpen.exchange(true)) com::fail("The spectrometer setup is already open");
  }
  ~OpenForm() { formOpen = false; }
  OpenForm(const OpenForm&) = delete;
  OpenForm& operator=(const OpenForm&) = delete;
};

void requireMainThreadOfWidgetApplication() {
  auto* application = qobject_cast<QApplication*>(QCoreApplication::instance());
  if (!application) com::fail("The spectrometer setup needs a program with windows (no widget application runs)");
  if (QThread::currentThread() != application->thread())
    com::fail("The spectrometer setup must be opened on the program's main thread");
}

// The controller handed over, or a new one when none was.
com::ComPtr<ISpectrometerController> controllerOf(IUnknown* given) {
  com::ComPtr<ISpectrometerController> controller;
  if (given) {
    if (FAILED(given->QueryInterface(ISpectrometerController::iid, controller.outVoid())) || !controller)
      com::fail("The object handed to the setup is not a spectrometer controller");
    return controller;
  }
  const HRESULT hr = CoCreateInstance(CLSID_SpectrometerController, nullptr, CLSCTX_INPROC_SERVER,
                                      ISpectrometerController::iid, controller.outVoid());
  if (FAILED(hr)) {
    const auto info = com::takeErrorInfo();
    com::fail(info && !info->description.empty() ? info->description : com::systemMessage(hr));
  }
  return controller;
}

}  // namespace

void TSetupModuleImpl::execute(IUnknown* Controller) {
  requireMainThreadOfWidgetApplication();
  OpenForm open;
  com::ComPtr<ISpectrometerController> controller = controllerOf(Controller);
  EnumAcquisitionMode mode = AcqModeNone;
  COM_CHECK(controller->get_AcquisitionMode(&mode));
  if (mode != AcqModeNone) com::fail("Setup cannot be used while spectrometer is acquiring data");
  {
    setup::TSpControllerForm form;
    form.SetController(controller.get());
    form.ShowModal();
  }
  // A controller made here that no other client holds ends with the form, which frees the
  // instrument for other processes; the server keeps one reference of its own.
  if (controller.detach()->Release() == 1 && !Controller) controller::endSpectrometerController();
}
