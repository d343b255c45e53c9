#pragma once
// Hands the element list's spectrumChange on to the viewer's el_spectrumChange, for the one
// list followed last, while the follower lives.
#include <QPointer>
#include <functional>

#include "com/Com.h"
#include "interfaces/VornViewer.h"

namespace viewer {

class ElementListForm;

class ListFollower {
 public:
  explicit ListFollower(std::function<com::ComPtr<_ViewCtl>()> viewer) : viewer_(std::move(viewer)) {}
  ~ListFollower();
  ListFollower(const ListFollower&) = delete;
  ListFollower& operator=(const ListFollower&) = delete;

  void follow(ElementListForm& list);
  void stop();

 private:
  std::function<com::ComPtr<_ViewCtl>()> viewer_;
  QPointer<ElementListForm> list_;
  int listener_ = 0;
};

}  // namespace viewer
