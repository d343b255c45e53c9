/*
 * Returns the loaded TblPosM form through its PositionTableForm interface, or null.
 */
#include "vornmotion/PositionTableForm.h"

#include "ui/Form.h"
#include "ui/Forms.h"

namespace vornmotion {

PositionTableForm* loadedPositionTable() { return dynamic_cast<PositionTableForm*>(ui::forms().find("TblPosM")); }

}  // namespace vornmotion
