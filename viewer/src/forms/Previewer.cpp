/*
 * Previews the held chart under a fixed title, raising an object-not-set error without one.
 */
#include "Previewer.h"

#include "chart/Outputs.h"
#include "vb/Errors.h"

namespace viewer {

void Previewer::show(QSize size, const chart::DrawOptions& options) const {
  if (!chart_) vb::raise(vb::kObjectNotSet);
  chart::previewChart(*chart_, "Vorn Previewer", size, options);
}

}  // namespace viewer
