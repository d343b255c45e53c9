/*
 * Reads and changes a small tool bar through its COM objects and compares the result with the
 * widgets behind them. The lookups use names in another case than the ones the tools were added
 * with, and some go through a band and others straight to the bar for a tool on no band. The last
 * test covers unknown names and objects that outlive their bar.
 */
#include "uitesting/UiTest.h"
#include "ui/ToolBandsAutomation.h"

namespace ui {
namespace {

using com::getProperty;
using com::putProperty;
using com::Variant;

class ToolBandsAutomationTest : public testing::UiTest {
 protected:
  // Sets up one band with a check tool, one band that starts hidden, and one text tool on no band,
  // so each kind of lookup has a target.
  ToolBandsAutomationTest() : bar(new ToolBands(&owner)), object(toolBandsAutomation(bar)) {
    Band* band = bar->addBand("mnuGBand", "Graphic Band");
    band->addTool("mnuZoom", ToolKind::Check, "Normal");
    bar->addBand("mnuTools", "Tools")->hide();
    bar->addTool("mnuDocName", ToolKind::Text, "Doc Name:");
  }

  // The Variant is a temporary that drops its reference when the statement ends, so the pointer
  // goes into a ComPtr to keep the band object alive for the caller.
  com::ComPtr<IDispatch> bandNamed(const char* name) {
    return com::ComPtr<IDispatch>(getProperty(object.get(), "Bands", {Variant(name)}).pdispVal);
  }

  QWidget owner;
  ToolBands* bar;
  com::ComPtr<IActiveBar> object;
};

TEST_F(ToolBandsAutomationTest, BandsAndToolsAreFoundByNameWithoutCase) {
  auto band = bandNamed("MNUGBAND");
  EXPECT_EQ(getProperty(band.get(), "Caption").toString(), "Graphic Band");
  // The Variant is kept in a local because pdispVal is only borrowed from it in the lines below.
  const Variant tool = getProperty(band.get(), "Tools", {Variant("MNUZOOM")});
  EXPECT_EQ(getProperty(tool.pdispVal, "Name").toString(), "mnuZoom");
  EXPECT_EQ(toolOf(tool.pdispVal), bar->band("mnuGBand")->tool("mnuZoom"));
  // A band object comes from the same process but is neither a tool nor a bar, so both toolOf and
  // toolBandsOf must refuse it.
  EXPECT_EQ(toolOf(band.get()), nullptr);
  EXPECT_EQ(toolBandsOf(object.get()), bar);
  EXPECT_EQ(toolBandsOf(band.get()), nullptr);
}

TEST_F(ToolBandsAutomationTest, ToolStateAndBandVisibilityReachTheWidgets) {
  const Variant tool = getProperty(bandNamed("mnuGBand").get(), "Tools", {Variant("mnuZoom")});
  putProperty(tool.pdispVal, "Checked", Variant(true));
  putProperty(tool.pdispVal, "Enabled", Variant(false));
  putProperty(tool.pdispVal, "Caption", Variant("Zoomed"));
  putProperty(tool.pdispVal, "Category", Variant("Graph Controls"));
  Tool* widget = bar->band("mnuGBand")->tool("mnuZoom");
  EXPECT_TRUE(widget->isChecked());
  EXPECT_FALSE(widget->isEnabled());
  EXPECT_EQ(widget->caption(), "Zoomed");
  EXPECT_EQ(widget->category(), "Graph Controls");
  EXPECT_EQ(getProperty(tool.pdispVal, "Category").toString(), "Graph Controls");
  auto tools = bandNamed("mnuTools");
  EXPECT_FALSE(getProperty(tools.get(), "Visible").toBool());
  putProperty(tools.get(), "Visible", Variant(true));
  // The owner window is never shown in this fixture, so isVisible would be false here whatever the
  // band's own state; isHidden reflects the setting made through the object.
  EXPECT_FALSE(bar->band("mnuTools")->isHidden());
  // This tool is on no band, so it is asked of the bar itself.
  const Variant loose = getProperty(object.get(), "Tools", {Variant("mnudocname")});
  putProperty(loose.pdispVal, "Text", Variant("C:\\db.mdb:Doc"));
  EXPECT_EQ(bar->tool("mnuDocName")->text(), "C:\\db.mdb:Doc");
}

TEST_F(ToolBandsAutomationTest, UnknownNamesAndGoneBarsFail) {
  EXPECT_THROW(getProperty(object.get(), "Bands", {Variant("nothing")}), com::ComError);
  EXPECT_THROW(getProperty(bandNamed("mnuGBand").get(), "Tools", {Variant("nothing")}), com::ComError);
  const Variant tool = getProperty(bandNamed("mnuGBand").get(), "Tools", {Variant("mnuZoom")});
  // Keeps the tool's object past the bar's deletion, which destroys the bands and tools with it.
  // The object then still answers calls, but with an error, and toolOf gives null.
  const com::ComPtr<IDispatch> held(tool.pdispVal);
  delete bar;
  EXPECT_THROW(getProperty(held.get(), "Checked"), com::ComError);
  EXPECT_EQ(toolOf(held.get()), nullptr);
  EXPECT_EQ(toolBandsOf(object.get()), nullptr);
}

}  // namespace
}  // namespace ui
