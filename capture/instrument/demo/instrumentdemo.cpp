// Shows one instrument window on a machine root of its own: "Capture Settings" (the default),
// "--form frmSignature" with a sample spectrum to capture from, or "--form frmVornControlPnl"
// (the controller without its boards refuses what needs them). "--screenshot file.png" saves
// the window and quits.
#include <QApplication>
#include <optional>
#include <QTimer>
#include <cstdlib>

#include "testing/TempMachineRoot.h"
#include "com/Com.h"
#include "com/Module.h"
#include "ui/Fonts.h"
#include "ui/Form.h"
#include "ui/Forms.h"
#include "registry/Key.h"
#include "ui/QtDialogs.h"
#include "vorncore/XrayConf.h"
#include "vorninstrument/Signature.h"
#include "vorninstrument/InstrumentForms.h"
#include "vorninstrumenttesting/RecordingHost.h"
#include "vorninstrument/frmSignature.h"
#include "vornexporttesting/SampleDocuments.h"
#include "vorncoretesting/RecordingPorts.h"

int main(int argc, char** argv) {
  std::optional<testing::TempMachineRoot> root;
  if (!std::getenv("TARNEX_ROOT")) root.emplace();
  QApplication app(argc, argv);
  ui::installFontSubstitutes();
  ui::QtDialogs dialogs;
  com::registerServerLibrary(SPECTREL_LIBRARY);
  com::registerServerLibrary(TARNEX_CONTROLLER_LIBRARY);
  // A configured workstation: the configuration key and the spot controller in place.
  registry::Key::create(HKEY_LOCAL_MACHINE, vorninstrument::kConfigurationKey);
  registry::Key::create(HKEY_LOCAL_MACHINE, vorncore::XrayConf::kXRayKey).writeDword("SpotType", 4);
  vorninstrument::testing::RecordingHost host;
  vorninstrument::defineInstrumentForms(host);

  const QStringList args = app.arguments();
  const qsizetype named = args.indexOf("--form");
  const std::string name = named >= 0 && named + 1 < args.size() ? args[named + 1].toStdString() : "frmRegistry";
  vorncore::testing::RecordingViewerControl viewer;
  viewer.document = vornexport::testing::makeDocument("demo", "demo");
  std::vector<LONG> counts;
  for (int i = 0; i < 128; ++i) counts.push_back(900 + (i * 37) % 200);
  vornexport::testing::addDataset(viewer.document.get(), {.counts = counts});

  ui::Form& form = ui::forms().load(name);
  if (auto* signature = dynamic_cast<vorninstrument::frmSignature*>(&form)) signature->gsc = &viewer;
  form.show();
  const qsizetype shot = args.indexOf("--screenshot");
  if (shot >= 0 && shot + 1 < args.size())
    QTimer::singleShot(300, [&] { app.exit(form.grab().save(args[shot + 1]) ? 0 : 1); });
  QObject::connect(&app, &QApplication::lastWindowClosed, &app, &QApplication::quit);
  return app.exec();
}
