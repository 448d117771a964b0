// The control fakes with what the paper and tray texts read besides: option
// attributes as data ("DisplayNameBase" as UTF-16 text, "FormType" as a
// 32-bit number), constraint macros, and the strings of the bracket pairs
// and feed directions (for the tests and the benchmarks).
#pragma once

#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "tests/ui/controls/controls_fakes.h"

namespace qvtest {

class PaperCstHandler : public FakeCstHandler {
 public:
  using FakeCstHandler::FakeCstHandler;
  bool EvaluateMacro(const std::string& name, const std::string& feature, std::vector<std::string>& out) override {
    auto it = macros.find(name + "/" + feature);
    if (it == macros.end()) return false;
    out.insert(out.end(), it->second.begin(), it->second.end());
    return true;
  }
  // "<macro>/<feature>" -> values.
  std::map<std::string, std::vector<std::string>> macros;
};

class PaperDataMgr : public FakeDataMgr {
 public:
  PaperDataMgr() : paper_handler(this) {
    strings[35089] = u"Long Edge";
    strings[35090] = u"Short Edge";
    strings[35091] = u"()";
    strings[35092] = u"()";
  }
  Qvpf::ICstHandler* GetConstraintHandler() override { return &paper_handler; }
  bool EvaluateMacro(const std::string& name, const std::string& feature, std::vector<std::string>& out) override {
    return paper_handler.EvaluateMacro(name, feature, out);
  }
  HRESULT GetOptionAttributeData(const char* feature, const char* option, const char* attribute, DWORD* type,
                                 const BYTE** data, DWORD* size) override {
    const std::string key = std::string(feature) + "/" + option + "/" + attribute;
    if (auto it = wide_attributes.find(key); it != wide_attributes.end()) {
      if (type) *type = kADT_UNICODE;
      *data = reinterpret_cast<const BYTE*>(it->second.c_str());
      *size = static_cast<DWORD>(2 * it->second.size());
      return S_OK;
    }
    if (auto it = int_attributes.find(key); it != int_attributes.end()) {
      if (type) *type = kADT_INT;
      *data = reinterpret_cast<const BYTE*>(&it->second);
      *size = sizeof(std::int32_t);
      return S_OK;
    }
    return E_FAIL;
  }
  // The bidirectional link on (the tray information switch of "QV").
  void BidiOn() {
    settings["pfsst_FeatureSet"] = "QV";
    settings["GetTrayInfomation"] = "On";
  }

  // "<feature>/<option>/<attribute>" -> value.
  std::map<std::string, std::u16string> wide_attributes;
  std::map<std::string, std::int32_t> int_attributes;
  PaperCstHandler paper_handler;
};

}  // namespace qvtest
