#pragma once
// Late-bound calls served from an interface's declaration: each generated table lists the
// members with their DISPIDs, kinds and parameters, and invokes them through the interface.
#include <atomic>
#include <cstdint>
#include <cstring>
#include <mutex>
#include <string_view>
#include <tuple>
#include <type_traits>
#include <unordered_map>
#include <utility>
#include <vector>

#include "com/Object.h"
#include "com/Variant.h"

namespace com::dispatch {

enum class Dir : std::uint8_t { In, Out, InOut, RetVal };

struct Param {
  const char* name;
  Dir dir;
  VARTYPE vt;  // the automation type of the value (VT_VARIANT for VARIANT)
  bool optional;
  const char* defaultValue;  // text of the declared default, or null
};

struct Member {
  const char* name;
  DISPID id;
  WORD kind;  // DISPATCH_METHOD, _PROPERTYGET, _PROPERTYPUT or _PROPERTYPUTREF
  HRESULT (*invoke)(void* self, class Call& call);
  const Param* params;
  UINT paramCount;
};

struct Table;

// A table's members by name (compared without regard to case) and by DISPID; built on first
// use, looked up without allocating.
class MemberIndex {
 public:
  bool idOfName(const Table& table, std::string_view name, DISPID& id) const;
  // The members of a DISPID in table order; null when there is none.
  const std::vector<const Member*>* withId(const Table& table, DISPID id) const;

 private:
  void build(const Table& table) const;

  struct FoldedHash {
    std::size_t operator()(std::string_view name) const noexcept;
  };
  struct FoldedEqual {
    bool operator()(std::string_view a, std::string_view b) const noexcept;
  };
  mutable std::atomic<bool> built_{false};
  mutable std::once_flag building_;
  mutable std::unordered_map<std::string_view, DISPID, FoldedHash, FoldedEqual> ids_;
  mutable std::unordered_map<DISPID, std::vector<const Member*>> members_;
};

struct Table {
  const Member* members;
  std::size_t count;
  const char* interfaceName;
  MemberIndex index{};

  // The member for a DISPID and call kind, or null.
  const Member* find(DISPID id, WORD flags) const;
  // The DISPID of a member name, compared without regard to case.
  bool idOfName(std::string_view name, DISPID& id) const;
  // The position of a parameter name of the member with that DISPID.
  bool paramIndex(DISPID id, std::string_view name, DISPID& position) const;
};

// Specialised for each declared interface by the generated dispatch code.
template <class I>
const Table& tableOf();

// One late-bound call: finds each declared parameter's argument in DISPPARAMS.
class Call {
 public:
  Call(const Member& member, DISPPARAMS* params, VARIANT* result) : member_(member), params_(params), result_(result) {}

  const Member& member() const { return member_; }
  // The argument for parameter i, or null when it was left out.
  VARIANT* arg(UINT i) const;
  VARIANT* result() const { return result_; }
  // Fails when there are more positional arguments than parameters.
  HRESULT checkCount() const;

