#pragma once
// Outgoing interfaces: a container of connection points, each with its advised sinks,
// delivering events in advise order on the caller's thread.
#include <vector>

#include "com/Dispatch.h"

namespace com {

class ConnectionPoint : public Object<IConnectionPoint> {
 public:
  // limit 0: any number of sinks.
  ConnectionPoint(IID iid, IConnectionPointContainer* container, std::size_t limit = 0)
      : iid_(iid), container_(container), limit_(limit) {}

  HRESULT GetConnectionInterface(IID* pIID) override;
  HRESULT GetConnectionPointContainer(IConnectionPointContainer** pp) override;
  HRESULT Advise(IUnknown* sink, DWORD* cookie) override;
  HRESULT Unadvise(DWORD cookie) override;

  const IID& connectionIid() const { return iid_; }
  // The sinks in advise order, as they are now.
  std::vector<ComPtr<IUnknown>> sinks() const;
  // Calls DISPID `id` on every sink's IDispatch; args are in declaration order.
  // Every sink is called, whatever one answers, each with its own copy of the by-value
  // arguments; the first failure is returned.
  HRESULT fire(DISPID id, std::vector<VARIANT> args);
  void detachContainer() { container_ = nullptr; }

 private:
  struct Connection {
    DWORD cookie;
    ComPtr<IUnknown> sink;
  };
  IID iid_;
  IConnectionPointContainer* container_;
  std::size_t limit_;
  DWORD nextCookie_ = 1;
  std::vector<Connection> connections_;
};

// IConnectionPointContainer for a class that lists it among its interfaces.
class ConnectionPointContainer : public IConnectionPointContainer {
 public:
  using Interface = IConnectionPointContainer;
  ~ConnectionPointContainer();
  HRESULT FindConnectionPoint(REFIID riid, IConnectionPoint** pp) override;

 protected:
  // Adds a connection point for iid and returns it (owned by the container).
  ConnectionPoint& addConnectionPoint(const IID& iid, std::size_t limit = 0);
  ConnectionPoint* connectionPoint(const IID& iid) const;

 private:
  std::vector<ComPtr<ConnectionPoint>> points_;
};

}  // namespace com
