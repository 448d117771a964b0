// libFuzzer target of what the rendering plug-in takes from outside at the
// start of a document: render data (the user-interface plug-in's escape
// 0x57524B6A, or any application's), the job-data file of the job-info job
// read back at StartDoc, and the plug-in's private escapes with their
// inputs and output sizes on a device context whose DEVMODE carries input
// bytes in its extra area.  The first byte chooses; nothing may be read
// outside the input, the DEVMODE or the private devmode.
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "fuzz_util.h"
#include "platform/kernel.h"
#include "platform/printoem.h"
#include "platform/winddi.h"
#include "render/entry/document_info.h"
#include "render/entry/oem_escape.h"
#include "render/entry/oem_pdev.h"

namespace {

void RenderData(const std::uint8_t* data, std::size_t size) {
  Qvpf::DocumentInfoUni document;
  document.SetDocumentData(nullptr, static_cast<DWORD>(size), data, nullptr);
  (void)document.job_owner.GetString(2);
}

void JobDataFile(const std::uint8_t* data, std::size_t size) {
  std::u16string folder;
  if (!Qvpf::FindJobDataFolder(folder)) folder = u"C:\\";
  const std::u16string path = folder + std::u16string(166, u'F') + u".vrf";
  HANDLE file = CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return;
  DWORD written = 0;
  WriteFile(file, data, static_cast<DWORD>(size), &written, nullptr);
  CloseHandle(file);
  Qvpf::DocumentInfoUni document;
  Qvpf::CEscapeStreamData loader;
  loader.LoadJobDataFile(nullptr, &document, path, nullptr);
  // The loader deletes what it read.
  if (GetFileAttributesW(path.c_str()) != INVALID_FILE_ATTRIBUTES) std::abort();
}

// An escape: code (4 bytes), output size (2 bytes), the DEVMODE's extra
// length (2 bytes) and extra bytes, then the input.
void Escape(const std::uint8_t* data, std::size_t size) {
  if (size < 8) return;
  ULONG code = 0;
  std::memcpy(&code, data, 4);
  const ULONG codes[] = {Qvpf::kEscJobData,
                         Qvpf::kEscSetState,
                         Qvpf::kEscQuery,
                         Qvpf::kEscStreamFile,
                         Qvpf::kEscNotHandled,
                         Qvpf::kEscJobOwnerBlock,
                         8};
  code = codes[code % (sizeof(codes) / sizeof(codes[0]))];
  const ULONG output_size = static_cast<ULONG>(data[4] | data[5] << 8) % 4096;
  WORD extra = static_cast<WORD>(data[6] | data[7] << 8);
  data += 8;
  size -= 8;
  if (extra > size) extra = static_cast<WORD>(size);
  std::vector<BYTE> devmode(sizeof(DEVMODEW) + extra);
  auto* dm = reinterpret_cast<DEVMODEW*>(devmode.data());
  dm->dmSize = sizeof(DEVMODEW);
  dm->dmDriverExtra = extra;
  std::memcpy(devmode.data() + sizeof(DEVMODEW), data, extra);
  data += extra;
  size -= extra;
  Qvpf::COemPDEVUni object;
  object.SetDocumentInfo(std::make_unique<Qvpf::DocumentInfoUni>());
  object.SetJobInfoJob(code == Qvpf::kEscStreamFile ? 1 : 0);
  DEVOBJ devobj{};
  devobj.dwSize = sizeof(DEVOBJ);
  devobj.pdevOEM = static_cast<PDEVOEM>(&object);
  devobj.pPublicDM = dm;
  devobj.pOEMDM = extra ? devmode.data() + sizeof(DEVMODEW) : nullptr;
  SURFOBJ surface{};
  surface.dhpdev = reinterpret_cast<DHPDEV>(&devobj);
  std::vector<BYTE> input(data, data + size);
  std::vector<BYTE> output(output_size);
  Qvpf::DrvEscape(&surface, code, static_cast<ULONG>(input.size()), input.empty() ? nullptr : input.data(), output_size,
                  output_size ? output.data() : nullptr);
  object.SetJobDataFile(nullptr);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  qvfuzz::ResetPlatform();
  switch (data[0] % 3) {
    case 0:
      RenderData(data + 1, size - 1);
      break;
    case 1:
      JobDataFile(data + 1, size - 1);
      break;
    default:
      Escape(data + 1, size - 1);
      break;
  }
  return 0;
}
