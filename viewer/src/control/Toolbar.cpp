/*
 * Builds the toolbar's bands and tools from tables of name, kind, caption and tip, so the layout
 * can be read and changed as data. The band tables go through addTools, which creates the tools in
 * table order and gives them the shared category. The names are the keys by which click handlers
 * later recognise a tool, so a renamed entry here needs the same change there. A few further tools
 * go on the bar itself, and the layout is computed last, once the bands and tools exist.
 */
#include "Toolbar.h"

#include <tuple>

namespace viewer {
namespace {

constexpr const char* kCategory = "Graph Controls";

// One row of a band's table; an empty caption or tip is passed on as it stands.
struct ToolEntry {
  const char* name;
  ui::ToolKind kind;
  const char* caption;
  const char* tip;
};

// Works through the rows in order, so the table's order is the order in which the band receives
// its tools.
void addTools(ui::Band& band, std::initializer_list<ToolEntry> tools) {
  for (const ToolEntry& entry : tools) {
    ui::Tool* tool = band.addTool(entry.name, entry.kind, entry.caption);
    tool->setTip(entry.tip);
    tool->setCategory(kCategory);
  }
}

// The code sets every check mark: a click leaves it as it is.
constexpr auto kButton = ui::ToolKind::Button;
// Has the same value as kButton: the name only marks rows in the tables, and the bar is given the
// same kind for both.
constexpr auto kCheck = ui::ToolKind::Button;

}  // namespace

void layOutToolbar(ui::ToolBands& bar) {
  // The click handler compares names without regard to case, so "MnuColor" and "MnuPrint" here
  // answer to "mnuColor" and "mnuPrint" there.
  addTools(*bar.addBand("mnuGBand", "Graphic Band"),
           {{"mnuZoom", kCheck, "Normal", "Normal View, zoom and pan mode."},
            {"mnuArea", kCheck, "Area", "Perform an area measurement"},
            {"mnuPeak", kCheck, "Peak", "Perform a peak fit"},
            {"mnuAutoFind", kButton, "Auto &Find", "Auto find and measure peaks in the current scan."},
            {"mnuToolM", kButton, "&Tools", "Display the spectra toolkit"},
            {"mnuTxtSpec", kButton, "Text To Spectrum", "Add text to a spectrum"},
            {"mnuCToggle", kCheck, "", "Toggle between spectrum and depth profile displays"},
            {"mnuEdit", kButton, "Edit", ""},
            {"mnuCopy", kButton, "C&opy", "Copy the current graphic to the clip board."},
            {"MnuColor", kButton, "Color", "Change the current line color."},
            {"MnuPrint", kButton, "Print", "Print the current graphic."},
            {"mnuPref", kButton, "Pre&f", "Change the user preferences."},
            {"mnuMarkers", kCheck, "Markers", "Turn on and off Markers"},
            {"mnuZoomMode", kCheck, "Zoom", ""}});
  addTools(*bar.addBand("mnuAreaText", " Text Properties", ui::BandType::Popup), {{"mnuTextCaption", kButton, "", ""},
                                                                                  {"mnuColor", kButton, "", ""},
                                                                                  {"mnuAngle", kButton, "", ""},
                                                                                  {"mnuFont", kButton, "", ""},
                                                                                  {"mnuPitch", kButton, "", ""},
                                                                                  {"mnuEffects", kButton, "", ""},
                                                                                  {"mnucTPClose", kButton, "", ""}});
  addTools(*bar.addBand("mnuElementList", "Element List", ui::BandType::Popup),
           {{"mnuUnKnown", kButton, "Unknown", ""}, {"mnuEdone", kButton, "Done", ""}});
  addTools(*bar.addBand("mnuPeakPopUp", "Peak Mode", ui::BandType::Popup),
           {{"mnuThirdLine", kCheck, "Add Third Line",
             "Adds a line that can be used to specify a  middle point for peaks."}});
  ui::Band& tools = *bar.addBand("mnuTools", "Tools");
  addTools(tools, {{"mnuAdd", kCheck, "Add", "Add one spectrum to another"},
                   {"mnuSubtract", kCheck, "Subtract", "Subtract one spectrum from another."},
                   {"mnuSmooth", kCheck, "Smooth", "Smooth a spectrum"},
                   {"mnuIntegrate", kCheck, "Integrate", "Integrate a spectrum"},
                   {"mnuDifferentiate", kCheck, "Differentiate", "Differentiate a spectrum"},
                   {"mnuSubSat", kCheck, "Satellite Subtract", "Sub Satellites from a spectrum."},
                   {"mnuDoit", kCheck, ">DoIt",
                    "Upon Selection of tool the operation will be performed without display of set up menu."},
                   {"mnuShoSetUp", kCheck, "w/SetUp",
                    "Upon Selection of tool a Setup menu will be shown before operation is performed."}});
  // Starts hidden because a click on mnuToolM shows and hides this band.
  tools.hide();
  // These go on the bar and not through addTools, so the category is set here and no tip is given.
  // Naming std::tuple in the first row fixes the element type for the bare braces after it.
  for (auto [name, kind, caption] : {std::tuple{"mnuDocName", ui::ToolKind::Text, "Doc Name:"},
                                     {"mnuDocDesc", ui::ToolKind::Text, "Doc Desc:"},
                                     {"mnuTxtGraph", kButton, "Add Text to Graph"}})
    bar.addTool(name, kind, caption)->setCategory(kCategory);
  bar.recalcLayout();
}

}  // namespace viewer
