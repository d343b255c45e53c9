// A window with the platform's widgets: tool bands, a keyed tree with its pop-up menu and
// the boxes of its delete command, tabs, key preview and the print preview.
// "--screenshot file.png" saves the window and quits.
#include <QApplication>
#include <QLabel>
#include <QMainWindow>
#include <QProgressBar>
#include <QSplitter>
#include <QStackedWidget>
#include <QStatusBar>
#include <QTimer>
#include <QVBoxLayout>

#include "ui/DialogService.h"
#include "ui/Fonts.h"
#include "ui/KeyPreview.h"
#include "ui/KeyedTree.h"
#include "ui/PopupMenu.h"
#include "ui/Printing.h"
#include "ui/QtDialogs.h"
#include "ui/SlotGuard.h"
#include "ui/TabStrip.h"
#include "ui/ToolBands.h"

namespace {

// Puts the tool bands above a splitter with the tree and the tabbed pages. Each make function
// returns a widget without a parent, and the layout, splitter or window it is put into takes
// ownership. Events end in tell(), which writes the status bar, while commands that open a box or
// dialog have a second, guarded connection of their own.
class DemoWindow : public QMainWindow {
 public:
  DemoWindow() {
    setWindowTitle("Tarnex widgets");
    auto* central = new QWidget;
    auto* layout = new QVBoxLayout(central);
    layout->addWidget(makeBands());
    auto* splitter = new QSplitter;
    splitter->addWidget(makeTree());
    splitter->addWidget(makePages());
    splitter->setStretchFactor(1, 1);
    layout->addWidget(splitter, 1);
    setCentralWidget(central);
    statusBar()->showMessage("Ready");
    new ui::KeyPreview(*this, [this](int& keyCode, int& shift) {
      // The shift state has to be exactly 4, so Alt together with another modifier does not match.
      // The code is left unchanged, so the key is not swallowed here.
      if (keyCode == 69 && shift == 4) statusBar()->showMessage("Alt+E reached the form first");
    });
  }

 private:
  QWidget* makeBands() {
    auto* bands = new ui::ToolBands;
    ui::Band* graphic = bands->addBand("mnuGBand", "Graphic Band");
    for (const auto& [name, caption, tip] : {std::tuple{"mnuZoom", "Normal", "Normal View, zoom and pan mode."},
                                             std::tuple{"mnuArea", "Area", "Perform an area measurement"},
                                             std::tuple{"mnuPeak", "Peak", "Perform a peak fit"}}) {
      graphic->addTool(name, ui::ToolKind::Button, caption)->setTip(tip);
    }
    // Tools are looked up by name, so this has to follow the loop that adds them.
    graphic->tool("mnuZoom")->setChecked(true);
    graphic->addTool("mnuMarkers", ui::ToolKind::Check, "Markers")->setChecked(true);
    graphic->addTool("MnuPrint", ui::ToolKind::Button, "Print")->setTip("Print the current graphic.");
    ui::Band* text = bands->addBand("mnuAreaText", " Text Properties");
    text->addTool("mnuColorLabel", ui::ToolKind::Label, "Colour:");
    text->addTool("mnuColor", ui::ToolKind::Combo)->combo()->addItems({"Black", "Blue", "Green", "Red", "White"});
    text->addTool("mnuDocName", ui::ToolKind::Text, "Doc Name:")->setText("C:\\data\\survey.mdb:Au foil");
    connect(bands, &ui::ToolBands::click, this, [this](ui::Tool* tool) { tell("Click " + tool->name()); });
    // A second slot on the same signal; Qt calls slots in the order of connection, so the status
    // bar names the tool before the modal preview opens.
    connect(bands, &ui::ToolBands::click, this, ui::guarded([](ui::Tool* tool) {
              // The tool was added as "MnuPrint", so a comparison that minds case would miss it.
              if (tool->name().compare("mnuprint", Qt::CaseInsensitive) == 0) preview();
            }));
    connect(bands, &ui::ToolBands::change, this, [this](ui::Tool* tool) { tell("Change " + tool->text()); });
    return bands;
  }

