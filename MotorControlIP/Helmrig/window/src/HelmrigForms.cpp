/*
 * Lists the program's windows by name, each with a factory that builds one on demand, ready to be
 * shown: the main window already started, the setup dialog loaded from the stored settings.
 */
#include "helmrigwindow/HelmrigForms.h"

#include "helmrigwindow/CloseQueryDlg.h"
#include "helmrigwindow/JoystickForm.h"
#include "helmrigwindow/SetupDlgForm.h"

namespace helmrig {

// The first factory keeps a reference to `backend`, so the backend must outlive the returned list.
ui::FormList helmrigForms(joystick::Backend& backend) {
  return {{"JoystickForm",
           [&backend] {
             auto form = std::make_unique<JoystickForm>(backend);
             form->start();
             return form;
           }},
          {"TSetupDlgForm",
           [] {
             // On the stored settings, as the window's mapper holds them.
             TVelModeMapper mapper;
             mapper.saveOnDestruction = false;
             mapper.LoadSettings();
             auto dialog = std::make_unique<TSetupDlgForm>(nullptr);
             dialog->load(mapper);
             return dialog;
           }},
          {"TCloseQueryDlg", [] { return std::make_unique<TCloseQueryDlg>(nullptr); }}};
}

}  // namespace helmrig
