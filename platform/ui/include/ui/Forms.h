#pragma once
// The loaded forms, by name without case. A form's name gives one shared instance: it is
// made and loaded when first asked for and keeps its state until it is unloaded.
#include <QPointer>
#include <functional>
#include <map>
#include <string>
#include <vector>

namespace ui {

class Form;

class Forms {
 public:
  using Factory = std::function<Form*()>;

  static Forms& instance();

  // The maker of the form called `name`, for load().
  void define(const std::string& name, Factory factory);
  // The loaded form, loading it (its Load event runs once) when it is not.
  Form& load(const std::string& name);
  Form* find(const std::string& name) const;
  bool isLoaded(const std::string& name) const { return find(name) != nullptr; }
  // False when the form's QueryUnload cancels; true when it is unloaded or was not loaded.
  bool unload(const std::string& name);
  // The names of the forms defined, in lower case.
  std::vector<std::string> names() const;

 private:
  friend class Form;
  void add(Form& form);
  void remove(const Form& form);

  std::map<std::string, Factory> factories_;
  std::map<std::string, QPointer<Form>> loaded_;
};

inline Forms& forms() { return Forms::instance(); }
inline bool isFormLoaded(const std::string& name) { return forms().isLoaded(name); }

}  // namespace ui
