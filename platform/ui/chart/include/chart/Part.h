#pragma once
// A part of the chart's settings held by value: every change that alters it tells the chart.
#include <utility>

namespace chart {

class ChangeSink {
 public:
  virtual void modified() = 0;

 protected:
  ~ChangeSink() = default;
};

template <class T>
class Part {
 public:
  Part(ChangeSink& sink, T value = {}) : sink_(sink), value_(std::move(value)) {}
  Part(const Part&) = delete;
  Part& operator=(const Part&) = delete;

  const T& get() const { return value_; }
  const T* operator->() const { return &value_; }

  void set(T value) {
    if (value == value_) return;
    value_ = std::move(value);
    sink_.modified();
  }

  // Takes a value the chart worked out itself, without telling it.
  void keep(T value) { value_ = std::move(value); }

  // Runs `edit` on a copy and keeps the copy when it differs.
  template <class F>
  void change(F&& edit) {
    T copy = value_;
    edit(copy);
    set(std::move(copy));
  }

 private:
  ChangeSink& sink_;
  T value_;
};

}  // namespace chart
