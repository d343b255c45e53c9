#pragma once
// The document control and the composition table of the process, as the viewer control
// links to them at its start-up: the last one created registers itself.
#include "interfaces/VornViewer.h"

namespace viewer {

class ViewerPeer {
 public:
  virtual ~ViewerPeer() = default;
  // Makes the viewer the one this peer works with and whose events it follows.
  virtual void LinkViewer(_ViewCtl* viewer) = 0;
};

// The document control's face towards the viewer library: its scan-item list.
class DocumentControlPeer : public ViewerPeer {
 public:
  // Removes the first scan item that stands for the dataset; none may exist.
  virtual void RemoveScanItem(ISpectrumDataset* spec) = 0;
  // Saves an analysis document when its viewer's exit question is answered Yes; false when
  // this peer does not save analyses.
  virtual bool SaveAnalysis(IEDoc*) { return false; }
};

// The composition table's face towards the viewer library.
class CompositionTablePeer : public ViewerPeer {
 public:
  // Redraws the areas, the composition and the peaks sheets from the current document.
  virtual void RedrawComptable() = 0;
  // Shows sheet 1 (areas) or 2 (peaks), as the view modes choose.
  virtual void setPagenum(SHORT sheet) = 0;
};

class PeerRegistration {
 public:
  void enter(ViewerPeer& peer) { current_ = &peer; }
  // A peer that goes leaves; an older one that left before stays gone.
  void leave(const ViewerPeer& peer) {
    if (current_ == &peer) current_ = nullptr;
  }
  ViewerPeer* current() const { return current_; }

 private:
  ViewerPeer* current_ = nullptr;
};

PeerRegistration& documentControls();
PeerRegistration& compositionTables();

}  // namespace viewer
