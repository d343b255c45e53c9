/*
 * Runs the editor against a real chart model through its automation object. The scripted dialog
 * service gets a driver before editChart is called; the driver fills in fields found by their
 * dotted object names and clicks a button, and the test then reads the model directly.
 */
#include <QCheckBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>

#include "uitesting/UiTest.h"
#include "chart/Automation.h"
#include "chart/ChartEditor.h"

namespace chart {
namespace {

class EditorTest : public ui::testing::UiTest {
 protected:
  EditorTest() {
    Series& s = model->addSeries(scFastLine);
    s.addXY(0, 0);
    s.addXY(10, 100);
  }

  // Edits the left axis in the editor and presses the button named.
  ui::ScriptedDialogs::FormDriver edit(const char* button) {
    return [button](ui::ModalDialog& dialog) {
      auto& editor = dynamic_cast<QDialog&>(dialog);
      auto* automatic = editor.findChild<QCheckBox*>("Axis.Left.Automatic");
      auto* minimum = editor.findChild<QLineEdit*>("Axis.Left.Minimum");
      auto* fontSize = editor.findChild<QLineEdit*>("Axis.Left.Labels.Font.Size");
      // A missing field ends the driver here, before the pointers are used; the macro returns,
      // which works because the lambda returns nothing.
      ASSERT_TRUE(automatic && minimum && fontSize);
      EXPECT_TRUE(automatic->isChecked());
      automatic->setChecked(false);
      minimum->setText("5");
      fontSize->setText("11");
      // click runs the button's handlers before it returns, so with OK the changes have been
      // applied at this point.
      editor.findChild<QPushButton*>(button)->click();
    };
  }

  std::shared_ptr<Chart> model = std::make_shared<Chart>();
  com::ComPtr<ITChart> chart = chartAutomation(model);
};

TEST_F(EditorTest, OkWritesTheChangedFieldsInTheirOrder) {
  script.expectForm("Chart Editor", edit("OK"));
  EXPECT_TRUE(editChart(chart.get()));
  const AxisSettings& left = model->leftAxis().settings.get();
  EXPECT_FALSE(left.automatic);
  EXPECT_EQ(left.minimum, 5);
  EXPECT_EQ(left.labels.font.size, 11);
  // The bottom axis was not edited, and apply writes changed fields only.
  EXPECT_TRUE(model->bottomAxis().settings->automatic);
}

TEST_F(EditorTest, CancelLeavesTheChartAsItWas) {
  script.expectForm("Chart Editor", edit("Cancel"));
  EXPECT_FALSE(editChart(chart.get()));
  const AxisSettings& left = model->leftAxis().settings.get();
  EXPECT_TRUE(left.automatic);
  EXPECT_EQ(left.minimum, 0);
  EXPECT_EQ(left.labels.font.size, 8);
}

TEST_F(EditorTest, PagesFollowThePartsOfTheChart) {
  ChartEditor editor(chart.get());
  auto* pages = editor.findChild<QTabWidget*>();
  ASSERT_TRUE(pages);
  QStringList names;
  for (int i = 0; i < pages->count(); ++i) names << pages->tabText(i);
  // There is no "Axis" tab: that object has only parts and no value of its own, so its two axes
  // get the tabs.
  EXPECT_EQ(names, (QStringList{"Chart", "Axis.Left", "Axis.Bottom", "Header", "Footer", "Legend", "Panel", "Aspect"}));
  EXPECT_TRUE(editor.findChild<QLineEdit*>("Panel.Color"));
  EXPECT_TRUE(editor.findChild<QLineEdit*>("Header.Font.Name"));
  // IStartPos can be read but not written, so it gets no field.
  EXPECT_FALSE(editor.findChild<QLineEdit*>("Axis.Left.IStartPos"));
}

TEST_F(EditorTest, AValueTheChartRefusesIsReportedAndTheRestApplied) {
  script.expectForm("Chart Editor", [](ui::ModalDialog& dialog) {
    auto& editor = dynamic_cast<QDialog&>(dialog);
    editor.findChild<QLineEdit*>("Axis.Left.Increment")->setText("many");
    editor.findChild<QLineEdit*>("Axis.Left.Maximum")->setText("7.5");
    editor.findChild<QPushButton*>("OK")->click();
  });
  script.expectMsgBox("Axis.Left.Increment", ui::vbOK);
  EXPECT_TRUE(editChart(chart.get()));
  // "many" is not a number, so the put fails and the increment keeps its 0. The dialog still
  // closes as accepted, and the maximum is written all the same.
  EXPECT_EQ(model->leftAxis().settings->increment, 0);
  EXPECT_EQ(model->leftAxis().settings->maximum, 7.5);
}

}  // namespace
}  // namespace chart
