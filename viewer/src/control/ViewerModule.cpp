// The component server of the viewer library: its classes and their registration.
#include "BackGroundObject.h"
#include "ComptblObject.h"
#include "DataMarkObject.h"
#include "DocCtlObject.h"
#include "DlinkObject.h"
#include "EndMarkObject.h"
#include "GtextObject.h"
#include "MarkerObject.h"
#include "PeakObject.h"
#include "SpectrumObject.h"
#include "TrackerObject.h"
#include "ViewCtlObject.h"
#include "com/Module.h"

namespace viewer {
namespace {

// The static inside the function is built at the first call, and later calls return the same
// module. C++ runs this initialization once even when first calls overlap, so callers need no lock
// or flag of their own. The reference stays valid until static objects are destroyed.
com::ServerModule& serverModule() {
  // Each row ties a class identifier and its ProgID to a help string and a creator. The help
  // strings are picked by position in VornViewer_coclasses, so a row must use the index of its own
  // class, as 4 goes with peakobj. A class inserted in the middle of that table shifts the indexes
  // of the rows after it.
  static com::ServerModule module(
      {"VornViewer", LIBID_VornViewer, 1, 0},
      {{CLSID_ViewCtl, "VornViewer.ViewCtl", VornViewer_coclasses[0].helpString, com::plainCreator<ViewCtlObject>()},
       {CLSID_Spectrum, "VornViewer.Spectrum", VornViewer_coclasses[1].helpString, com::plainCreator<SpectrumObject>()},
       {CLSID_Marker, "VornViewer.Marker", VornViewer_coclasses[2].helpString, com::plainCreator<MarkerObject>()},
       {CLSID_Tracker, "VornViewer.Tracker", VornViewer_coclasses[3].helpString, com::plainCreator<TrackerObject>()},
       {CLSID_peakobj, "VornViewer.peakobj", VornViewer_coclasses[4].helpString, com::plainCreator<PeakObject>()},
       {CLSID_BackGround, "VornViewer.BackGround", VornViewer_coclasses[5].helpString,
        com::plainCreator<BackGroundObject>()},
       {CLSID_Gtext, "VornViewer.Gtext", VornViewer_coclasses[6].helpString, com::plainCreator<GtextObject>()},
       {CLSID_Dlink, "VornViewer.Dlink", VornViewer_coclasses[7].helpString, com::plainCreator<DlinkObject>()},
       {CLSID_MarkDef, "VornViewer.MarkDef", VornViewer_coclasses[8].helpString, com::plainCreator<MarkDefObject>()},
       {CLSID_MarkCollection, "VornViewer.MarkCollection", VornViewer_coclasses[9].helpString,
        com::plainCreator<MarkCollectionObject>()},
       {CLSID_DataMark, "VornViewer.DataMark", VornViewer_coclasses[10].helpString,
        com::plainCreator<DataMarkObject>()},
       {CLSID_Endmarkdef, "VornViewer.Endmarkdef", VornViewer_coclasses[11].helpString,
        com::plainCreator<EndmarkdefObject>()},
       {CLSID_EndMark, "VornViewer.EndMark", VornViewer_coclasses[12].helpString, com::plainCreator<EndMarkObject>()},
       {CLSID_DocCtl, "VornViewer.DocCtl", VornViewer_coclasses[13].helpString, com::plainCreator<DocCtlObject>()},
       {CLSID_Comptbl, "VornViewer.Comptbl", VornViewer_coclasses[14].helpString,
        com::plainCreator<comptbl::ComptblObject>()}});
  return module;
}

// Created with the library, so that creation by ProgID finds the classes once it is loaded.
[[maybe_unused]] const com::ServerModule& loaded = serverModule();

}  // namespace
}  // namespace viewer

// The macro gets the function's name, not a module. That function has internal linkage, so this
// line must stay in the same source file.
TARNEX_SERVER_EXPORTS(viewer::serverModule)
