/*
 * Checks that the labels on the designer's format page are laid out wide enough for their texts.
 */
#include <QFormLayout>
#include <QLabel>

#include "uitesting/UiTest.h"
#include "sheet/qt/DesignerDialog.h"

namespace sheet {
namespace {

class DesignerDialogTest : public ui::testing::UiTest {
 protected:
  Book book;
  DesignerDialog designer{book};
};

// Every label of the format page shows its whole text, the colour label's too.
TEST_F(DesignerDialogTest, TheFormatLabelsShowTheirWholeText) {
  // Widths are final only after the dialog is shown and its pending layout events have run.
  designer.show();
  QApplication::processEvents();
  const auto* form = qobject_cast<QFormLayout*>(designer.format.fontColour->parentWidget()->layout());
  ASSERT_NE(form, nullptr);
  int labels = 0;
  for (int row = 0; row < form->rowCount(); ++row) {
    const QLayoutItem* item = form->itemAt(row, QFormLayout::LabelRole);
    auto* label = item ? qobject_cast<QLabel*>(item->widget()) : nullptr;
    // Rows without a label, or with an empty one, have no text to be cut.
    if (!label || label->text().isEmpty()) continue;
    ++labels;
    EXPECT_LE(label->fontMetrics().horizontalAdvance(label->text()), label->contentsRect().width())
        << label->text().toStdString();
  }
  // Guards against passing because the loop found next to nothing to measure.
  EXPECT_GT(labels, 3);
}

}  // namespace
}  // namespace sheet
