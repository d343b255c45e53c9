/*
 * Keeps the event sinks connected to an object and calls them when an event fires. The container
 * owns one point for each interface added to it; a client finds a point by interface ID, connects
 * with Advise and leaves with the cookie it was given. The points hold references to their sinks,
 * while the way back to the container is a plain pointer that the container's destructor has to
 * detach.
 */
#include "com/ConnectionPoint.h"

#include <algorithm>

namespace com {

HRESULT ConnectionPoint::GetConnectionInterface(IID* pIID) {
  if (!pIID) return E_POINTER;
  *pIID = iid_;
  return S_OK;
}

HRESULT ConnectionPoint::GetConnectionPointContainer(IConnectionPointContainer** pp) {
  if (!pp) return E_POINTER;
  *pp = container_;
  // A client may still hold a point after its container is gone; there is then nothing to return.
  if (!container_) return E_UNEXPECTED;
  container_->AddRef();
  return S_OK;
}

HRESULT ConnectionPoint::Advise(IUnknown* sink, DWORD* cookie) {
  if (!sink || !cookie) return E_POINTER;
  *cookie = 0;
  // A limit of 0 means no limit.
  if (limit_ && connections_.size() >= limit_) return CONNECT_E_ADVISELIMIT;
  ComPtr<IUnknown> held;
  if (FAILED(sink->QueryInterface(iid_, held.outVoid()))) return CONNECT_E_CANNOTCONNECT;
  *cookie = nextCookie_++;
  // Keeps the pointer obtained for the point's own interface, with a reference that lasts until
  // Unadvise erases the entry.
  connections_.push_back({*cookie, held});
  return S_OK;
}

HRESULT ConnectionPoint::Unadvise(DWORD cookie) {
  auto it =
      std::find_if(connections_.begin(), connections_.end(), [&](const Connection& c) { return c.cookie == cookie; });
  if (it == connections_.end()) return CONNECT_E_NOCONNECTION;
  connections_.erase(it);
  return S_OK;
}

std::vector<ComPtr<IUnknown>> ConnectionPoint::sinks() const {
  std::vector<ComPtr<IUnknown>> out;
  for (const auto& c : connections_) out.push_back(c.sink);
  return out;
}

HRESULT ConnectionPoint::fire(DISPID id, std::vector<VARIANT> args) {
  // Callers pass arguments in declared order, but DISPPARAMS holds the last one first.
  std::reverse(args.begin(), args.end());
  HRESULT firstFailure = S_OK;
  // Iterates over a copy that holds references, so a handler may connect or disconnect sinks while
  // the event is being fired.
  for (const auto& sink : sinks()) {
    auto disp = sink.query<IDispatch>();
    if (!disp) continue;
    // Each sink gets its own copy of the by-value arguments; by-reference ones are shared.
    std::vector<VARIANT> own(args.size());
    for (std::size_t i = 0; i < args.size(); ++i) {
      VariantInit(&own[i]);
      VariantCopy(&own[i], &args[i]);
    }
    DISPPARAMS params;
    params.rgvarg = own.data();
    params.cArgs = static_cast<UINT>(own.size());
    Variant result;
    HRESULT hr = disp->Invoke(id, GUID_NULL, 0, DISPATCH_METHOD, &params, &result, nullptr, nullptr);
    for (auto& arg : own) VariantClear(&arg);
    // A failing sink does not stop the rest; the first failure is what the caller gets.
    if (FAILED(hr) && SUCCEEDED(firstFailure)) firstFailure = hr;
  }
  return firstFailure;
}

ConnectionPointContainer::~ConnectionPointContainer() {
  for (auto& p : points_) p->detachContainer();
}

HRESULT ConnectionPointContainer::FindConnectionPoint(REFIID riid, IConnectionPoint** pp) {
  if (!pp) return E_POINTER;
  *pp = nullptr;
  ConnectionPoint* p = connectionPoint(riid);
  if (!p) return CONNECT_E_NOCONNECTION;
  *pp = p;
  p->AddRef();
  return S_OK;
}

ConnectionPoint& ConnectionPointContainer::addConnectionPoint(const IID& iid, std::size_t limit) {
  // The points are held by pointer, so the returned reference stays valid when the vector grows.
  points_.push_back(make<ConnectionPoint>(iid, this, limit));
  return *points_.back();
}

ConnectionPoint* ConnectionPointContainer::connectionPoint(const IID& iid) const {
  for (const auto& p : points_)
    if (p->connectionIid() == iid) return p.get();
  return nullptr;
}

}  // namespace com
