// Helpers of the render-core tests: a plug-in PDEV object whose keywords,
// attributes, string-module path and settings by function ID each test sets,
// and a render-core PDEV over it.
#pragma once

#include <cstring>
#include <map>
#include <string>
#include <utility>

#include "render/core/rm_base.h"
#include "render/core/rm_bridge.h"
#include "render/core/rm_pdev.h"
#include "support/fake_model.h"

namespace qvtest {

// A manager whose settings by ID are a map; IDs not in it answer E_FAIL.
class FakeDdmManager : public Qvpf::test::FakeModel {
 public:
  std::map<WORD, int> ints;
  std::map<WORD, std::u16string> texts;
  int integer_reads = 0;

  HRESULT GetIntegerByID(DEVMODEW*, DWORD, WORD id, int* value) override {
    ++integer_reads;
    auto it = ints.find(id);
    if (it == ints.end()) return E_FAIL;
    *value = it->second;
    return S_OK;
  }
  HRESULT SetIntegerByID(DEVMODEW*, DWORD, WORD id, int value) override {
    if (!ints.count(id)) return E_FAIL;
    ints[id] = value;
    return S_OK;
  }
  HRESULT GetStringByID(DEVMODEW*, DWORD, WORD id, const WCHAR** text) override {
    auto it = texts.find(id);
    if (it == texts.end()) return E_FAIL;
    *text = it->second.c_str();
    return S_OK;
  }
};

class FakePluginPdev : public IRmPluginPdev {
 public:
  std::map<std::string, std::string> keywords;
  std::map<std::pair<std::string, std::string>, std::string> attributes;
  std::u16string resource_path;
  Qvpf::IDeviceModelMgr* manager = nullptr;

  bool GetDeviceKeyword(const char* keyword, WORD size, char* out) override {
    auto it = keywords.find(keyword);
    return it != keywords.end() && Copy(it->second, size, out);
  }
  bool GetFeatureAttribute(const char* feature, const char* attribute, WORD size, char* out) override {
    auto it = attributes.find({feature, attribute});
    return it != attributes.end() && Copy(it->second, size, out);
  }
  bool GetResourceStringDllPath(WCHAR* out) override {
    if (resource_path.empty() || resource_path.size() >= 260) return false;
    std::memcpy(out, resource_path.c_str(), (resource_path.size() + 1) * sizeof(WCHAR));
    return true;
  }
  Qvpf::IDeviceModelMgr* GetDeviceModelMgr() override { return manager; }

 private:
  static bool Copy(const std::string& value, WORD size, char* out) {
    if (value.size() + 1 > size) return false;
    std::memcpy(out, value.c_str(), value.size() + 1);
    return true;
  }
};

// A signed PDEV over a plug-in object (may be null).
inline RmPDEV MakePdev(IRmPluginPdev* plugin, BYTE color_kind = kRmColorDeviceColor) {
  RmPDEV pdev{};
  RmSignPdev(&pdev);
  pdev.plugin = plugin;
  pdev.color_kind = color_kind;
  return pdev;
}

}  // namespace qvtest
