// libFuzzer target of the printer data "FontSubTable" as the user-interface
// plug-in loads it: the input is the value's bytes; the table is walked
// within them and its stored names mapped back to device fonts.
#include <cstdint>
#include <string>
#include <vector>

#include "fuzz_util.h"
#include "platform/printcore.h"
#include "platform/spooler.h"
#include "settings/data_mgr.h"
#include "support/fake_model.h"
#include "ui/devcaps/font_substitute.h"

namespace {

// One device font with a display name and an XFM name.
class FontsModel : public Qvpf::test::FakeModel {
 public:
  HRESULT GetDeviceFonts(std::vector<std::string>& fonts) override {
    fonts = {"Helv"};
    return S_OK;
  }
  HRESULT GetDeviceFontAttribute(const char*, const char* attribute, DWORD* type, const BYTE** data,
                                 DWORD* size) override {
    static const char16_t kDisplay[] = u"Helvetica";
    static const char kXfm[] = "HELV";
    if (std::string(attribute) == "DisplayName") {
      *type = kADT_UNICODE;
      *data = reinterpret_cast<const BYTE*>(kDisplay);
      *size = sizeof kDisplay;
      return S_OK;
    }
    *type = 0;
    *data = reinterpret_cast<const BYTE*>(kXfm);
    *size = sizeof kXfm;
    return S_OK;
  }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  qvfuzz::ResetPlatform();
  qvfuzz::FuzzPrinter printer({{u"fuzz.txt", "x"}});
  if (!printer.get()) return 0;
  std::vector<BYTE> bytes(data, data + size);
  SetPrinterDataW(printer.get(), const_cast<WCHAR*>(u"FontSubTable"), REG_BINARY, bytes.data(),
                  static_cast<DWORD>(bytes.size()));
  FontsModel model;
  Qvpf::CDataMgr manager(&model, nullptr, nullptr);
  Qvpf::CFontSubstituteUni fonts(&manager, printer.get());
  fonts.SetSubstitute(u"Arial", u"Helvetica");
  fonts.Load();
  Qvpf::FontSubstitutionTable table;
  fonts.GetTable(table);
  // What was loaded is stored again in the same form.
  std::vector<BYTE> stored = fonts.StoredForm();
  if (stored.size() < 2) __builtin_trap();
  return 0;
}
