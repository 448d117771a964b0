// libFuzzer target of the print-ticket provider's readers of print tickets
// and capabilities: any XML document (the platform's DOM over libxml2) goes
// through ConvertPrintTicketToDevMode, ConvertDevModeToPrintTicket,
// CompletePrintCapabilities and ValidatePrintTicket, over the sample
// printer's Unidrv table or its PPD (the first byte chooses; the rest is the
// document).
//
// Oracle: what the provider leaves is a document whose canonical text parses
// back to itself; and removing the generated features is done at once: a
// second pass leaves the document as the first left it.  The removal takes
// the first feature of each name, as the provider is specified to; a ticket
// that names one of them twice (no valid Print Schema ticket does: the core
// writes each feature once) keeps the second after one pass, so the check
// holds for inputs that name each at most once (fuzz/corpus/print_ticket,
// one-pass-removal, is such a ticket with the private feature twice).
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "fuzz_util.h"
#include "platform/com.h"
#include "platform/msxml.h"
#include "platform/printcore.h"
#include "ui/shell/com/print_ticket_provider.h"

namespace {

IPrintCoreHelperUni* g_uni = nullptr;
IPrintCoreHelperPS* g_ps = nullptr;

[[noreturn]] void Refuse(const char* what, const std::string& first, const std::string& second) {
  std::fprintf(stderr, "print_ticket: %s:\n%s\n-----\n%s\n", what, first.c_str(), second.c_str());
  std::abort();
}

// The document's canonical text, which must parse back to itself.
std::string Canonical(IXMLDOMDocument2* document) {
  const std::string text = plat::CanonicalXml(document);
  if (!text.empty()) {
    const std::string again = plat::CanonicalXmlText(text);
    if (again != text) Refuse("the canonical text does not read back to itself", text, again);
  }
  return text;
}

// The text names each generated feature at most once.
bool NamesEachOnce(const std::string& text) {
  for (const char* name : {"JobNUpAllDocumentsContiguously", "JobIsSetByPrintTicket"}) {
    const std::size_t first = text.find(name);
    if (first != std::string::npos && text.find(name, first + 1) != std::string::npos) return false;
  }
  return true;
}

}  // namespace

// The cores are made once per process (reading the sample's table and PPD).
extern "C" int LLVMFuzzerInitialize(int*, char***) {
  qvfuzz::InitializeDrive();
  const std::string folder = qvfuzz::SampleFolder();
  std::string error;
  g_uni = plat::CreateUniCoreHelperFromJson(qvfuzz::ReadFile(folder + "/qvsample_unidrv.json"), &error);
  g_ps = plat::CreatePsCoreHelperFromText(qvfuzz::ReadFile(folder + "/qvsample.ppd"), &error);
  if (!g_uni || !g_ps) std::abort();
  std::atexit([] {
    g_uni->Release();
    g_ps->Release();
  });
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0 || size > 1 << 16) return 0;
  CoInitialize(nullptr);
  plat::RegisterMsxmlClasses();
  const bool postscript = data[0] & 1;
  const std::string text(reinterpret_cast<const char*>(data + 1), size - 1);
  auto* provider = new Qvpf::COemPrintTicketProvider;
  provider->PublishDriverInterface(postscript ? static_cast<IUnknown*>(g_ps) : static_cast<IUnknown*>(g_uni));
  if (IXMLDOMDocument2* document = plat::ParseXmlDocument(text)) {
    std::vector<BYTE> devmode(sizeof(DEVMODEW) + 64, 0);
    auto* public_part = reinterpret_cast<DEVMODEW*>(devmode.data());
    public_part->dmSize = sizeof(DEVMODEW);
    public_part->dmDriverExtra = 64;
    BYTE* private_part = devmode.data() + sizeof(DEVMODEW);
    const auto devmode_size = static_cast<ULONG>(devmode.size());
    const int call = data[0] >> 1 & 3;
    switch (call) {
      case 0:
        provider->ConvertPrintTicketToDevMode(document, devmode_size, public_part, 64, private_part);
        break;
      case 1:
        provider->ConvertDevModeToPrintTicket(devmode_size, public_part, 64, private_part, document);
        break;
      case 2:
        provider->CompletePrintCapabilities(nullptr, document);
        break;
      default:
        provider->ValidatePrintTicket(document);
        break;
    }
    const std::string first = Canonical(document);
    provider->CompletePrintCapabilities(document, document);
    const std::string second = Canonical(document);
    // The conversion to a ticket and the capabilities removed the features
    // already.
    if (NamesEachOnce(text) && (call == 1 || call == 2) && first != second)
      Refuse("a second pass changed the document", first, second);
    document->Release();
  }
  provider->Release();
  CoUninitialize();
  return 0;
}
