#pragma once
// The analysis program's main window "Data Analysis": the project browser, the viewer, the
// document control and the composition table made by their ProgIDs, the handlers of their
// events, the opening of project databases and the start-up.
#include <QLineEdit>
#include <QMainWindow>
#include <QSplitter>
#include <array>
#include <memory>
#include <string>
#include <vector>

#include "GlobalDeclares.h"
#include "com/Com.h"
#include "ui/HostedControls.h"
#include "ui/StatusPanels.h"
#include "ui/ToolBands.h"

namespace analysis {

class ControlEvents;
class MenuCommands;

class frmPlotwise : public QMainWindow {
 public:
  explicit frmPlotwise(std::string commandLine, QWidget* parent = nullptr);
  ~frmPlotwise() override;

  // The start-up, which makes the hosted controls; false when the program must end (its
  // message shown).
  bool Load();
  // Opens a project database in the window; false when it was not opened.
  bool LoadProject(const std::string& path);

  // Handlers of the hosted controls' events.
  void Gproject1_LoadRequested(IDispatch* req, const std::string& dbname, bool replace);
  void Gproject1_SpectrumSelected(const std::string& persist, const std::string& db, const std::string& project,
                                  const std::string& exp, long id);
  void Gproject1_SpectrumUnSelected(const std::string& project, const std::string& exp, long id);
  void Gproject1_UnSelectTempSpec();
  void ViewCtl1_SpectrumChanged(IDispatch* nspec);
  void ViewCtl1_STrack(double kvev, double trackDataX, bool etype);
  void DocCtl1_DocStatus(const std::string& msg);
  // What the window does each time it is activated.
  void Form_Activate();

  // The public members, also reached by name through face().
  const std::string& CurrentProject() const { return state_.currentProject; }
  IDispatch* getpgraph() const { return ViewCtl1(); }
  void ClearLineStats();
  IDispatch* face() const { return face_.get(); }

  IDispatch* Gproject1() const { return gproject_->control(); }
  IDispatch* ViewCtl1() const { return viewer_->control(); }
  IDispatch* DocCtl1() const { return document_->control(); }
  IDispatch* Comptbl1() const { return table_->control(); }
  ui::StatusPanels& StatusBar1() const { return *status_; }
  QLineEdit& SStatxt(int index) const { return *statText_.at(index); }
  const ProgramState& state() const { return state_; }
  // The browser's arrangement, handed to it whenever a project database opens.
  void SetCurrentView(const std::string& view) { state_.currentView = view; }

  // The menu and tool bar.
  ui::ToolBands* ActiveBar1;

 protected:
  void changeEvent(QEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  // The document control's place follows it wherever the splitters move it.
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void startUp();
  void createControls();
  void loadIntoWindow(const std::string& path);
  void addToMostRecent(const std::string& path);
  void placeToolWindows();
  // "frmQPrntdlg" and "frmQprint" in the forms registry, for whoever offers quick print.
  void defineQuickPrint();

  std::string commandLine_;
  ProgramState state_;
  ui::StatusPanels* status_;
  QSplitter* splitter_;
  ui::ControlHost* gproject_ = nullptr;
  ui::ControlHost* table_ = nullptr;
  ui::ControlHost* viewer_ = nullptr;
  ui::ControlHost* document_ = nullptr;
  // The document control and what holds it: their moves place the tool windows.
  std::vector<QObject*> watchedPlaces_;
  std::array<QLineEdit*, 3> statText_{};
  com::ComPtr<IDispatch> face_;
  std::unique_ptr<ControlEvents> events_;
  std::unique_ptr<MenuCommands> commands_;
  // The datasets of the raw document reloaded for the last selection.
  com::Variant selection_;
};

}  // namespace analysis
