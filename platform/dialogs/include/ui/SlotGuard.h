#pragma once
// No exception leaves an event handler: what one throws is shown through the dialog service.
#include <functional>
#include <type_traits>
#include <utility>

namespace ui {

// Runs `body`; an exception it throws becomes a critical box with its text.
void runGuarded(const std::function<void()>& body) noexcept;

namespace detail {
// Depends on the signal's arguments, so that it is compiled only for a slot that takes none.
template <class... Ignored, class Slot>
void callWithoutArguments(const Slot& slot) {
  slot();
}
}  // namespace detail

// Wraps a slot so that it runs guarded, e.g. connect(button, &QPushButton::clicked, guarded([&] {...})).
// A slot without parameters ignores the signal's arguments; the constraint lets Qt's check of
// how many arguments a slot takes fail quietly.
template <class Slot>
auto guarded(Slot slot) {
  return [slot = std::move(slot)]<class... Arguments>(
             Arguments && ... arguments) -> void requires(std::is_invocable_v<const Slot&, Arguments...> ||
                                                          std::is_invocable_v<const Slot&>) {
    runGuarded([&] {
      if constexpr (std::is_invocable_v<const Slot&, Arguments...>)
        slot(std::forward<Arguments>(arguments)...);
      else
        detail::callWithoutArguments<Arguments...>(slot);
    });
  };
}

}  // namespace ui
