#pragma once
// Changes to the saved objects (new keys, "isDirty"), held back until the rows that carry
// them are committed, so that a failed save leaves the objects as they were.
#include <functional>
#include <vector>

#include "com/Variant.h"
#include "interfaces/Spectrel.h"

namespace serialize {

class ObjectUpdates {
 public:
  void set(IDispatch* object, const char* member, const com::Variant& value);
  // The spectrum's "isDirty" becomes False.
  void markClean(ISpectrumDataset* spectrum);
  void apply();

 private:
  std::vector<std::function<void()>> updates_;
};

// The members of a collection the object holds under `collection`, from position 1.
std::vector<com::ComPtr<IDispatch>> ItemsOf(IDispatch* object, const char* collection);

}  // namespace serialize
