#pragma once
// A sink following the events of an object through its connection point, from the advice
// until the advice ends or is destroyed.
#include <utility>

#include "com/ComError.h"
#include "com/ComPtr.h"
#include "com/Unknown.h"

namespace com {

class EventAdvice {
 public:
  EventAdvice() = default;
  // Fails with the object's error, or when the object has no events at all.
  EventAdvice(IUnknown* source, const IID& events, IUnknown* sink) {
    const auto container = ComPtr<IUnknown>(source).query<IConnectionPointContainer>();
    if (!container) fail("The control has no events");
    COM_CHECK(container->FindConnectionPoint(events, point_.out()));
    COM_CHECK(point_->Advise(sink, &cookie_));
  }
  ~EventAdvice() { end(); }
  EventAdvice(EventAdvice&& other) noexcept
      : point_(std::move(other.point_)), cookie_(std::exchange(other.cookie_, 0)) {}
  EventAdvice& operator=(EventAdvice&& other) noexcept {
    if (this != &other) {
      end();
      point_ = std::move(other.point_);
      cookie_ = std::exchange(other.cookie_, 0);
    }
    return *this;
  }

  void end() {
    if (point_) point_->Unadvise(cookie_);
    point_ = nullptr;
    cookie_ = 0;
  }

 private:
  ComPtr<IConnectionPoint> point_;
  DWORD cookie_ = 0;
};

}  // namespace com
