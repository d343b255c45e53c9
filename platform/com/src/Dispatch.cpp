/*
 * Implements late-bound calls over static member tables, and the client side that makes such
 * calls. On the server side, idsOfNames turns names into IDs, and invokeTable picks a member by ID
 * and kind, wraps the arguments in a Call and runs the member. Both look members up in a
 * MemberIndex that is built from the table on first use. On the client side, invokeByName resolves
 * the name and passes on to invokeById, which lays out the arguments and turns a failed call into
 * a ComError.
 */
#include "com/Dispatch.h"

#include <algorithm>
#include <cstring>
#include <vector>

namespace com::dispatch {
namespace {

// Member and parameter names are compared in the C locale.
unsigned char folded(char c) {
  auto u = static_cast<unsigned char>(c);
  return u >= 'A' && u <= 'Z' ? static_cast<unsigned char>(u + ('a' - 'A')) : u;
}

bool iequals(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i)
    if (folded(a[i]) != folded(b[i])) return false;
  return true;
}

// A caller marks an omitted argument with this error code, so it counts as absent rather than as a
// value.
bool isMissing(const VARIANT* v) { return v->vt == VT_ERROR && v->scode == DISP_E_PARAMNOTFOUND; }

UINT inputCount(const Member& m) {
  UINT n = 0;
  for (UINT i = 0; i < m.paramCount; ++i)
    if (m.params[i].dir != Dir::RetVal) ++n;
  return n;
}

}  // namespace

const Member* Table::find(DISPID id, WORD flags) const {
  const std::vector<const Member*>* ofId = index.withId(*this, id);
  if (!ofId) return nullptr;
  // Indexed by the DISPATCH_ flag itself, 1, 2, 4 or 8, hence nine slots. The first member of a
  // kind in table order wins.
  const Member* byKind[9] = {};
  for (const Member* m : *ofId)
    if (!byKind[m->kind]) byKind[m->kind] = m;
  // Either kind of property assignment stands in for the other when the table has just one of
  // them.
  if (flags & DISPATCH_PROPERTYPUTREF)
    return byKind[DISPATCH_PROPERTYPUTREF] ? byKind[DISPATCH_PROPERTYPUTREF] : byKind[DISPATCH_PROPERTYPUT];
  if (flags & DISPATCH_PROPERTYPUT)
    return byKind[DISPATCH_PROPERTYPUT] ? byKind[DISPATCH_PROPERTYPUT] : byKind[DISPATCH_PROPERTYPUTREF];
  // Callers may ask for a method and a property read at once; the method is preferred.
  if ((flags & DISPATCH_METHOD) && byKind[DISPATCH_METHOD]) return byKind[DISPATCH_METHOD];
  if (flags & DISPATCH_PROPERTYGET) return byKind[DISPATCH_PROPERTYGET];
  return nullptr;
}

std::size_t MemberIndex::FoldedHash::operator()(std::string_view name) const noexcept {
  std::size_t h = 14695981039346656037u;  // FNV-1a over the lower-case bytes
  // Folds each byte just as FoldedEqual does; names that compare equal must hash alike or a lookup
  // would miss them.
  for (char c : name) h = (h ^ folded(c)) * 1099511628211u;
  return h;
}

bool MemberIndex::FoldedEqual::operator()(std::string_view a, std::string_view b) const noexcept {
  return iequals(a, b);
}

void MemberIndex::build(const Table& table) const {
  // The acquire load pairs with the release store below, so a thread that sees true also sees both
  // maps filled and can skip call_once.
  if (built_.load(std::memory_order_acquire)) return;
  std::call_once(building_, [&] {
    for (std::size_t i = 0; i < table.count; ++i) {
      ids_.emplace(table.members[i].name, table.members[i].id);
      // Stores pointers into the table, so its members must outlive the index. Several members may
      // share an ID, such as the read and write sides of a property.
      members_[table.members[i].id].push_back(&table.members[i]);
    }
    built_.store(true, std::memory_order_release);
  });
}

bool MemberIndex::idOfName(const Table& table, std::string_view name, DISPID& id) const {
  build(table);
  auto it = ids_.find(name);
  if (it == ids_.end()) return false;
  id = it->second;
  return true;
}

const std::vector<const Member*>* MemberIndex::withId(const Table& table, DISPID id) const {
  build(table);
  auto it = members_.find(id);
  return it == members_.end() ? nullptr : &it->second;
}

bool Table::idOfName(std::string_view name, DISPID& id) const { return index.idOfName(*this, name, id); }

bool Table::paramIndex(DISPID id, std::string_view name, DISPID& position) const {
  const std::vector<const Member*>* ofId = index.withId(*this, id);
  if (!ofId) return false;
  for (const Member* m : *ofId)
    for (UINT p = 0; p < m->paramCount; ++p)
      if (iequals(m->params[p].name, name)) {
        position = static_cast<DISPID>(p);
        return true;
      }
  return false;
}

