#pragma once
// No exception leaves an event handler: what one throws is shown through the dialog service.
#include <functional>
#include <type_traits>
#include <utility>

namespace ui {

// Runs `body`; an exception it throws becomes a critical box with its text.
void runGuarded(const std::function<void()>& body) noexcept;

// Wraps a slot so that it runs guarded, e.g. connect(button, &QPushButton::clicked, guarded([&] {...})).
// A slot without parameters ignores the signal's arguments.
template <class Slot>
auto guarded(Slot slot) {
  return [slot = std::move(slot)](auto&&... arguments) {
    runGuarded([&] {
      if constexpr (std::is_invocable_v<Slot&, decltype(arguments)...>)
        slot(std::forward<decltype(arguments)>(arguments)...);
      else
        slot();
    });
  };
}

}  // namespace ui