  QWidget* makeTree() {
    auto* tree = new ui::KeyedTree;
    // An empty parent key makes a top-level node, and a parent is added before its children.
    // Categories have keys that begin with P, which deleteNode relies on to choose its question.
    tree->addNode("", "PSurface", "Surface", "0");
    tree->addNode("PSurface", "E1", "Survey", "0");
    tree->addNode("PSurface", "E2", "Au 4f high resolution", "1");
    tree->addNode("", "PDepth", "Depth profiles", "2");
    tree->addNode("PDepth", "E3", "SiO2 on Si", "2");
    tree->expandAll();
    tree->setCurrentItem(tree->node("E2"));
    // As a child of the tree the menu lives as long as it does, which keeps the pointers captured
    // below valid.
    auto* menu = new ui::PopupMenu(tree);
    for (const char* item : {"Delete", "ReCalc", "Save Layout"}) menu->addItem(item);
    // Qt emits customContextMenuRequested only under this policy.
    tree->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(tree, &QWidget::customContextMenuRequested, this, [tree, menu] { menu->showAt(tree, -1, -1); });
    connect(menu, &ui::PopupMenu::chosen, this, [this](int index) { tell(QString("Pop-up item %1").arg(index)); });
    connect(menu, &ui::PopupMenu::chosen, this, ui::guarded([tree](int index) {
              // Index 0 is Delete because it was added first; a new item put before it would shift
              // the command.
              if (index == 0) deleteNode(*tree);
            }));
    return tree;
  }

  // The number of the selected tab is used directly as the page number, so each tab and its page
  // have to be added in the same order. V1 Curves is the third of both, index 2.
  QWidget* makePages() {
    auto* box = new QWidget;
    auto* layout = new QVBoxLayout(box);
    auto* tabs = new ui::TabStrip;
    auto* pages = new QStackedWidget;
    for (const char* page : {"Acquisition", "Configuration"}) {
      tabs->addTab(page);
      pages->addWidget(new QLabel(QString("Page \"%1\"").arg(page)));
    }
    tabs->addTab("V1 Curves");
    pages->addWidget(makeCountRate());
    connect(tabs, &ui::TabStrip::click, this, [this, tabs, pages] {
      pages->setCurrentIndex(tabs->selected());
      tell("Tab " + tabs->tabText(tabs->selected()));
    });
    layout->addWidget(tabs);
    layout->addWidget(pages, 1);
    tabs->select(0);
    return box;
  }

  static QWidget* makeCountRate() {
    auto* page = new QWidget;
    auto* layout = new QVBoxLayout(page);
    layout->addWidget(new QLabel("CountRate"));
    auto* bar = new QProgressBar;
    // With this range the value 640 fills 64 percent of the bar.
    bar->setRange(0, 1000);
    bar->setValue(640);
    layout->addWidget(bar);
    layout->addStretch();
    return page;
  }

  // The chain of boxes of the delete command.
  static void deleteNode(ui::KeyedTree& tree) {
    QTreeWidgetItem* node = tree.currentItem();
    // With no current item there is nothing to ask about.
    if (!node) return;
    const bool project = ui::KeyedTree::key(node).startsWith('P');
    const char* question = project ? "Are you sure you want to delete the entire category? "
                                   : "Are you sure you want to delete this recipe? ";
    // Only an explicit Yes goes on; any other answer leaves the tree as it is.
    if (ui::msgBox(question, ui::vbYesNo | ui::vbQuestion) != ui::vbYes) return;
    // The caption is copied while the node is still in the tree, because the closing message needs
    // it after the removal.
    const std::string text = node->text(0).toStdString();
    tree.removeNode(ui::KeyedTree::key(node));
    ui::msgBox("\"" + text + "\" was deleted.", ui::vbInformation);
  }

  static void preview() {
    // The drawing is handed over as a callback that receives the job to draw on. The previewer is
    // a local object, which is enough because showModal returns only when it is closed.
    ui::PrintPreview preview("Vorn Previewer", [](ui::PrintJob& job) {
      job.drawText(QPointF(1440, 1440), "Au 4f high resolution", QFont("Courier", 12));
    });
    ui::showModal(preview);
  }

  // Without a timeout the text stays until the next message replaces it.
  void tell(const QString& text) { statusBar()->showMessage(text); }
};

}  // namespace

// The order matters: QApplication has to exist before any font or widget, and the font is set
// before the window is built so that its widgets start with it. The dialogs object is declared
// before the window and so is destroyed after it.
int main(int argc, char** argv) {
  QApplication app(argc, argv);
  ui::setApplicationTitle("Tarnex widgets");
  ui::QtDialogs dialogs;
  ui::installFontSubstitutes();
  QApplication::setFont(ui::formFont());
  DemoWindow window;
  window.resize(720, 420);
  window.show();
  const QStringList args = app.arguments();
  const qsizetype shot = args.indexOf("--screenshot");
  // The option without a file name after it is ignored, and the window runs as usual.
  if (shot >= 0 && shot + 1 < args.size()) {
    // The zero timer fires once exec() is running; an exit() called before that would have no
    // effect. The exit code is 0 when the image was saved and 1 when not.
    QTimer::singleShot(0, &window, [&] { app.exit(window.grab().save(args[shot + 1]) ? 0 : 1); });
  }
  return app.exec();
}
