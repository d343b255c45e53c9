#pragma once
// PrjBrowse: the contents of one project database as a tree of projects, experiments, raw
// units, reduced documents and spectra. A click on a node tells the host its kind and
// object; the index object behind the selected node is the host's to load.
#include <memory>
#include <optional>

#include "BrowserWindow.h"
#include "ObjRefStorage.h"
#include "com/ClassInfo.h"
#include "com/ConnectionPoint.h"
#include "ui/HostedControls.h"

namespace serialize {

class PrjBrowseObject : public com::Object<_PrjBrowseImpl<PrjBrowseObject>, com::SupportsErrorInfo<_PrjBrowse>,
                                           com::ProvidesClassInfo<Serdalon_coclasses, Serdalon_coclass::PrjBrowse>,
                                           com::ConnectionPointContainer, ui::HostedControl> {
 public:
  TARNEX_DECL__PRJBROWSE

  PrjBrowseObject();
  ~PrjBrowseObject() override;

  BrowserWindow& window() const { return *window_; }

 private:
  // How the selected object is found again in a new index.
  struct Remembered {
    enum Kind { RawUnit, Document, DocSpectrum, RawSpectrum } kind;
    LONG id;
  };

  void fill();
  void addUnit(_MdbRawDataUnit* unit, NodeObject*& projectNode, std::string& project);
  void addSpectra(NodeObject& parent, _MdbSpectrumCollection* spectra);
  template <class I>
  void link(NodeObject& node, I* object);
  void nodeClicked(NodeObject& node);
  std::optional<Remembered> rememberSelection() const;
  void reselect(const Remembered& selection);
  void closeDatabase();
  std::string databaseName() const;

  std::unique_ptr<BrowserWindow> window_;
  com::ComPtr<Database> database_;
  com::ComPtr<_MdbIndex> index_;
  TObjRefStorage nodeObjects_;
  bool showIndividualSpectra_ = true;
  com::ComPtr<Workspace> workspace_;
  com::ConnectionPoint* events_;
};

}  // namespace serialize
