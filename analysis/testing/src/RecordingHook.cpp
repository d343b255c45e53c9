/*
 * Registers a COM class whose "Run" only records its arguments. COM creates the object, out of
 * RecordingHook's reach, so the calls go into one vector shared by the whole file: it outlasts the
 * hook, and constructing another hook empties it.
 */
#include "analysistesting/RecordingHook.h"

#include <string>

namespace analysis::testing {
namespace {

std::vector<RecordingHook::Call> recorded;

class HookObject : public com::Object<IDispatch> {
 public:
  HRESULT GetTypeInfoCount(UINT* count) override {
    *count = 0;
    return S_OK;
  }
  HRESULT GetTypeInfo(UINT, LCID, ITypeInfo**) override { return E_NOTIMPL; }
  HRESULT GetIDsOfNames(REFIID, OLECHAR** names, UINT, LCID, DISPID* ids) override {
    if (std::string(names[0]) != "Run") return DISP_E_UNKNOWNNAME;
    ids[0] = 1;
    return S_OK;
  }
  HRESULT Invoke(DISPID, REFIID, LCID, WORD, DISPPARAMS* params, VARIANT*, EXCEPINFO*, UINT*) override {
    RecordingHook::Call call;
    // Automation passes arguments last first, so counting down restores the caller's order: three
    // arguments are read at 2, 1, 0.
    for (UINT i = params->cArgs; i > 0; --i) {
      const VARIANT& arg = params->rgvarg[i - 1];
      call.types.push_back(arg.vt);
      // The type recorded is the argument's own, while the object is looked up through the
      // reference. A non-object adds a null, keeping both vectors the same length.
      const VARIANT& value = arg.vt == (VT_BYREF | VT_VARIANT) ? *arg.pvarVal : arg;
      call.objects.push_back(value.vt == VT_DISPATCH ? value.pdispVal : nullptr);
    }
    recorded.push_back(call);
    return S_OK;
  }
};

constexpr CLSID kHook = {0x5b1e0c2a, 0x44d1, 0x4f7e, {0x9a, 0x61, 0x2d, 0x0b, 0x7c, 0x3e, 0x18, 0x55}};

}  // namespace

RecordingHook::RecordingHook()
    : module_(std::make_unique<com::ServerModule>(
          com::TypeLibrary{"RecordingHook", GUID_NULL},
          std::vector<com::ClassEntry>{{kHook, "PlotwisePrintHook.FormHelper", "", com::plainCreator<HookObject>()}})) {
  recorded.clear();
  COM_CHECK(module_->registerServer(com::libraryPathOf(static_cast<const void*>(&kHook))));
}

RecordingHook::~RecordingHook() { module_->unregisterServer(); }

const std::vector<RecordingHook::Call>& RecordingHook::calls() { return recorded; }

}  // namespace analysis::testing
