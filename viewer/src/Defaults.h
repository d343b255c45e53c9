#pragma once
// Routines of the viewer library on a document's drawings, for the control, the view modes
// and the spectrum tools.
#include "com/Com.h"
#include "interfaces/VornViewer.h"

namespace viewer {

// The text binding whose label point (which = 1) or anchor (which = 0) lies within the
// hot-spot size of (x, y): the document's annotations first, then each visible dataset's,
// then its peaks' (by their label only). Null when none; which is then left as it was.
com::ComPtr<IDispatch> FindAnnotationAt(IEDoc* doc, SHORT x, SHORT y, SHORT& which);

}  // namespace viewer
