// COM and identifiers: IUnknown and IClassFactory, COM initialisation and
// in-process activation, task memory, GUIDs and RPC UUIDs.
//
// Activation: CoCreateInstance and CoGetClassObject find a class among
// - class objects registered by tests (plat::RegisterClassFactory, or
//   CoRegisterClassObject as on Windows), and
// - in-process servers registered by tests (plat::RegisterInprocServer): a
//   code library (library.h) that exports DllGetClassObject; it is loaded on
//   first use and stays loaded until the layer is reset.
// A class that is in neither gives REGDB_E_CLASSNOTREG.  Only in-process
// contexts (CLSCTX_INPROC_SERVER, CLSCTX_INPROC_HANDLER) find anything.
//
// Initialisation is counted per thread: the first CoInitialize(Ex) of a thread
// answers S_OK, later ones S_FALSE (RPC_E_CHANGED_MODE for the other
// apartment kind); CoUninitialize undoes one.  Activation on a thread that has
// not initialised COM fails with CO_E_NOTINITIALIZED.
//
// Random GUIDs are version-4 UUIDs from the kernel's random source
// (getrandom).  Tests can make UuidCreate, CoCreateGuid and UuidToString fail
// and can queue fixed values (plat::QueueGuids).
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/wintypes.h"

// ---------------------------------------------------------------------------
// Interfaces
// ---------------------------------------------------------------------------
// The vtable order is Windows': QueryInterface, AddRef, Release.  There is no
// virtual destructor in the interface (objects free themselves in Release);
// the protected destructor keeps "delete interface_pointer" from compiling.
struct IUnknown {
  virtual HRESULT QueryInterface(REFIID riid, void** object) = 0;
  virtual ULONG AddRef() = 0;
  virtual ULONG Release() = 0;

 protected:
  ~IUnknown() = default;
};
using LPUNKNOWN = IUnknown*;

struct IClassFactory : public IUnknown {
  virtual HRESULT CreateInstance(IUnknown* outer, REFIID riid, void** object) = 0;
  virtual HRESULT LockServer(BOOL lock) = 0;

 protected:
  ~IClassFactory() = default;
};
using LPCLASSFACTORY = IClassFactory*;

// {00000000-0000-0000-C000-000000000046}
inline constexpr IID IID_IUnknown = {0x00000000, 0x0000, 0x0000, {0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46}};
// {00000001-0000-0000-C000-000000000046}
inline constexpr IID IID_IClassFactory = {0x00000001, 0x0000, 0x0000, {0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46}};
inline constexpr GUID GUID_NULL = {0, 0, 0, {0, 0, 0, 0, 0, 0, 0, 0}};
#define IID_NULL GUID_NULL
#define CLSID_NULL GUID_NULL

// ---------------------------------------------------------------------------
// Constants and codes
// ---------------------------------------------------------------------------
#define CLSCTX_INPROC_SERVER 0x1
#define CLSCTX_INPROC_HANDLER 0x2
#define CLSCTX_LOCAL_SERVER 0x4
#define CLSCTX_REMOTE_SERVER 0x10
#define CLSCTX_INPROC (CLSCTX_INPROC_SERVER | CLSCTX_INPROC_HANDLER)
#define CLSCTX_ALL (CLSCTX_INPROC_SERVER | CLSCTX_INPROC_HANDLER | CLSCTX_LOCAL_SERVER | CLSCTX_REMOTE_SERVER)
#define CLSCTX_SERVER (CLSCTX_INPROC_SERVER | CLSCTX_LOCAL_SERVER | CLSCTX_REMOTE_SERVER)

#define COINIT_MULTITHREADED 0x0
#define COINIT_APARTMENTTHREADED 0x2
#define COINIT_DISABLE_OLE1DDE 0x4
#define COINIT_SPEED_OVER_MEMORY 0x8

#define REGCLS_SINGLEUSE 0
#define REGCLS_MULTIPLEUSE 1
#define REGCLS_MULTI_SEPARATE 2

#ifndef CO_E_CLASSSTRING
#define CO_E_CLASSSTRING QV_HR(0x800401F3)
#endif
#ifndef CO_E_ERRORINDLL
#define CO_E_ERRORINDLL QV_HR(0x800401F9)
#endif
#ifndef CO_E_OBJNOTREG
#define CO_E_OBJNOTREG QV_HR(0x800401FB)
#endif
#ifndef RPC_S_INVALID_STRING_UUID
#define RPC_S_INVALID_STRING_UUID 1705L
#endif
#ifndef RPC_S_OUT_OF_MEMORY
#define RPC_S_OUT_OF_MEMORY 14L
#endif

