// libFuzzer target of the forms other programs add to the spooler: any
// names, sizes, imageable areas and flags, as the drivers' readers of the
// form database meet them: the render core's form lookups (by list position
// and by name), the paper feature's options and its user forms over the
// sample printer's device model, and the paper answers of DeviceCapabilities.
//
// Input: records, each a flags byte (FORM_USER, FORM_BUILTIN, FORM_PRINTER
// by its value modulo 3), a name length byte, the name (UTF-8), and six
// little-endian int32: width, height, left, top, right, bottom (1/1000 mm).
// What must hold: each paper answer asked with a buffer of the count it gave
// writes no more than that buffer and gives that count again.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "common/user_registry.h"
#include "devmodel/device_description.h"
#include "devmodel/device_model_mgr.h"
#include "devmodel/dxd_loader.h"
#include "fuzz_util.h"
#include "platform/printcore.h"
#include "platform/registry.h"
#include "platform/spooler.h"
#include "render/core/rm_forms.h"
#include "ui/devcaps/devcaps_cache.h"
#include "ui/devcaps/devcaps_handler.h"

namespace {

struct Sample {
  HANDLE printer = nullptr;
  IPrintCoreHelperUni* uni = nullptr;
};

Sample& TheSample() {
  static Sample* sample = new Sample;
  return *sample;
}

struct FormRecord {
  DWORD flags;
  std::u16string name;
  LONG numbers[6];
};

std::vector<FormRecord> ReadForms(const std::uint8_t* data, std::size_t size) {
  std::vector<FormRecord> forms;
  std::size_t at = 0;
  while (at + 2 <= size && forms.size() < 32) {
    FormRecord form{};
    form.flags = data[at] % 3;
    const std::size_t length = data[at + 1];
    at += 2;
    if (at + length + sizeof form.numbers > size) break;
    form.name = std::u16string(plat::ToUtf16(std::string_view(reinterpret_cast<const char*>(data + at), length)).c_str());
    at += length;
    std::memcpy(form.numbers, data + at, sizeof form.numbers);
    at += sizeof form.numbers;
    forms.push_back(std::move(form));
  }
  return forms;
}

std::vector<FORM_INFO_1W> SpoolerForms(HANDLE printer, std::vector<std::uint64_t>& buffer) {
  DWORD needed = 0, count = 0;
  EnumFormsW(printer, 1, nullptr, 0, &needed, &count);
  buffer.assign(needed / sizeof(std::uint64_t) + 1, 0);
  if (!EnumFormsW(printer, 1, reinterpret_cast<BYTE*>(buffer.data()), needed, &needed, &count)) return {};
  const auto* forms = reinterpret_cast<const FORM_INFO_1W*>(buffer.data());
  return std::vector<FORM_INFO_1W>(forms, forms + count);
}

// The paper answers and the size of one element of each.
struct PaperIndex {
  WORD index;
  DWORD element;
};
constexpr PaperIndex kPaperIndexes[] = {
    {Qvpf::kDcPapers, 2}, {Qvpf::kDcPaperSize, 8}, {Qvpf::kDcPaperNames, 128}};

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  Sample& sample = TheSample();
  sample.printer = qvfuzz::InstallSamplePrinter();
  std::string error;
  sample.uni = plat::CreateUniCoreHelper(
      plat::UnmapPath(qvfuzz::SampleFolder() + "/qvsample_unidrv.json"), &error);
  if (!sample.uni) std::abort();
  std::atexit([] {
    TheSample().uni->Release();
    ClosePrinter(TheSample().printer);
    Qvpf::CDXDSingleton::GetInstance()->Reset();
  });
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size > 1 << 14) return 0;
  Sample& sample = TheSample();
  HANDLE printer = sample.printer;
  // The forms of the input in place of those of the input before.
  std::vector<std::uint64_t> buffer;
  for (const FORM_INFO_1W& form : SpoolerForms(printer, buffer)) {
    if (form.Flags != FORM_BUILTIN && form.pName) DeleteFormW(printer, form.pName);
  }
  const std::vector<FormRecord> forms = ReadForms(data, size);
  for (const FormRecord& record : forms) {
    std::u16string name = record.name;
    FORM_INFO_1W form{};
    form.Flags = record.flags;
    form.pName = name.data();
    form.Size = {record.numbers[0], record.numbers[1]};
    form.ImageableArea = {record.numbers[2], record.numbers[3], record.numbers[4], record.numbers[5]};
    AddFormW(printer, 1, reinterpret_cast<LPBYTE>(&form));
  }

  // The render core's lookups.
  const std::vector<FORM_INFO_1W> listed = SpoolerForms(printer, buffer);
  RmSpoolerForm found{};
  for (DWORD i = 1; i <= listed.size() + 1; ++i) RmGetSpoolerForm(printer, nullptr, i, &found);
  for (const FormRecord& record : forms) RmGetSpoolerForm(printer, record.name.c_str(), 0, &found);

  // The paper feature and DeviceCapabilities over a model made anew, with no
  // answers stored before.
  std::u16string user;
  if (Qvpf::GetPrinterUserKeyPath(printer, user))
    plat::registry::DeleteKey(u"HKCU\\" + user + u"\\DriverSettings\\Capabilities");
  Qvpf::CDeviceModelMgr manager;
  manager.SetPrinterHandle(printer);
  manager.SetUniCoreHelper(sample.uni);
  manager.SetDescription(Qvpf::CDXDSingleton::GetInstance()->GetDescription(printer));
  if (manager.Initialize(true) != S_OK) return 0;
  const char* const* options = nullptr;
  DWORD count = 0;
  manager.EnumOptions("PaperSize", &options, &count, 0);
  for (DWORD i = 0; i < count; ++i) qvfuzz::Touch(options[i]);
  Qvpf::CDevCaps_Handler handler(&manager, false, printer, true);
  for (const PaperIndex& index : kPaperIndexes) {
    DWORD answers = 0;
    if (!handler.GetCapability(index.index, false, nullptr, 0, &answers)) continue;
    if (static_cast<std::uint64_t>(answers) * index.element > (1u << 20)) std::abort();
    // Exactly the buffer the count asks for: a longer answer is caught.
    auto output = std::make_unique<BYTE[]>(std::size_t{answers} * index.element);
    DWORD again = 0;
    if (answers && handler.GetCapability(index.index, false, output.get(), 0, &again) && again != answers)
      std::abort();
  }
  return 0;
}
