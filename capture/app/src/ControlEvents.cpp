/*
 * Connects two COM event sources to plain C++ callbacks. Each sink receives its control's events,
 * converts the arguments and runs the matching handler under a guard, answering S_OK whatever the
 * handler did. The sinks keep references to the handlers stored in ControlEvents, so that member
 * is declared first and outlives them; the advices come last and are destroyed first.
 */
#include "ControlEvents.h"

#include "ui/SlotGuard.h"

namespace vorncap {
namespace {

class ViewerSink : public com::Object<com::Dual<__ViewCtl>> {
 public:
  explicit ViewerSink(const ControlEventHandlers& handlers) : handlers_(handlers) {}
  HRESULT STrack(double energy, double counts, VARIANT_BOOL energyAxis) override {
    ui::runGuarded([&] { handlers_.STrack(energy, counts, energyAxis != VARIANT_FALSE); });
    return S_OK;
  }

 private:
  const ControlEventHandlers& handlers_;
};

class DocumentSink : public com::Object<com::Dual<__DocCtl>> {
 public:
  explicit DocumentSink(const ControlEventHandlers& handlers) : handlers_(handlers) {}
  HRESULT DocStatus(BSTR* message) override {
    // A null pointer and a null BSTR both become an empty text, so the handler still runs.
    const std::string text = message && *message ? com::Bstr(*message).str() : std::string();
    ui::runGuarded([&] { handlers_.DocStatus(text); });
    return S_OK;
  }
  HRESULT ListUpdate() override {
    ui::runGuarded([&] { handlers_.ListUpdate(); });
    return S_OK;
  }

 private:
  const ControlEventHandlers& handlers_;
};

template <class Sink, class Events>
com::ComPtr<IUnknown> sinkOf(const ControlEventHandlers& handlers) {
  // Casting to the event interface first settles which base the IUnknown is taken from.
  return com::ComPtr<IUnknown>(static_cast<Events*>(com::make<Sink>(handlers).get()));
}

}  // namespace

ControlEvents::ControlEvents(IDispatch* viewer, IDispatch* documents, ControlEventHandlers handlers)
    : handlers_(std::move(handlers)),
      viewerSink_(sinkOf<ViewerSink, __ViewCtl>(handlers_)),
      documentSink_(sinkOf<DocumentSink, __DocCtl>(handlers_)),
      viewerAdvice_(viewer, DIID___ViewCtl, viewerSink_.get()),
      documentAdvice_(documents, DIID___DocCtl, documentSink_.get()) {}

}  // namespace vorncap
