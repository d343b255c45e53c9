/*
 * Receives the viewer's events and keeps what each one carried, for a test to compare afterwards.
 * follow finds the viewer's connection point for the event interface and advises this object
 * there; each handler then appends to its own vector, holding references to the objects passed.
 * Order is kept within a vector but not between them.
 */
#pragma once
// A host's sink of the viewer's events: records them and can answer the by-reference ones.
#include <functional>
#include <string>
#include <vector>

#include "com/Com.h"
#include "com/ConnectionPoint.h"
#include "interfaces/VornViewer.h"

namespace viewer::test {

class ViewerEvents : public com::Object<com::Dual<__ViewCtl>> {
 public:
  struct Change {
    com::ComPtr<ISpectrumDataset> before;
    com::ComPtr<ISpectrumDataset> after;
  };
  struct ListChange {
    com::ComPtr<IEDoc> doc;
    com::ComPtr<ISpectrumDataset> current;
    SHORT cycle;
  };
  struct Track {
    double energy;
    double counts;
  };

  HRESULT SpectrumChanged(ISpectrumDataset* ospec, ISpectrumDataset* nspec) override {
    changes.push_back({ospec, nspec});
    return S_OK;
  }
  HRESULT SpectumListChanged(IEDoc** doc, ISpectrumDataset** current, SHORT* cycle) override {
    // All three pointers are read, so none may be null, though the objects they lead to may be.
    lists.push_back({*doc, *current, *cycle});
    // The cycle is recorded before it is answered: with answerCycle 2, an event carrying 0 leaves
    // 0 in lists and 2 with the caller.
    if (answerCycle) *cycle = *answerCycle;
    return S_OK;
  }
  HRESULT AddAreaPeak(IPeak* pk) override {
    areaPeaks.emplace_back(pk);
    return S_OK;
  }
  HRESULT STrack(double energy, double counts, VARIANT_BOOL) override {
    tracks.push_back({energy, counts});
    return S_OK;
  }

  // Advises the sink on the viewer's events.
  void follow(IUnknown* viewer) {
    com::ComPtr<IConnectionPoint> point;
    COM_CHECK(com::ComPtr<IUnknown>(viewer).query<IConnectionPointContainer>()->FindConnectionPoint(DIID___ViewCtl,
                                                                                                    point.out()));
    DWORD cookie = 0;
    COM_CHECK(point->Advise(static_cast<__ViewCtl*>(this), &cookie));
  }

  std::vector<Change> changes;
  std::vector<ListChange> lists;
  std::vector<Track> tracks;
  std::vector<com::ComPtr<IPeak>> areaPeaks;
  std::optional<SHORT> answerCycle;
};

}  // namespace viewer::test
