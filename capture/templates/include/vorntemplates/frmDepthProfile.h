#pragma once
// The depth-profile template editor: the family's frame with eight option slots, a lock that
// locks for good, and the template's region rows in a bound grid. Region rows carry the stored
// template name in TableName: they follow the template when it is renamed and go with the last
// template of that name.
#include <QToolButton>

#include "data/BoundGrid.h"
#include "vorntemplates/RegionRules.h"
#include "vorntemplates/TemplateEditor.h"

namespace vorntemplates {

class frmDepthProfile final : public TemplateEditor {
 public:
  // The grid's columns.
  enum Column { kRegionName, kCBE, kScanned, kWW, kScansTime, kRes, kEvStep };

  explicit frmDepthProfile(EditorServices services);

  bool CheckRegions();

  ui::data::DataControl* Details;
  ui::data::BoundGrid* SSDBGrid1;
  QToolButton *AddBtn, *RemBtn;

 protected:
  void followTemplate() override;
  void validating(int& action, bool& save) override;
  bool storeTemplate() override;
  bool mayPaste() override { return CheckRegions(); }
  void lockClicked() override;
  bool deleteCurrent() override;
  std::string newTemplateName() override;

 private:
  std::shared_ptr<dao::Recordset> regionsOf(const std::string& name) const;
  void addRegion();
  void removeRegion();
  bool scannedRow(long row) const;
  // A person changed a cell of the current row, or committed it.
  void cellChanged(int col);
  void cellCommitted(int col);
  std::vector<RegionRow> regionRows() const;
};

}  // namespace vorntemplates
