#pragma once
// The windows of the print layout designer.
#include <memory>

#include "com/Com.h"
#include "layoutor/DForm.h"
#include "ui/FormList.h"

namespace layoutor {

// The designer on the viewer's chart and header values and the composition control's tables,
// not yet shown.
std::unique_ptr<TForm1> MakeDesigner(IDispatch* viewer, IDispatch* comptbl);
// The designer on the two controls, its preferences dialog on the settings file, and the chart
// editor and workbook designer it opens.
ui::FormList layoutorForms(com::ComPtr<IDispatch> viewer, com::ComPtr<IDispatch> comptbl);

}  // namespace layoutor
