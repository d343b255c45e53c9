#pragma once
// One part of a chart held by value (a pen, a font, a title) as an automation object sees it:
// read whole, changed field by field; the chart stays alive while the object lives.
#include <functional>
#include <memory>

#include "chart/Chart.h"

namespace chart::automation {

template <class T>
class Slot {
 public:
  Slot(std::shared_ptr<Chart> chart, std::function<T()> get, std::function<void(const T&)> set)
      : chart_(std::move(chart)), get_(std::move(get)), set_(std::move(set)) {}

  T get() const { return get_(); }

  template <class F>
  void change(F&& edit) {
    T value = get_();
    edit(value);
    set_(value);
  }

  template <class V>
  V read(V T::*field) const {
    return get_().*field;
  }

  template <class V, class A>
  void write(V T::*field, A value) {
    change([&](T& t) { t.*field = static_cast<V>(value); });
  }

  // The slot of a value inside this one.
  template <class S, class Select>
  Slot<S> inner(Select select) const {
    return Slot<S>(
        chart_,
        [get = get_, select] {
          T value = get();
          return S(select(value));
        },
        [outer = *this, select](const S& value) mutable { outer.change([&](T& t) { select(t) = value; }); });
  }

  const std::shared_ptr<Chart>& chart() const { return chart_; }

 private:
  std::shared_ptr<Chart> chart_;
  std::function<T()> get_;
  std::function<void(const T&)> set_;
};

// The slot of a part of the chart.
template <class T>
Slot<T> slotOf(const std::shared_ptr<Chart>& chart, Part<T>& part) {
  return Slot<T>(
      chart, [&part] { return part.get(); }, [&part](const T& value) { part.set(value); });
}

}  // namespace chart::automation
