/*
 * Keeps one subscription to an element list's spectrum changes and looks the viewer up anew at
 * each event.
 */
#include "ListFollower.h"

#include "ElementListForm.h"
#include "ui/SlotGuard.h"

namespace viewer {

ListFollower::~ListFollower() { stop(); }

void ListFollower::stop() {
  // list_ reads null once the form is destroyed, so removal is tried only on a living list.
  if (list_) list_->spectrumChange.remove(listener_);
  list_ = nullptr;
}

void ListFollower::follow(ElementListForm& list) {
  stop();
  list_ = &list;
  listener_ = list.spectrumChange.add([this](ISpectrumDataset* spec) {
    ui::runGuarded([&] {
      ISpectrumDataset* changed = spec;
      if (const auto viewer = viewer_()) COM_CHECK(viewer->el_spectrumChange(&changed));
    });
  });
}

}  // namespace viewer
