// libFuzzer target of the printer data "FontSubTable": the input is the
// table's bytes, stored with its size; the render core takes it only when it
// ends within its size, and looks faces up in it.
#include <cstdint>
#include <string>
#include <vector>

#include "fuzz_util.h"
#include "render/core/rm_base.h"
#include "platform/spooler.h"
#include "render/core/rm_profile.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  qvfuzz::ResetPlatform();
  RmCreateLocks();
  qvfuzz::FuzzPrinter printer({{u"fuzz.txt", "x"}});
  if (!printer.get()) return 0;
  std::vector<BYTE> bytes(data, data + size);
  DWORD stored = static_cast<DWORD>(size);
  SetPrinterDataW(printer.get(), const_cast<WCHAR*>(u"FontSubTable"), REG_BINARY, bytes.data(), stored);
  SetPrinterDataW(printer.get(), const_cast<WCHAR*>(u"FontSubTableSize"), REG_DWORD, reinterpret_cast<BYTE*>(&stored),
                  sizeof(stored));
  WCHAR* table = RmReadFontSubstTable(printer.get());
  if (table) {
    for (const char16_t* face : {u"Arial", u"", u"Courier New"}) RmFindKeyValue(table, face);
    RmFree(table);
  }
  return 0;
}
