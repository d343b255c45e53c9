/*
 * Offers a VornScript real widgets to work on, without the main window around them. The
 * constructor fills the option arrays and tabs and hides the controls that are to start out of
 * sight; bind then hands the script their addresses together with the program database. The form
 * keeps the controls, and tests reach them through its public members to type, click and look at
 * the results.
 */
#pragma once
// The main window's controls that the script object binds, on a form of their own, bound in
// the main window's order; the toggle and the six caption members, which the main window never
// binds, are made too and bound by `bindPresetMembers`.
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QWidget>
#include <memory>

#include "data/DataControl.h"
#include "grid/Sheet.h"
#include "grid/SheetView.h"
#include "ui/OptionArray.h"
#include "ui/PopupMenu.h"
#include "ui/TabStrip.h"
#include "vornscript/VornScript.h"

namespace vornscript::testing {

class ScriptForm : public QWidget {
 public:
  ScriptForm() {
    RecipeView.add(0, "Recipe", this);
    RecipeView.add(1, "Experiment", this);
    RecipeView.setValue(0);
    Appendchk.add(0, "Append", this)
        ->setToolTip("Append a new region at end of current Experiment if run is selected.");
    Appendchk.add(1, "Over Write", this)->setToolTip("Overwrite current Experiment if run is selected.");
    Appendchk.setValue(1);
    ScriptTab->addTab("N&ormal");
    ScriptTab->addTab("Last Runnin&g");
    // Qt shows child widgets together with their parent unless they were hidden explicitly, so
    // these stay out of sight even when a test shows the form.
    for (QWidget* hidden :
         {static_cast<QWidget*>(&Xscript), static_cast<QWidget*>(ScriptTab), static_cast<QWidget*>(&DupBtn),
          static_cast<QWidget*>(Appendchk.option(0)), static_cast<QWidget*>(Appendchk.option(1))})
      hidden->hide();
  }

  // The main window's binding step, in its order.
  void bind(VornScript& script, std::shared_ptr<dao::Database> programDb) {
    script.ORecipeView = RecipeView.option(0);
    script.OExperimentView = RecipeView.option(1);
    // The names do not match across this step: RunBtn goes to RunFromTopBtn, RunFromBtn, captioned
    // "Run one", to RunOneBtn, and RunToEnd to RunToBotBtn.
    script.RunFromTopBtn(&RunBtn);
    script.RunOneBtn(&RunFromBtn);
    script.RunToBotBtn(&RunToEnd);
    script.programdb(std::move(programDb));
    script.Xscript(&Xscript);
    script.ExperimentRS(&ExperimentRS);
    script.ExpListRS(&ExpListRS);
    script.PauseBtn(&PauseBtn);
    script.Rewind(&Rewind);
    script.cancelbtn(&cancelbtn);
    script.Appendchk(&Appendchk);
    script.OPop2 = &Pop2;
    script.MyParent = this;
    script.DupBtn(&DupBtn);
    script.UpBtn(&UpBtn);
    script.DownBtn(&DownBtn);
    script.NewBtn(&NewBtn);
    script.delBtn(&delBtn);
    script.MUP(&MUP);
    script.MDN(&MDN);
    script.ScriptTab(ScriptTab);
  }

  // Kept apart from bind so that a test can choose whether the script has these controls or finds
  // them unset.
  void bindPresetMembers(VornScript& script) {
    script.ToggleScriptBtn(&ToggleScriptBtn);
    script.OExpNameLbl = &ExpNameLbl;
    script.OScanComment = &ScanComment;
    script.OExpDesclbl = &ExpDesclbl;
    script.OScanDescTxt = &ScanDescTxt;
    script.OProjectLbl = &ProjectLbl;
    script.OProjectTxt = &ProjectTxt;
  }

  ui::OptionArray RecipeView;
  // Members may have the form as parent without being deleted twice: they are destroyed before the
  // QWidget base, and each then takes itself off its parent's list of children.
  QPushButton RunBtn{"Run", this}, RunFromBtn{"Run one", this}, RunToEnd{"Run to end", this};
  QPushButton PauseBtn{"Pause", this}, Rewind{"Stop", this}, cancelbtn{"Cancel", this};
  ui::OptionArray Appendchk;
  // Has to be declared before Xscript, whose initialiser takes this sheet.
  ui::grid::Sheet sheet;
  ui::grid::SheetView Xscript{sheet, this};
  ui::data::DataControl ExperimentRS{this}, ExpListRS{this};
  ui::PopupMenu Pop2{this};
  QPushButton DupBtn{"&Clear", this}, UpBtn{"Up", this}, DownBtn{"Down", this}, NewBtn{"&A", this}, delBtn{"&X", this},
      MUP{"Move up", this}, MDN{"Move down", this};
  // Created with new and owned by the form as its Qt parent, which deletes it; no other deletion
  // is needed.
  ui::TabStrip* ScriptTab = new ui::TabStrip(this);
  QPushButton ToggleScriptBtn{"Toggle", this};
  QLabel ExpNameLbl{"Experiment", this}, ExpDesclbl{"Description", this}, ProjectLbl{"Project", this};
  QLineEdit ScanComment{this}, ScanDescTxt{this}, ProjectTxt{this};
};

}  // namespace vornscript::testing
