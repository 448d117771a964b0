// libFuzzer target of the texts and numbers a printer reports through the
// device-configuration library: tray paper type and colour names (64-byte
// fields, terminated or not), sizes, ROM-limit texts and device addresses,
// through the mapping to settings.  The input: width, length and media code
// (4 bytes each), then the type field, the colour field and the rest as a text.
#include <cstdint>
#include <cstring>
#include <string>

#include "settings/data_mgr.h"
#include "support/fake_model.h"
#include "ui/devcaps/device_config.h"

namespace {

std::string Field(const std::uint8_t*& data, std::size_t& size, std::size_t width) {
  const std::size_t take = std::min(size, width);
  const char* text = reinterpret_cast<const char*>(data);
  std::string field(text, strnlen(text, take));
  data += take;
  size -= take;
  return field;
}

std::int32_t Number(const std::uint8_t*& data, std::size_t& size) {
  std::int32_t value = 0;
  const std::size_t take = std::min<std::size_t>(size, 4);
  std::memcpy(&value, data, take);
  data += take;
  size -= take;
  return value;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  Qvpf::test::FakeModel model;
  model.SetOptionNames("PaperSize", 0, {"SpecifySize", "A4", "Letter"});
  model.SetOptionAttr("PaperSize", "A4", "PaperDimension", {"2100", "2970"});
  model.SetOptionAttr("PaperSize", "Letter", "*pfvMediumSize:", {"2"});
  model.SetOptionNames("PaperType", 0, {"Plain", "Custom_PaperType01"});
  model.SetOptionAttr("PaperType", "Custom_PaperType01", "*QuorvinName:", {"Custom@Type@1"});
  model.SetOptionNames("PaperColor", 0, {"White", "Mauve"});
  model.SetOptionAttr("PaperColor", "Mauve", "*QuorvinName:", {"mauve"});
  Qvpf::CDataMgr manager(&model, nullptr, nullptr);
  Qvpf::CADCInfomationControl control(nullptr, &manager);

  const std::int32_t width = Number(data, size), length = Number(data, size), media = Number(data, size);
  const std::string type = Field(data, size, 64), colour = Field(data, size, 64);
  const std::string rest(reinterpret_cast<const char*>(data), size);
  control.FindTrayPaperSize(width, length, media);
  control.MapTrayPaperType(type);
  control.MapTrayPaperColor(colour);
  Qvpf::CADCInfomationControl::ParseVersionNumber(rest);
  Qvpf::IsDeviceAddressText(rest);
  return 0;
}
