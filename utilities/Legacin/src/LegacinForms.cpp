/*
 * Pairs each window's name with a factory that holds its own copy of startFolder and builds when
 * called.
 */
#include "LegacinForms.h"

#include "MainForm.h"
#include "MdbSelectDlg.h"

namespace legacin {

ui::FormList legacinForms(const std::filesystem::path& startFolder) {
  return {{"MainForm", [startFolder] { return std::make_unique<MainForm>(startFolder); }},
          {"MdbSelectDlg", [startFolder] { return std::make_unique<MdbSelectDlg>(startFolder); }}};
}

}  // namespace legacin
