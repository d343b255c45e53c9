#pragma once
// Between the engine's objects and their automation objects.
#include <memory>

#include "com/Object.h"

namespace daoauto {

// The automation object Derived over a model object of the engine, answering Interface.
template <class Derived, template <class, class> class Impl, class Interface, class ModelT>
class Wraps : public com::Object<Impl<Derived, Interface>, com::SupportsErrorInfo<Interface>> {
 public:
  using Model = ModelT;
  using Automation = Interface;
  explicit Wraps(std::shared_ptr<ModelT> model) : model_(std::move(model)) {}
  const std::shared_ptr<ModelT>& model() const { return model_; }

 protected:
  std::shared_ptr<ModelT> model_;
};

// The automation object W over a model object, as W's interface.
template <class W>
com::ComPtr<typename W::Automation> wrap(std::shared_ptr<typename W::Model> model) {
  return com::make<W>(std::move(model));
}

// The model object behind an automation object of this process, or null for any other value.
template <class W>
std::shared_ptr<typename W::Model> modelOrNull(IUnknown* value) {
  W* object = com::implementationOf<W>(value);
  return object ? object->model() : nullptr;
}

// As modelOrNull; any other value is a type mismatch.
template <class W>
std::shared_ptr<typename W::Model> modelOf(IUnknown* value) {
  auto model = modelOrNull<W>(value);
  if (!model) com::fail(DISP_E_TYPEMISMATCH);
  return model;
}

}  // namespace daoauto
