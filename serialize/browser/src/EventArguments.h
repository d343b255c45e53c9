#pragma once
// Arguments of events passed by reference: the sinks may replace them; what is there after
// the event is released.
#include <string>

#include "com/Com.h"

namespace serialize {

template <class I>
class ObjectArgument {
 public:
  explicit ObjectArgument(I* value) : value_(value) {
    if (value_) value_->AddRef();
  }
  ~ObjectArgument() {
    if (value_) value_->Release();
  }
  ObjectArgument(const ObjectArgument&) = delete;
  ObjectArgument& operator=(const ObjectArgument&) = delete;
  I** ref() { return &value_; }

 private:
  I* value_;
};

class TextArgument {
 public:
  explicit TextArgument(const std::string& value) : value_(com::Bstr(value).Detach()) {}
  ~TextArgument() { SysFreeString(value_); }
  TextArgument(const TextArgument&) = delete;
  TextArgument& operator=(const TextArgument&) = delete;
  BSTR* ref() { return &value_; }

 private:
  BSTR value_;
};

}  // namespace serialize
