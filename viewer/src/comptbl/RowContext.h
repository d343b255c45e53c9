#pragma once
// What every sheet's rebuild works with: the book, its column layout, the reference writer
// and the viewer's cross-section table as read for this rebuild.
#include <vector>

#include "ColumnLayout.h"
#include "LinkedViewer.h"
#include "SheetFrame.h"

namespace viewer::comptbl {

struct RowContext {
  sheet::Book& book;
  const ColumnLayout& layout;
  References& references;
  std::vector<ScofieldLine> lines;
};

}  // namespace viewer::comptbl
