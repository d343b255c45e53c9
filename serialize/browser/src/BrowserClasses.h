#pragma once
// The browser module's entry point, through which the serializer makes the project browser and
// project pane controls once it has loaded the module on the first control asked for.
#include <type_traits>

#include "com/SideModule.h"

extern "C" HRESULT SerializeBrowserCreate(const CLSID* clsid, IUnknown* outer, const IID* riid, void** ppv);

static_assert(std::is_same_v<decltype(&SerializeBrowserCreate), com::ModuleClassFactory>);
