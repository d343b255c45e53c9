#pragma once
// Calls the members of INet by their dispatch identifiers. A failed call raises
// ComSrvException with its HRESULT and text, naming the caller's tag and command.
#include <string>

#include "motorlink/CompumotorUtil.h"
#include "com/Variant.h"

class INetDisp {
 public:
  INetDisp(const INetPtr& connection, const std::string& tag, const std::string& command = {});

  short connect(const std::string& address) { return call(27, DISPATCH_METHOD, {com::Variant(address)}).toShort(); }
  void flush() { call(30, DISPATCH_METHOD); }
  short write(const std::string& command) { return call(26, DISPATCH_METHOD, {com::Variant(command)}).toShort(); }
  std::string read() { return call(25, DISPATCH_METHOD).toString(); }
  void requestFastStatus() { call(35, DISPATCH_METHOD); }
  com::Variant fastStatus() { return call(17, DISPATCH_PROPERTYGET); }
  void setStatusUpdates(bool on) { call(3, DISPATCH_PROPERTYPUT, {com::Variant(on)}); }
  void setStatusPeriod(short milliseconds) { call(12, DISPATCH_PROPERTYPUT, {com::Variant(milliseconds)}); }
  bool isDisconnected() { return call(32, DISPATCH_METHOD).toBool(); }

 private:
  com::Variant call(DISPID id, WORD flags, std::initializer_list<com::Variant> args = {});

  com::ComPtr<IDispatch> dispatch_;
  std::string tag_;
  std::string command_;
};