// Finds the argument for parameter i, counted from 0 in declared order, or gives null if it was
// omitted. Named arguments fill the front of rgvarg and positional ones follow in reverse. For a
// put with an index and a value, arg(1) matches the one named DISPID_PROPERTYPUT at rgvarg[0], and
// arg(0) is rgvarg[2 - 1 - 0].
VARIANT* Call::arg(UINT i) const {
  if (!params_) return nullptr;
  bool put = member_.kind == DISPATCH_PROPERTYPUT || member_.kind == DISPATCH_PROPERTYPUTREF;
  for (UINT k = 0; k < params_->cNamedArgs; ++k) {
    DISPID named = params_->rgdispidNamedArgs[k];
    bool match =
        named == static_cast<DISPID>(i) || (put && named == DISPID_PROPERTYPUT && i + 1 == inputCount(member_));
    if (match) return isMissing(&params_->rgvarg[k]) ? nullptr : &params_->rgvarg[k];
  }
  UINT positional = params_->cArgs - params_->cNamedArgs;
  if (i >= positional) return nullptr;
  VARIANT* v = &params_->rgvarg[params_->cArgs - 1 - i];
  return isMissing(v) ? nullptr : v;
}

HRESULT Call::checkCount() const {
  if (!params_) return S_OK;
  // Without this test the unsigned subtraction in arg would wrap round.
  if (params_->cArgs < params_->cNamedArgs) return E_INVALIDARG;
  if (params_->cArgs > inputCount(member_)) return DISP_E_BADPARAMCOUNT;
  return S_OK;
}

VARTYPE heldType(const VARIANT& a) {
  // A reference to a VARIANT is followed to the type it holds now; a null one counts as empty.
  if (a.vt == (VT_BYREF | VT_VARIANT)) return a.pvarVal ? a.pvarVal->vt : VARTYPE{VT_EMPTY};
  return a.vt & static_cast<VARTYPE>(~VT_BYREF);
}

// The step that can fail, kept apart from storeByRef so that the caller's variable is not touched
// until the new value is ready.
HRESULT convertForByRef(const VARIANT& a, const VARIANT& value, Variant& converted) {
  VARTYPE vt = a.vt & static_cast<VARTYPE>(~VT_BYREF);
  if (vt == VT_VARIANT) return VariantCopy(&converted, &value);
  return VariantChangeType(&converted, &value, 0, vt);
}

void storeByRef(VARIANT* a, Variant& converted) {
  VARTYPE vt = a->vt & static_cast<VARTYPE>(~VT_BYREF);
  if (vt == VT_VARIANT) {
    VariantClear(a->pvarVal);
    *a->pvarVal = converted.Detach();
    return;
  }
  // The new value's ownership passes to the caller's variable, so the string, array or object it
  // held before has to be released in each branch.
  VARIANT v = converted.Detach();
  if (vt & VT_ARRAY) {
    SafeArrayDestroy(*a->pparray);
    *a->pparray = v.parray;
    return;
  }
  switch (vt) {
    case VT_BSTR:
      SysFreeString(*a->pbstrVal);
      *a->pbstrVal = v.bstrVal;
      break;
    case VT_DISPATCH:
    case VT_UNKNOWN:
      // The new pointer carries its own reference, so storing the same object again does not
      // destroy it.
      if (*a->ppunkVal) (*a->ppunkVal)->Release();
      *a->ppunkVal = v.punkVal;
      break;
    case VT_I1:
    case VT_UI1: *a->pbVal = v.bVal; break;
    case VT_I2:
    case VT_UI2:
    case VT_BOOL: *a->piVal = v.iVal; break;
    case VT_R8:
    case VT_DATE:
    case VT_CY:
    case VT_I8: std::memcpy(a->byref, &v.llVal, 8); break;
    default: std::memcpy(a->byref, &v.lVal, 4); break;
  }
}

HRESULT defaultArgument(const Param& param, Variant& out) {
  Variant text(param.defaultValue);
  if (param.vt != VT_VARIANT) return VariantChangeType(&out, &text, 0, param.vt);
  for (VARTYPE vt : {VT_I4, VT_R8}) {
    Variant number;
    // A number is accepted only if it turns back into the same text: "5" becomes a long, "2.5"
    // fails as a long but passes as a double, and "05" stays text.
    if (SUCCEEDED(VariantChangeType(&number, &text, 0, vt)) &&
        number.changedTo(VT_BSTR).toString() == param.defaultValue) {
      out = number;
      return S_OK;
    }
  }
  out = text;
  return S_OK;
}

