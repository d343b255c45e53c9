#pragma once
// "Import Tables": the position tables of another project database, listed for marking with the
// space key. No command of the program opens it, and its "&Copy" closes it without copying.
#include "vorndialogs/ImportForm.h"

namespace vorndialogs {

class ImportTables final : public ImportForm {
 public:
  ImportTables();

 protected:
  void formLoad() override;

 private:
  void fillList();
};

}  // namespace vorndialogs
