#pragma once
// The process's composition table, recording what the viewer library asks of it.
#include <vector>

#include "ViewerPeers.h"

namespace viewer::test {

class CompositionTableDouble : public CompositionTablePeer {
 public:
  CompositionTableDouble() { compositionTables().enter(*this); }
  ~CompositionTableDouble() override { compositionTables().leave(*this); }
  void LinkViewer(_ViewCtl*) override {}
  void RedrawComptable() override { ++redraws; }
  void setPagenum(SHORT page) override { pages.push_back(page); }
  int redraws = 0;
  std::vector<SHORT> pages;
};

}  // namespace viewer::test
