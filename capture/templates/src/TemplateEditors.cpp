/*
 * Registers a factory for the form of each editor kind, with frmDepthProfile getting its own class
 * and the others sharing TemplateEditor.
 */
#include "vorntemplates/TemplateEditors.h"

#include "ui/Forms.h"
#include "vorntemplates/TemplateEditor.h"
#include "vorntemplates/frmDepthProfile.h"

namespace vorntemplates {

void defineTemplateEditors(const EditorServices& services) {
  // The factories keep a reference to kind, so the list from editorKinds() has to outlive them.
  for (const EditorKind& kind : editorKinds()) {
    if (kind.form == "frmDepthProfile")
      ui::forms().define(kind.form, [services] { return new frmDepthProfile(services); });
    else
      ui::forms().define(kind.form, [&kind, services] { return new TemplateEditor(kind, services); });
  }
}

}  // namespace vorntemplates
