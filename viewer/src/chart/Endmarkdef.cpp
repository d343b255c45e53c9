/*
 * Holds the data of one end mark: EndMarkObject fills it from an end of its link, draws it, and
 * finds it again by energy, counts and kind.
 */
#include "Endmarkdef.h"

namespace viewer {

double EndmarkdefObject::be() { return be_; }
void EndmarkdefObject::setBe(double value) { be_ = value; }
// The raw counts at the end, not a position in the data.
double EndmarkdefObject::idx() { return idx_; }
void EndmarkdefObject::setIdx(double value) { idx_ = value; }
LONG EndmarkdefObject::color() { return colour_; }
void EndmarkdefObject::setColor(LONG value) { colour_ = value; }
bool EndmarkdefObject::measured() { return measured_; }
void EndmarkdefObject::setMeasured(bool value) { measured_ = value; }
com::ComPtr<ISpectrumDataset> EndmarkdefObject::spec() { return spec_; }
void EndmarkdefObject::setSpec(ISpectrumDataset* value) { spec_ = value; }
// EndMarkObject::draw sets this anew on each drawing.
bool EndmarkdefObject::visible() { return visible_; }
void EndmarkdefObject::setVisible(bool value) { visible_ = value; }

}  // namespace viewer
