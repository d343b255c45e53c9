/*
 * Keeps the factories of the forms by name and the forms now loaded, both under lower-case names.
 * A form enters and leaves the loaded map through its own constructor, unload and destructor, so
 * load does not add it itself.
 */
#include "ui/Forms.h"

#include "com/ComError.h"
#include "ui/Form.h"
#include "ui/NoCase.h"

namespace ui {

Forms& Forms::instance() {
  static Forms forms;
  return forms;
}

void Forms::define(const std::string& name, Factory factory) { factories_[lowerCase(name)] = std::move(factory); }

Form& Forms::load(const std::string& name) {
  if (Form* form = find(name)) return *form;
  const auto factory = factories_.find(lowerCase(name));
  if (factory == factories_.end()) throw com::vbError(424, "Forms", "Object required: no form " + name);
  Form* form = factory->second();
  // The constructor has already registered the form, so code run by formLoad can find it.
  form->load();
  return *form;
}

Form* Forms::find(const std::string& name) const {
  const auto found = loaded_.find(lowerCase(name));
  return found == loaded_.end() ? nullptr : found->second.data();
}

bool Forms::unload(const std::string& name) {
  Form* form = find(name);
  // A form that is not loaded counts as unloaded.
  return !form || form->unload();
}

std::vector<std::string> Forms::names() const {
  std::vector<std::string> out;
  for (const auto& [name, factory] : factories_) out.push_back(name);
  return out;
}

void Forms::add(Form& form) { loaded_.try_emplace(lowerCase(form.name()), &form); }

void Forms::remove(const Form& form) {
  const auto found = loaded_.find(lowerCase(form.name()));
  // A second form of the same name was never entered, so its removal must not drop the first one's
  // entry.
  if (found != loaded_.end() && (found->second == &form || found->second.isNull())) loaded_.erase(found);
}

}  // namespace ui
