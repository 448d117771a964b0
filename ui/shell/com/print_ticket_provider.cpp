/*
 * Answers the print core's ticket calls: which version and namespace the driver uses, and what
 * happens when a ticket and a DEVMODE are converted into each other. PublishDriverInterface stores
 * the core helper and notes whether it is the PostScript one. The conversions depend on both:
 * without a helper no option is written and no feature is removed, and removal, done through
 * CPtDocument, is skipped for the PostScript core.
 */
#include "ui/shell/com/print_ticket_provider.h"

#include <new>

#include "platform/msxml.h"
#include "ui/shell/com/module_state.h"
#include "ui/shell/com/pschema_dom.h"

namespace Qvpf {
namespace {

// The scan stops at kMaxTextLength, so an overlong constant gives nullptr, which callers report as
// E_OUTOFMEMORY. The caller owns the BSTR.
BSTR NamespaceBstr() {
  std::size_t length = 0;
  while (kPrivateTicketNamespace[length]) {
    if (++length > kMaxTextLength) return nullptr;
  }
  return SysAllocStringLen(kPrivateTicketNamespace, static_cast<UINT>(length));
}

}  // namespace

COemPrintTicketProvider::COemPrintTicketProvider() { ++UiObjectCount(); }

COemPrintTicketProvider::~COemPrintTicketProvider() {
  if (core_) core_->Release();
  --UiObjectCount();
}

HRESULT COemPrintTicketProvider::GetSupportedVersions(HANDLE, INT** versions, INT* count) {
  if (!versions || !count) return E_INVALIDARG;
  auto* array = static_cast<INT*>(CoTaskMemAlloc(sizeof(INT)));
  if (!array) return E_OUTOFMEMORY;
  array[0] = 1;
  *versions = array;
  *count = 1;
  return S_OK;
}

// Both outputs are cleared before the version check, so a refused version leaves an empty list. On
// success the array and the BSTR in it belong to the caller.
HRESULT COemPrintTicketProvider::BindPrinter(HANDLE printer, INT version, POEMPTOPTS options, INT* namespace_count,
                                             BSTR** namespaces) {
  if (!printer || !options || !namespace_count || !namespaces) return E_INVALIDARG;
  *namespaces = nullptr;
  *namespace_count = 0;
  if (version != 1) return E_VERSION_NOT_SUPPORTED;
  printer_ = printer;
  *options = OEMPT_DEFAULT;
  auto* array = static_cast<BSTR*>(CoTaskMemAlloc(sizeof(BSTR)));
  if (!array) return E_OUTOFMEMORY;
  array[0] = NamespaceBstr();
  if (!array[0]) {
    CoTaskMemFree(array);
    return E_OUTOFMEMORY;
  }
  *namespaces = array;
  *namespace_count = 1;
  return S_OK;
}

HRESULT COemPrintTicketProvider::PublishDriverInterface(IUnknown* driver_interface) {
  if (!driver_interface) return E_INVALIDARG;
  // The first helper is kept; overwriting the pointer would lose a reference that still has to be
  // released.
  if (core_) return S_OK;
  void* helper = nullptr;
  // The Unidrv helper is tried first, and postscript_ stays false on this path. QueryInterface
  // adds the reference that the destructor releases.
  if (SUCCEEDED(driver_interface->QueryInterface(IID_IPrintCoreHelperUni, &helper)) && helper) {
    core_ = static_cast<IPrintCoreHelperUni*>(helper);
    return S_OK;
  }
  if (SUCCEEDED(driver_interface->QueryInterface(IID_IPrintCoreHelperPS, &helper)) && helper) {
    core_ = static_cast<IPrintCoreHelperPS*>(helper);
    postscript_ = true;
    return S_OK;
  }
  return E_FAIL;
}

HRESULT COemPrintTicketProvider::QueryDeviceDefaultNamespace(BSTR* namespace_uri) {
  if (!namespace_uri) return E_INVALIDARG;
  *namespace_uri = NamespaceBstr();
  return *namespace_uri ? S_OK : E_OUTOFMEMORY;
}

HRESULT COemPrintTicketProvider::ConvertPrintTicketToDevMode(IXMLDOMDocument2* ticket, ULONG devmode_size,
                                                             PDEVMODEW devmode, ULONG private_size,
                                                             PVOID private_devmode) {
  if (!ticket || devmode_size == 0 || !devmode || private_size == 0 || !private_devmode) return E_INVALIDARG;
  // A ticket that did not parse has no document element: nothing is taken
  // from it.
  IXMLDOMElement* root = nullptr;
  // S_FALSE, the DOM's answer for a missing root, is a success code, hence the comparison with
  // S_OK.
  if (ticket->get_documentElement(&root) != S_OK || !root) return E_FAIL;
  root->Release();
  if (core_) {
    const PRINT_FEATURE_OPTION pair{"IsSetByPrintTicket", "True"};
    DWORD written = 0;
    DWORD result = 0;
    // The outcome is not examined: the conversion returns S_OK whether or not the option was
    // written.
    core_->SetOptions(devmode, devmode_size, TRUE, &pair, 1, &written, &result);
  }
  return S_OK;
}

HRESULT COemPrintTicketProvider::ConvertDevModeToPrintTicket(ULONG devmode_size, PDEVMODEW devmode, ULONG private_size,
                                                             PVOID private_devmode, IXMLDOMDocument2* ticket) {
  if (devmode_size == 0 || !devmode || private_size == 0 || !private_devmode || !ticket) return E_INVALIDARG;
  if (!postscript_) RemoveGeneratedFeatures(ticket);
  return S_OK;
}

HRESULT COemPrintTicketProvider::CompletePrintCapabilities(IXMLDOMDocument2*, IXMLDOMDocument2* capabilities) {
  if (!capabilities) return E_INVALIDARG;
  if (!postscript_) RemoveGeneratedFeatures(capabilities);
  return S_OK;
}

HRESULT COemPrintTicketProvider::ValidatePrintTicket(IXMLDOMDocument2* ticket) {
  if (!ticket) return E_INVALIDARG;
  return S_NO_CONFLICT;
}

void COemPrintTicketProvider::RemoveGeneratedFeatures(IXMLDOMDocument2* document) {
  // With core_ null the wrapper ends up without node and helper, and both RemoveFeature calls just
  // return false. A feature that is not present is no error either.
  auto wrapper = std::unique_ptr<CPtDocument>(new (std::nothrow) CPtDocument(document, core_));
  if (!wrapper) return;
  wrapper->RemoveFeature(kPskNamespace, u"JobNUpAllDocumentsContiguously");
  wrapper->RemoveFeature(kPrivateTicketNamespace, u"JobIsSetByPrintTicket");
}

}  // namespace Qvpf
