#pragma once
// The main window's handlers of its hosted controls' events: the viewer's cursor read-out and
// the document control's status texts and list updates.
#include <functional>
#include <string>

#include "com/Com.h"
#include "com/EventAdvice.h"
#include "interfaces/VornViewer.h"

namespace vorncap {

struct ControlEventHandlers {
  std::function<void(double energy, double counts, bool energyAxis)> STrack;
  std::function<void(const std::string& message)> DocStatus;
  std::function<void()> ListUpdate;
};

class ControlEvents {
 public:
  ControlEvents(IDispatch* viewer, IDispatch* documents, ControlEventHandlers handlers);
  ControlEvents(const ControlEvents&) = delete;
  ControlEvents& operator=(const ControlEvents&) = delete;

 private:
  ControlEventHandlers handlers_;
  com::ComPtr<IUnknown> viewerSink_, documentSink_;
  com::EventAdvice viewerAdvice_, documentAdvice_;
};

}  // namespace vorncap