HRESULT invokeTable(const Table& table, void* self, DISPID id, WORD flags, DISPPARAMS* params, VARIANT* result,
                    EXCEPINFO* excepInfo, UINT*) {
  const Member* m = table.find(id, flags);
  if (!m) return DISP_E_MEMBERNOTFOUND;
  Variant ignored;
  // Gives the member somewhere to put its result when the caller wants none.
  if (!result && (m->kind == DISPATCH_PROPERTYGET || m->kind == DISPATCH_METHOD)) result = &ignored;
  Call call(*m, params, result);
  SetErrorInfo(0, nullptr);  // only what this member reports may reach EXCEPINFO
  HRESULT hr = m->invoke(self, call);
  // With error details the caller gets DISP_E_EXCEPTION and finds the real code in scode; without
  // them the member's own code is returned.
  if (FAILED(hr) && excepInfo) {
    if (auto info = takeErrorInfo()) {
      *excepInfo = EXCEPINFO{};
      excepInfo->scode = hr;
      excepInfo->bstrSource = Bstr(info->source).Detach();
      excepInfo->bstrDescription = Bstr(info->description).Detach();
      return DISP_E_EXCEPTION;
    }
  }
  return hr;
}

HRESULT idsOfNames(const Table& table, OLECHAR** names, UINT count, DISPID* ids) {
  if (!names || !ids || count == 0) return E_INVALIDARG;
  HRESULT hr = S_OK;
  if (!names[0] || !table.idOfName(names[0], ids[0])) {
    ids[0] = DISPID_UNKNOWN;
    hr = DISP_E_UNKNOWNNAME;
  }
  // The first name is the member and the rest are its parameters. After one unknown name the
  // remaining IDs are all set to DISPID_UNKNOWN.
  for (UINT i = 1; i < count; ++i) {
    if (hr != S_OK || !table.paramIndex(ids[0], names[i] ? std::string_view(names[i]) : std::string_view(), ids[i])) {
      ids[i] = DISPID_UNKNOWN;
      hr = DISP_E_UNKNOWNNAME;
    }
  }
  return hr;
}

}  // namespace com::dispatch

namespace com {

Variant invokeByName(IDispatch* target, std::string_view name, WORD flags, std::initializer_list<Variant> args) {
  if (!target) throw ComError(E_POINTER, systemMessage(E_POINTER));
  // The name and the arguments stay on the stack unless they are long.
  char shortName[64];
  std::string longName;
  OLECHAR* names[] = {shortName};
  // Names of up to 63 characters fit with their terminator. The copy is needed because a
  // string_view need not end in a zero and the interface takes writable pointers.
  if (name.size() < sizeof shortName) {
    name.copy(shortName, name.size());
    shortName[name.size()] = '\0';
  } else {
    longName = name;
    names[0] = longName.data();
  }
  DISPID id = DISPID_UNKNOWN;
  if (HRESULT hr = target->GetIDsOfNames(GUID_NULL, names, 1, 0, &id); FAILED(hr))
    throw ComError(hr, systemMessage(hr) + " " + std::string(name));
  return invokeById(target, id, flags, args);
}

Variant invokeById(IDispatch* target, DISPID id, WORD flags, std::initializer_list<Variant> args) {
  if (!target) throw ComError(E_POINTER, systemMessage(E_POINTER));
  VARIANT fewArgs[8];
  std::vector<VARIANT> manyArgs(args.size() > std::size(fewArgs) ? args.size() : 0);
  VARIANT* reversed = manyArgs.empty() ? fewArgs : manyArgs.data();
  // Copies the raw values last first without taking ownership; args still owns them, so nothing
  // here clears the copies.
  std::reverse_copy(args.begin(), args.end(), reversed);
  DISPID putId = DISPID_PROPERTYPUT;
  DISPPARAMS params;
  params.rgvarg = reversed;
  params.cArgs = static_cast<UINT>(args.size());
  // The value of a property assignment is the last argument, which the reversal has put at
  // rgvarg[0], where named arguments belong. At least one argument is therefore needed.
  if (flags & (DISPATCH_PROPERTYPUT | DISPATCH_PROPERTYPUTREF)) {
    params.rgdispidNamedArgs = &putId;
    params.cNamedArgs = 1;
  }
  Variant result;
  EXCEPINFO excep;
  HRESULT hr = target->Invoke(id, GUID_NULL, 0, flags, &params, &result, &excep, nullptr);
  if (hr == DISP_E_EXCEPTION) {
    // The called object allocated these strings and the caller must free them; attach hands two of
    // them to Bstr objects that do so, even though the next step throws.
    Bstr source = Bstr::attach(excep.bstrSource), description = Bstr::attach(excep.bstrDescription);
    SysFreeString(excep.bstrHelpFile);
    throw ComError(excep.scode ? excep.scode : hr, description.str(), source.str());
  }
  if (FAILED(hr)) {
    auto info = takeErrorInfo();
    throw ComError(hr, info ? info->description : systemMessage(hr), info ? info->source : std::string());
  }
  return result;
}

}  // namespace com