 private:
  const Member& member_;
  DISPPARAMS* params_;
  VARIANT* result_;
};

// The type of the value a by-reference argument refers to.
VARTYPE heldType(const VARIANT& byRefArg);
// The value for the target of a by-reference argument, converted to the target's type.
HRESULT convertForByRef(const VARIANT& byRefArg, const VARIANT& value, Variant& converted);
// Stores a converted value into the target of a by-reference argument (cannot fail).
void storeByRef(VARIANT* byRefArg, Variant& converted);
// The declared default of a parameter as a VARIANT of its type.
HRESULT defaultArgument(const Param& param, Variant& out);

// Holds one argument's value for the duration of a call. out() hands the member the slot
// with the value in it (an in/out argument is not released on the way). hand() notes the value
// a by-reference argument holds as the member gets it; isSet() tells whether the member set one.
// preset() gives an [out] number the value of the caller's variable where that holds the
// parameter's type, as a member writing straight into it would find it, else a pattern no member
// writes (bytes 0xA5), so that only a value the member wrote is stored.
template <class T, class = void>
struct Holder {
  static_assert(std::is_arithmetic_v<T> || std::is_enum_v<T>, "unsupported parameter type");
  T value{};
  T handed{};
  T pass() const { return value; }
  T* out() { return &value; }
  void preset(const VARIANT& v, VARTYPE vt) {
    if (heldType(v) != vt || FAILED(load(v, vt))) std::memset(&value, 0xA5, sizeof value);
    hand();
  }
  void hand() { handed = value; }
  bool isSet() const { return std::memcmp(&value, &handed, sizeof value) != 0; }
  HRESULT load(const VARIANT& v, VARTYPE vt) {
    Variant c;
    if (HRESULT hr = VariantChangeType(&c, &v, 0, vt); FAILED(hr)) return hr;
    switch (vt) {
      case VT_I2:
      case VT_BOOL: value = static_cast<T>(c.iVal); break;
      case VT_UI1: value = static_cast<T>(c.bVal); break;
      case VT_R4: value = static_cast<T>(c.fltVal); break;
      case VT_R8: value = static_cast<T>(c.dblVal); break;
      case VT_DATE: value = static_cast<T>(c.date); break;
      default: value = static_cast<T>(c.lVal); break;
    }
    return S_OK;
  }
  void store(VARIANT& v, VARTYPE vt) const {
    VariantClear(&v);
    v.vt = vt;
    switch (vt) {
      case VT_I2:
      case VT_BOOL: v.iVal = static_cast<SHORT>(value); break;
      case VT_UI1: v.bVal = static_cast<BYTE>(value); break;
      case VT_R4: v.fltVal = static_cast<float>(value); break;
      case VT_R8: v.dblVal = static_cast<double>(value); break;
      case VT_DATE: v.date = static_cast<double>(value); break;
      default: v.lVal = static_cast<LONG>(value); break;
    }
  }
};

template <>
struct Holder<CY> {
  CY value{};
  CY handed{};
  CY pass() const { return value; }
  CY* out() { return &value; }
  void preset(const VARIANT& v, VARTYPE vt) {
    if (heldType(v) != VT_CY || FAILED(load(v, vt))) value.int64 = static_cast<std::int64_t>(0xA5A5A5A5A5A5A5A5u);
    hand();
  }
  void hand() { handed = value; }
  bool isSet() const { return handed.int64 != value.int64; }
  HRESULT load(const VARIANT& v, VARTYPE) {
    Variant c;
    if (HRESULT hr = VariantChangeType(&c, &v, 0, VT_CY); FAILED(hr)) return hr;
    value = c.cyVal;
    return S_OK;
  }
  void store(VARIANT& v, VARTYPE) const {
    VariantClear(&v);
    v.vt = VT_CY;
    v.cyVal = value;
  }
};

template <>
struct Holder<BSTR> {
  BSTR value = nullptr;
  Bstr handed;
  Holder() = default;
  Holder(const Holder&) = delete;
  ~Holder() { SysFreeString(value); }
  BSTR pass() const { return value; }
  BSTR* out() { return &value; }
  void preset(const VARIANT&, VARTYPE) {}
  void hand() { handed = Bstr(value); }
  bool isSet() const { return (value == nullptr) != handed.isNull() || view(value) != handed.view(); }
  HRESULT load(const VARIANT& v, VARTYPE) {
    Variant c;
    if (HRESULT hr = VariantChangeType(&c, &v, VARIANT_ALPHABOOL, VT_BSTR); FAILED(hr)) return hr;
    value = c.Detach().bstrVal;
    return S_OK;
  }
  void store(VARIANT& v, VARTYPE) {
    VariantClear(&v);
    v.vt = VT_BSTR;
    v.bstrVal = std::exchange(value, nullptr);
  }
};

template <>
struct Holder<VARIANT> {
  Variant value;
  bool given = false;  // a value the member may have changed in place
  VARIANT pass() const { return value; }
  VARIANT* out() { return &value; }
  void preset(const VARIANT&, VARTYPE) {}
  void hand() { given = !value.isEmpty(); }
  bool isSet() const { return given || !value.isEmpty(); }
  HRESULT load(const VARIANT& v, VARTYPE) { return VariantCopyInd(&value, &v); }
  void store(VARIANT& v, VARTYPE) {
    VariantClear(&v);
    v = value.Detach();
  }
};

// An [in] VARIANT of a member that takes its arguments as the caller gave them: a
// by-reference one is not read through its reference.
struct VariantAsGiven {};

template <>
struct Holder<VariantAsGiven> : Holder<VARIANT> {
  HRESULT load(const VARIANT& v, VARTYPE) { return VariantCopy(&value, &v); }
};

template <>
struct Holder<SAFEARRAY*> {
  SAFEARRAY* value = nullptr;
  bool given = false;  // an array the member may have changed in place
  Holder() = default;
  Holder(const Holder&) = delete;
  ~Holder() { SafeArrayDestroy(value); }
  SAFEARRAY* pass() const { return value; }
  SAFEARRAY** out() { return &value; }
  void preset(const VARIANT&, VARTYPE) {}
  void hand() { given = value != nullptr; }
  bool isSet() const { return given || value != nullptr; }
  HRESULT load(const VARIANT& v, VARTYPE) {
    Variant c;
    if (HRESULT hr = VariantCopyInd(&c, &v); FAILED(hr)) return hr;
    if (!(c.vt & VT_ARRAY)) return DISP_E_TYPEMISMATCH;
    value = c.Detach().parray;
    return S_OK;
  }
  void store(VARIANT& v, VARTYPE) {
    VariantClear(&v);
    v = Variant::fromArray(std::exchange(value, nullptr)).Detach();
  }
};

template <class I>
struct Holder<I*, std::enable_if_t<std::is_base_of_v<IUnknown, I>>> {
  I* value = nullptr;
  I* handed = nullptr;  // held by `value` until the member replaces it
  Holder() = default;
  Holder(const Holder&) = delete;
  ~Holder() {
    if (value) value->Release();
  }
  I* pass() const { return value; }
  I** out() { return &value; }
  void preset(const VARIANT&, VARTYPE) {}
  void hand() { handed = value; }
  bool isSet() const { return value != handed; }
  HRESULT load(const VARIANT& v, VARTYPE) {
    Variant c;
    if (HRESULT hr = VariantCopyInd(&c, &v); FAILED(hr)) return hr;
    if (c.vt == VT_EMPTY || ((c.vt == VT_DISPATCH || c.vt == VT_UNKNOWN) && !c.punkVal)) return S_OK;
    if (c.vt != VT_DISPATCH && c.vt != VT_UNKNOWN) return DISP_E_TYPEMISMATCH;
    return c.punkVal->QueryInterface(I::iid, reinterpret_cast<void**>(&value)) == S_OK ? S_OK : DISP_E_TYPEMISMATCH;
  }
  void store(VARIANT& v, VARTYPE) {
    VariantClear(&v);
    bool disp = false;
    if constexpr (std::is_base_of_v<IDispatch, I>) disp = true;
    v.vt = disp ? VT_DISPATCH : VT_UNKNOWN;
    v.punkVal = std::exchange(value, nullptr);
  }
};

template <class A>
struct ArgType {
  using value = A;
  static constexpr bool pointer = false;
};
template <class A>
struct ArgType<A*> {
  using value =
      std::conditional_t<std::is_same_v<A, SAFEARRAY> || std::is_base_of_v<IUnknown, A> || std::is_same_v<A, BSTRCHAR>,
                         A*, A>;
  static constexpr bool pointer =
      !std::is_same_v<A, SAFEARRAY> && !std::is_base_of_v<IUnknown, A> && !std::is_same_v<A, BSTRCHAR>;
};
template <class A>
struct ArgType<A**> {
  using value = A*;
  static constexpr bool pointer = true;
};

template <class A, bool asGiven>
using HolderOf =
    Holder<std::conditional_t<asGiven && std::is_same_v<A, VARIANT>, VariantAsGiven, typename ArgType<A>::value>>;

template <class M, bool asGiven>
struct MethodTraits;
template <class I, class... A, bool asGiven>
struct MethodTraits<HRESULT (I::*)(A...), asGiven> {
  using Interface = I;
  using Holders = std::tuple<HolderOf<A, asGiven>...>;
};

template <class A, class H>
decltype(auto) passArg(H& holder) {
  if constexpr (ArgType<A>::pointer)
    return holder.out();
  else
    return holder.pass();
}

template <class I, class... A, class Holders, std::size_t... N>
HRESULT callMember(I* self, HRESULT (I::*method)(A...), Holders& holders, std::index_sequence<N...>) {
  return (self->*method)(passArg<A>(std::get<N>(holders))...);
}

// Loads the arguments, calls the member, and writes back by-reference and returned values.
// Answers the member's HRESULT, success codes included; the by-reference values the member
// set reach the caller's variables whether it succeeded or failed.
// asGiven: [in] VARIANT arguments reach the member as the caller gave them.
template <class Self, auto Method, bool asGiven = false>
HRESULT invoke(void* self, Call& call) {
  using M = decltype(Method);
  using Traits = MethodTraits<M, asGiven>;
  typename Traits::Holders holders;
  constexpr std::size_t count = std::tuple_size_v<typename Traits::Holders>;
  const Param* params = call.member().params;
  if (HRESULT hr = call.checkCount(); FAILED(hr)) return hr;

  auto byRef = [&](std::size_t i) -> VARIANT* {
    VARIANT* a = call.arg(static_cast<UINT>(i));
    return a && (a->vt & VT_BYREF) && params[i].dir != Dir::In && params[i].dir != Dir::RetVal ? a : nullptr;
  };
  HRESULT hr = S_OK;
  auto load = [&](auto& holder, std::size_t i) {
    if (FAILED(hr)) return;
    const Param& p = params[i];
    if (p.dir == Dir::RetVal) return;
    VARIANT* a = call.arg(static_cast<UINT>(i));
    if (p.dir == Dir::Out) {
      if (byRef(i)) holder.preset(*a, p.vt);
      return;
    }
    if (a) {
      hr = holder.load(*a, p.vt);
    } else if (p.defaultValue) {
      Variant d;
      hr = defaultArgument(p, d);
      if (SUCCEEDED(hr)) hr = holder.load(d, p.vt);
    } else if (p.optional) {
      hr = holder.load(Variant::missing(), p.vt);
    } else {
      hr = DISP_E_PARAMNOTOPTIONAL;
    }
    if (SUCCEEDED(hr) && byRef(i)) holder.hand();
  };
  [&]<std::size_t... N>(std::index_sequence<N...>) { (load(std::get<N>(holders), N), ...); }
  (std::make_index_sequence<count>{});
  if (FAILED(hr)) return hr;

  auto* target = static_cast<typename Traits::Interface*>(static_cast<Self*>(self));
  const HRESULT answer = callMember(target, Method, holders, std::make_index_sequence<count>{});

  // Every by-reference value is converted before any is stored, so that a value the caller's
  // variable cannot hold leaves all of them as they were and fails the call. A value the
  // member left as it found it is not stored.
  Variant converted[count > 0 ? count : 1];
  bool pending[count > 0 ? count : 1] = {};
  auto convert = [&](auto& holder, std::size_t i) {
    VARIANT* a = byRef(i);
    if (FAILED(hr) || !a || !holder.isSet()) return;
    Variant v;
    holder.store(v, params[i].vt);
    hr = convertForByRef(*a, v, converted[i]);
    pending[i] = SUCCEEDED(hr);
  };
  [&]<std::size_t... N>(std::index_sequence<N...>) { (convert(std::get<N>(holders), N), ...); }
  (std::make_index_sequence<count>{});
  if (FAILED(hr)) return FAILED(answer) ? answer : hr;
  for (std::size_t i = 0; i < count; ++i)
    if (pending[i]) storeByRef(call.arg(static_cast<UINT>(i)), converted[i]);
  if (FAILED(answer)) return answer;
  auto result = [&](auto& holder, std::size_t i) {
    if (params[i].dir == Dir::RetVal && call.result()) holder.store(*call.result(), params[i].vt);
  };
  [&]<std::size_t... N>(std::index_sequence<N...>) { (result(std::get<N>(holders), N), ...); }
  (std::make_index_sequence<count>{});
  return answer;
}

// Serves IDispatch for the dual interface I from its declaration.
HRESULT invokeTable(const Table& table, void* self, DISPID id, WORD flags, DISPPARAMS* params, VARIANT* result,
                    EXCEPINFO* excepInfo, UINT* argErr);
HRESULT idsOfNames(const Table& table, OLECHAR** names, UINT count, DISPID* ids);

}  // namespace com::dispatch

