// libFuzzer target of the files the host keeps in its drive folder: the
// printer's state ("printer-state.tsv": printer data, the user's registry,
// devmodes, forms) and a registry-key file (the forms and watermarks files),
// as a crash, a full disk or another program may have left them.
//
// The input is two parts (fuzz_util.h's separator): the state file's bytes,
// then the registry-key file's.  The first byte of each part chooses how it
// goes on the drive: bit 0 set, the rest of the part with a correct end line
// added (so that the lines themselves are read), else the rest as it stands.
// The state is restored onto a printer, stored again and restored once more;
// the key file is restored and saved.
// What must hold: every devmode the printer then holds covers exactly its
// own sizes, what a restore read back is stored so that it reads again (no
// damaged-file message for the host's own file), and nothing is read beyond
// the file's bytes.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "fuzz_util.h"
#include "platform/paths.h"
#include "platform/spooler.h"
#include "tools/qvhost/kept_file.h"
#include "tools/qvhost/printer_state.h"
#include "tools/qvhost/registry_file.h"

namespace {

constexpr char16_t kStateFile[] = u"C:\\ProgramData\\qvhost\\printer-state.tsv";
constexpr char16_t kKeyFile[] = u"C:\\ProgramData\\qvhost\\forms-shared.tsv";
constexpr char16_t kKey[] = u"Software\\QV\\Fuzz\\Kept";

void Place(const std::u16string& file, const std::string& part) {
  if (part.empty()) return;
  const std::string rest = part.substr(1);
  const std::string bytes = (part[0] & 1) ? qvhost::WithEndLine(rest) : rest;
  plat::MakeDirectories(plat::MapPath(std::u16string(u"C:\\ProgramData\\qvhost")));
  std::ofstream(plat::MapPath(file), std::ios::binary | std::ios::trunc) << bytes;
}

void CheckDevmode(const std::vector<BYTE>& devmode) {
  if (devmode.empty()) return;
  if (devmode.size() < offsetof(DEVMODEW, dmDriverExtra) + sizeof(WORD)) std::abort();
  const auto* fields = reinterpret_cast<const DEVMODEW*>(devmode.data());
  if (std::size_t{fields->dmSize} + fields->dmDriverExtra != devmode.size()) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  qvfuzz::ResetPlatform();
  const std::vector<std::string> parts = qvfuzz::SplitParts(data, size, 2);
  Place(kStateFile, parts[0]);
  Place(kKeyFile, parts[1]);
  qvfuzz::FuzzPrinter printer({{u"kept.dxd", "*Feature: A\n{\n  *Option: X\n}\n"}});
  if (!printer.get()) std::abort();
  // The damaged-file messages go nowhere: they are what a damaged input is for.
  static std::FILE* const quiet = std::freopen("/dev/null", "w", stderr);
  (void)quiet;
  std::string error;
  if (qvhost::RestorePrinterState(u"QV Fuzz Printer", &error)) {
    CheckDevmode(plat::spooler::GlobalDevmode(u"QV Fuzz Printer"));
    plat::spooler::SetPrinterData(u"QV Fuzz Printer", u"PrinterDriverData", u"Changed", REG_DWORD, {1, 0, 0, 0});
    if (!qvhost::StoreChangedPrinterState()) std::abort();
    // The host's own file reads again, whole.
    std::string text;
    std::string problem;
    std::ifstream in(plat::MapPath(kStateFile), std::ios::binary);
    const std::string stored((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (!qvhost::CheckEndLine(stored, &text, &problem)) std::abort();
    if (!qvhost::RestorePrinterState(u"QV Fuzz Printer", &error)) std::abort();
    CheckDevmode(plat::spooler::GlobalDevmode(u"QV Fuzz Printer"));
    qvhost::ReleaseKeptFile(kStateFile);
  }
  if (qvhost::RestoreUserKey(kKeyFile, kKey, &error)) {
    if (!qvhost::SaveUserKey(kKeyFile, kKey, &error)) std::abort();
  }
  return 0;
}
