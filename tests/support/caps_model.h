// The device model of the DeviceCapabilities tests and fuzz target: the
// small fake model with current options through the devmode call, settable
// options, typed option attributes, display names and a public devmode.
#pragma once

#include <cstdint>
#include <cstring>
#include <map>
#include <string>
#include <tuple>
#include <vector>

#include "platform/printcore.h"
#include "support/fake_model.h"

namespace Qvpf::test {

// Answers the model's option queries from tables that a test fills beforehand. AddPaper and AddBin
// enter an option in the lists inherited from FakeModel and put its attributes and display name
// where the overrides look them up. Settings go through current_, so a value set as a string is
// what the devmode query returns next. Strings and attribute data are handed out as pointers into
// these tables and hold only until the entry is replaced.
class CapsModel : public FakeModel {
 public:
  // Keyed by feature, option and attribute; the bytes are returned as stored, so they must already
  // have the layout the reader expects.
  std::map<std::tuple<std::string, std::string, std::string>, std::vector<BYTE>> binary_attrs_;
  // The last part of the key is the language; 0 holds the name used when the wanted language has
  // none.
  std::map<std::tuple<std::string, std::string, WORD>, std::u16string> names_;
  // Both this pointer and the handle below are set by the test and stay its property; nothing here
  // frees them.
  DEVMODEW* devmode_ = nullptr;
  HANDLE printer_ = nullptr;

  void AddPaper(const std::string& keyword, DWORD id, std::int32_t width_um, std::int32_t length_um,
                const std::u16string& display, const std::u16string& form) {
    auto& list = option_names_[{"PaperSize", 23}];
    list.push_back(keyword);
    // The second list is overwritten with a copy of the first, so names put only into the second
    // are lost when a paper is added.
    option_names_[{"PaperSize", 1}] = list;
    SetOptionAttr("PaperSize", keyword, "FormID", {std::to_string(id)});
    SetDimension(keyword, width_um, length_um);
    names_[{"PaperSize", keyword, 0}] = display;
    const auto* bytes = reinterpret_cast<const BYTE*>(form.c_str());
    // Stored as bytes with the terminator: "A4" takes (2 + 1) * 2 = 6.
    binary_attrs_[{"PaperSize", keyword, "FormName"}] = std::vector<BYTE>(bytes, bytes + (form.size() + 1) * 2);
  }
  void SetDimension(const std::string& keyword, std::int32_t width_um, std::int32_t length_um) {
    // Two 32-bit numbers, width first. A paper of 210 by 297 mm is passed as 210000 and 297000.
    std::vector<BYTE> bytes(8);
    std::memcpy(bytes.data(), &width_um, 4);
    std::memcpy(bytes.data() + 4, &length_um, 4);
    binary_attrs_[{"PaperSize", keyword, "PaperDimension"}] = bytes;
  }
  void AddBin(const std::string& keyword, const std::string& ddm, const std::u16string& name) {
    option_names_[{"InputBin", 0}].push_back(keyword);
    SetOptionAttr("InputBin", keyword, "*DdmMap:", {ddm});
    names_[{"InputBin", keyword, 0}] = name;
  }

  // Two resolutions, duplex, stapling, colour and the change flags "Off".
  void SetCapabilitySettings() {
    SetOptionNames("Resolution", 0, {"DPI600", "DPI1200"});
    Set("DuplexOption", "True");
    Set("Finisher", "Staple");
    Set("pfsst_ImagerType", "Color");
    for (const char* flag : {"CapsOtherChanged", "CapsInputBinsChanged", "CapsExtentChanged", "CapsPapersChanged"})
      Set(flag, "Off");
  }

  HRESULT GetOptionFromDevmode(const DEVMODEW*, DWORD, const char* feature, const char** option) override {
    // The devmode argument is ignored: whichever is passed, the answer is the current setting, and
    // E_FAIL if the feature was never set.
    auto it = current_.find(feature);
    if (it == current_.end()) return E_FAIL;
    *option = it->second.c_str();
    return S_OK;
  }
  HRESULT SetOptionString(const std::string& feature, const std::string& option) override {
    current_[feature] = option;
    return S_OK;
  }
  HRESULT GetOptionAttribute(const char* feature, const char* option, const char* attribute, DWORD* type,
                             const BYTE** data, DWORD* size, WORD) override {
    auto it = binary_attrs_.find({feature, option, attribute});
    // On failure the output arguments keep what they had.
    if (it == binary_attrs_.end()) return E_FAIL;
    // Only FormName is reported as Unicode text. The type pointer may be null; data and size are
    // written without a check.
    if (type) *type = std::string(attribute) == "FormName" ? kADT_UNICODE : 0;
    *data = it->second.data();
    *size = static_cast<DWORD>(it->second.size());
    return S_OK;
  }
  bool GetOptionDisplayNameW(const std::string& feature, const std::string& option, std::u16string& name,
                             WORD language) override {
    auto it = names_.find({feature, option, language});
    if (it == names_.end()) it = names_.find({feature, option, 0});
    if (it == names_.end()) return false;
    name = it->second;
    return true;
  }
  DEVMODEW* GetPublicDevmode() override { return devmode_; }
  HANDLE GetPrinterHandle() override { return printer_; }
};

}  // namespace Qvpf::test