using RPC_STATUS = LONG;
using RPC_WSTR = WCHAR*;
using RPC_CSTR = unsigned char*;
using LPOLESTR = WCHAR*;
using LPCOLESTR = const WCHAR*;
using LPCLSID = CLSID*;
using LPIID = IID*;
using LPFNGETCLASSOBJECT = HRESULT (*)(REFCLSID clsid, REFIID riid, void** object);

// ---------------------------------------------------------------------------
// Windows calls
// ---------------------------------------------------------------------------
extern "C" {
HRESULT CoInitialize(LPVOID reserved);
HRESULT CoInitializeEx(LPVOID reserved, DWORD co_init);
void CoUninitialize();
HRESULT CoCreateInstance(REFCLSID clsid, LPUNKNOWN outer, DWORD cls_context, REFIID riid, LPVOID* object);
HRESULT CoGetClassObject(REFCLSID clsid, DWORD cls_context, LPVOID server_info, REFIID riid, LPVOID* object);
// The class object is held (AddRef) until CoRevokeClassObject or reset.
HRESULT CoRegisterClassObject(REFCLSID clsid, LPUNKNOWN object, DWORD cls_context, DWORD flags, LPDWORD cookie);
HRESULT CoRevokeClassObject(DWORD cookie);

LPVOID CoTaskMemAlloc(SIZE_T size);
LPVOID CoTaskMemRealloc(LPVOID block, SIZE_T size);
void CoTaskMemFree(LPVOID block);

HRESULT CoCreateGuid(GUID* guid);
RPC_STATUS UuidCreate(UUID* uuid);
// "xxxxxxxx-xxxx-xxxx-xxxx-xxxxxxxxxxxx" in lower case, freed by RpcStringFree.
RPC_STATUS UuidToStringW(const UUID* uuid, RPC_WSTR* text);
RPC_STATUS UuidToStringA(const UUID* uuid, RPC_CSTR* text);
RPC_STATUS RpcStringFreeW(RPC_WSTR* text);
RPC_STATUS RpcStringFreeA(RPC_CSTR* text);
// The same form without braces, either case; null or empty text is GUID_NULL.
RPC_STATUS UuidFromStringW(RPC_WSTR text, UUID* uuid);
// "{XXXXXXXX-XXXX-XXXX-XXXX-XXXXXXXXXXXX}" in upper case: 39 characters with
// the NUL, or 0 when the buffer is shorter.
int StringFromGUID2(REFGUID guid, LPOLESTR text, int size);
// The braced form, either case.  CO_E_CLASSSTRING / E_INVALIDARG otherwise.
HRESULT CLSIDFromString(LPCOLESTR text, LPCLSID clsid);
HRESULT IIDFromString(LPCOLESTR text, LPIID iid);
}

// ---------------------------------------------------------------------------
// The layer's own API
// ---------------------------------------------------------------------------
namespace plat {

// Registers a class object for a CLSID (replacing an earlier registration of
// the CLSID); the layer holds one reference until unregistered or reset.
void RegisterClassFactory(REFCLSID clsid, IClassFactory* factory);
// Registers a class whose instances the function makes: it is called with the
// requested interface and the out pointer, as IClassFactory::CreateInstance
// (aggregation is refused with CLASS_E_NOAGGREGATION).
void RegisterClassCreator(REFCLSID clsid, std::function<HRESULT(REFIID riid, void** object)> create);
// Registers a code library (a Windows path, or a bare name as LoadLibraryW
// takes it) as the in-process server of a CLSID.
void RegisterInprocServer(REFCLSID clsid, std::u16string_view library);
void UnregisterClass(REFCLSID clsid);

// The current thread's COM initialisation count.
int ComInitializeCount();
// Activations attempted since the last reset (successful or not).
int ComActivationCount();

// Failure injection for the identifier calls; RPC_S_OK / S_OK restore normal
// behaviour.  A reset restores all three.
void SetUuidCreateStatus(RPC_STATUS status);
void SetCoCreateGuidResult(HRESULT result);
void SetUuidToStringStatus(RPC_STATUS status);
// Fixed values: the next UuidCreate and CoCreateGuid calls answer these, in
// order, before random ones again.
void QueueGuids(std::vector<GUID> guids);

// Text forms: "xxxxxxxx-xxxx-xxxx-xxxx-xxxxxxxxxxxx" (lower case) and
// "{XXXXXXXX-...}" (upper case); parsing takes either, with or without braces.
std::u16string GuidToString(const GUID& guid, bool braces_upper = false);
std::optional<GUID> ParseGuid(std::u16string_view text);

}  // namespace plat
