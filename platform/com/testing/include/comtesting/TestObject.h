/*
 * Keeps a name, count, mode, peer and list of items behind COM properties, and adds methods that
 * convert, scale or fail on request. Bodies that convert values or check input run inside guarded,
 * which hands them to com::boundary with the interface and source name, while plain assignments
 * return S_OK directly. Item access goes through slot for its range check. The fire methods send
 * events through the connection point that the constructor creates.
 */
#pragma once
// The implementation class the component-model tests exercise: a dual interface with error
// information and an event source.
#include <atomic>
#include <string>
#include <vector>

#include "com/Com.h"
#include "interfaces/TestLib.h"

namespace comtest {

inline constexpr const char* kTestSource = "TestLib.Test";

class TestObject
    : public com::Object<com::Dual<ITestEx>, com::SupportsErrorInfo<ITestEx>, com::ConnectionPointContainer> {
 public:
  // Counts the objects constructed and not yet destroyed across all instances, so a reference that
  // is never released shows up as a count that stays raised.
  static inline std::atomic<int> live{0};
  // Read only in the constructor, so a change affects only objects created afterwards.
  static inline std::size_t sinkLimit = 0;  // events accepted by a new object's connection point

  TestObject() : items_{com::Variant("one"), com::Variant("two"), com::Variant("three")} {
    ++live;
    events_ = &addConnectionPoint(DIID__ITestEvents, sinkLimit);
  }
  ~TestObject() override { --live; }

  HRESULT get_Name(BSTR* pVal) override {
    return guarded([&] { return (*pVal = name_.Copy(), S_OK); });
  }
  HRESULT put_Name(BSTR newVal) override {
    return guarded([&] { return (name_ = com::Bstr(com::view(newVal)), S_OK); });
  }
  HRESULT get_Count(LONG* pVal) override { return (*pVal = count_, S_OK); }
  HRESULT put_Count(LONG newVal) override {
    // The check comes before the assignment, so a rejected value such as -1 leaves the old count
    // in place; 0 is accepted.
    return guarded([&] {
      if (newVal < 0) com::fail("Count must not be negative", E_INVALIDARG);
      count_ = newVal;
      return S_OK;
    });
  }
  HRESULT Describe(LONG Width, VARIANT Kind, LONG Flags, BSTR* pText) override {
    return guarded([&] {
      // An omitted argument is tested for before the conversion to text. Width 3, no Kind and
      // Flags 1 give "Width=3 Kind=missing Flags=1".
      com::Variant kind(Kind);
      std::string text = "Width=" + std::to_string(Width) +
                         " Kind=" + (kind.isMissing() ? std::string("missing") : kind.toString()) +
                         " Flags=" + std::to_string(Flags);
      *pText = com::Bstr(text).Detach();
      return S_OK;
    });
  }
  HRESULT Twice(LONG* Value) override { return (*Value *= 2, S_OK); }
  HRESULT Add(LONG A, LONG B, LONG* pSum) override { return (*pSum = A + B, S_OK); }
  HRESULT Fail(BSTR Message) override {
    // The lambda states HRESULT because it has no return statement and would otherwise deduce
    // void.
    return guarded([&]() -> HRESULT {
      std::string_view text = com::view(Message);
      if (text == "bare") com::fail(E_INVALIDARG);
      if (text == "vb") throw com::vbError(9, "TestLib.Items", "Subscript out of range");
      com::fail(text);
    });
  }
  HRESULT get_Item(VARIANT Index, VARIANT* pVal) override {
    return guarded([&] { return com::Variant(*slot(Index)).copyTo(pVal); });
  }
  HRESULT put_Item(VARIANT Index, VARIANT newVal) override {
    return guarded([&] { return VariantCopy(slot(Index), &newVal); });
  }
  HRESULT get_Peer(IDispatch** pVal) override { return peer_.copyTo(pVal); }
  HRESULT putref_Peer(IDispatch* newVal) override { return (peer_ = newVal, S_OK); }
  HRESULT get_Mode(TestMode* pVal) override { return (*pVal = mode_, S_OK); }
  HRESULT put_Mode(TestMode newVal) override { return (mode_ = newVal, S_OK); }
  HRESULT get__NewEnum(IUnknown** ppEnum) override {
    return com::createSnapshotEnum({items_.begin(), items_.end()}, ppEnum);
  }
  HRESULT Scale(double Factor, VARIANT* Value) override {
    return guarded([&] {
      com::Variant scaled(com::Variant(*Value).toDouble() * Factor);
      return VariantCopy(Value, &scaled);
    });
  }

  // Raises Progress on the advised sinks and answers whether one of them cancelled.
  bool fireProgress(LONG percent) {
    // Starts as false, so the answer is "not cancelled" when no sink writes to it.
    VARIANT_BOOL cancel = VARIANT_FALSE;
    COM_CHECK(_ITestEventsFire::Progress(*events_, percent, &cancel));
    return cancel != VARIANT_FALSE;
  }
  HRESULT fireDone(std::string_view text) { return _ITestEventsFire::Done(*events_, com::Bstr(text)); }

  std::vector<com::Variant>& items() { return items_; }
  LONG count() const { return count_; }

 private:
  template <class Body>
  static HRESULT guarded(Body&& body) {
    return com::boundary(ITestEx::iid, kTestSource, std::forward<Body>(body));
  }
  // The item at a 1-based index.
  com::Variant* slot(const VARIANT& index) {
    // The range check must precede the cast, since index 0 would wrap to a huge offset. With the
    // three initial items, 3 yields items_[2], while 0 and 4 fail with DISP_E_BADINDEX. The
    // pointer holds only until items_ reallocates, which callers of items() can cause.
    LONG i = com::Variant(index).toLong();
    if (i < 1 || i > static_cast<LONG>(items_.size())) com::fail(DISP_E_BADINDEX);
    return &items_[static_cast<std::size_t>(i - 1)];
  }

  com::Bstr name_;
  LONG count_ = 0;
  TestMode mode_ = tmQuiet;
  std::vector<com::Variant> items_;
  com::ComPtr<IDispatch> peer_;
  com::ConnectionPoint* events_ = nullptr;
};

// A new TestObject asked for interface I.
template <class I = ITestEx>
com::ComPtr<I> newTestObject() {
  com::ComPtr<I> p;
  COM_CHECK(com::createInstance<TestObject>(I::iid, p.outVoid()));
  return p;
}

}  // namespace comtest