namespace com {

template <class I>
class Dual : public I {
 public:
  using Interface = I;
  HRESULT GetTypeInfoCount(UINT* pctinfo) override {
    if (!pctinfo) return E_POINTER;
    *pctinfo = 0;
    return S_OK;
  }
  HRESULT GetTypeInfo(UINT, LCID, ITypeInfo** ppTInfo) override {
    if (ppTInfo) *ppTInfo = nullptr;
    return E_NOTIMPL;
  }
  HRESULT GetIDsOfNames(REFIID, OLECHAR** names, UINT count, LCID, DISPID* ids) override {
    return dispatch::idsOfNames(dispatch::tableOf<I>(), names, count, ids);
  }
  HRESULT Invoke(DISPID id, REFIID, LCID, WORD flags, DISPPARAMS* params, VARIANT* result, EXCEPINFO* excepInfo,
                 UINT* argErr) override {
    return dispatch::invokeTable(dispatch::tableOf<I>(), static_cast<I*>(this), id, flags, params, result, excepInfo,
                                 argErr);
  }
};

// Late-bound calls from the client side.
Variant invokeByName(IDispatch* target, std::string_view name, WORD flags, std::initializer_list<Variant> args = {});
// The same by a DISPID the caller has found already.
Variant invokeById(IDispatch* target, DISPID id, WORD flags, std::initializer_list<Variant> args = {});

// The DISPID that the dual interface I declares for a member name, or DISPID_UNKNOWN. Every
// object's I answers it, so a client reading many objects through I need not ask each one.
template <class I>
DISPID declaredId(std::string_view name) {
  DISPID id = DISPID_UNKNOWN;
  return dispatch::tableOf<I>().idOfName(name, id) ? id : DISPID_UNKNOWN;
}
inline Variant getProperty(IDispatch* target, std::string_view name, std::initializer_list<Variant> args = {}) {
  return invokeByName(target, name, DISPATCH_PROPERTYGET, args);
}
inline void putProperty(IDispatch* target, std::string_view name, const Variant& value) {
  invokeByName(target, name, DISPATCH_PROPERTYPUT, {value});
}
inline Variant callMethod(IDispatch* target, std::string_view name, std::initializer_list<Variant> args = {}) {
  return invokeByName(target, name, DISPATCH_METHOD | DISPATCH_PROPERTYGET, args);
}

}  // namespace com
