// The print-ticket provider of the Unidrv-based core: declares the driver's
// private print-ticket namespace, marks every DEVMODE made from a print
// ticket ("IsSetByPrintTicket" = "True"), and removes two features from the
// tickets and capabilities the core generates: the standard
// JobNUpAllDocumentsContiguously and the private JobIsSetByPrintTicket.
#pragma once

#include "platform/com_object.h"
#include "platform/oemui.h"

namespace Qvpf {

// The driver's private print-ticket namespace.
inline constexpr char16_t kPrivateTicketNamespace[] = u"http://www.qvdriver.example/kz/2021/04/printing/printticket";

class COemPrintTicketProvider final
    : public plat::ComObject<IPrintOemPrintTicketProvider, IID_IPrintOemPrintTicketProvider> {
 public:
  COemPrintTicketProvider();

  HRESULT GetSupportedVersions(HANDLE printer, INT** versions, INT* count) override;
  HRESULT BindPrinter(HANDLE printer, INT version, POEMPTOPTS options, INT* namespace_count,
                      BSTR** namespaces) override;
  HRESULT PublishDriverInterface(IUnknown* driver_interface) override;
  HRESULT QueryDeviceDefaultNamespace(BSTR* namespace_uri) override;
  HRESULT ConvertPrintTicketToDevMode(IXMLDOMDocument2* ticket, ULONG devmode_size, PDEVMODEW devmode,
                                      ULONG private_size, PVOID private_devmode) override;
  HRESULT ConvertDevModeToPrintTicket(ULONG devmode_size, PDEVMODEW devmode, ULONG private_size, PVOID private_devmode,
                                      IXMLDOMDocument2* ticket) override;
  HRESULT CompletePrintCapabilities(IXMLDOMDocument2* ticket, IXMLDOMDocument2* capabilities) override;
  HRESULT ExpandIntentOptions(IXMLDOMDocument2*) override { return S_OK; }
  HRESULT ValidatePrintTicket(IXMLDOMDocument2* ticket) override;

  HANDLE Printer() const { return printer_; }
  bool IsPostScript() const { return postscript_; }

 protected:
  ~COemPrintTicketProvider() override;

 private:
  void RemoveGeneratedFeatures(IXMLDOMDocument2* document);

  HANDLE printer_ = nullptr;
  IPrintCoreHelper* core_ = nullptr;
  bool postscript_ = false;
};

}  // namespace Qvpf
