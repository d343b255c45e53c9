#pragma once
// Listeners of one event, called synchronously in the order they subscribed. A listener may
// remove itself or another while the event is delivered; one added then waits for the next.
#include <functional>
#include <memory>
#include <vector>

namespace chart {

template <class... A>
class Listeners {
 public:
  using Listener = std::function<void(A...)>;

  int add(Listener listener) {
    entries_.push_back(std::make_shared<Entry>(Entry{++lastId_, std::move(listener)}));
    return lastId_;
  }

  void remove(int id) {
    std::erase_if(entries_, [&](const std::shared_ptr<Entry>& e) {
      if (e->id != id) return false;
      e->removed = true;
      return true;
    });
  }

  void fire(A... args) const {
    const auto snapshot = entries_;
    for (const auto& entry : snapshot)
      if (!entry->removed) entry->listener(args...);
  }

  bool empty() const { return entries_.empty(); }

 private:
  struct Entry {
    int id;
    Listener listener;
    bool removed = false;
  };
  std::vector<std::shared_ptr<Entry>> entries_;
  int lastId_ = 0;
};

}  // namespace chart
