// The data manager of the finishing preview's tests and benchmark: the
// control fakes, with a device model that reads the same settings (so that
// the finishing rules see them) and a layout library module to find pictures
// in; and the plain settings: 1 up, portrait, mono, collation off, no
// finishing at all.
#pragma once

#include <map>
#include <string>

#include "tests/support/fake_model.h"
#include "tests/ui/controls/controls_fakes.h"

namespace qvtest {

using Settings = std::map<std::string, std::string>;

// The device model reads the same settings as the data manager, so that the
// finishing rules see them.
class SettingsModel : public Qvpf::test::FakeModel {
 public:
  explicit SettingsModel(const Settings* settings) : settings_(settings) {}
  HRESULT GetOptionString(const std::string& feature, std::string& option) override {
    auto it = settings_->find(feature);
    if (it == settings_->end()) {
      option.clear();
      return E_FAIL;
    }
    option = it->second;
    return S_OK;
  }

 private:
  const Settings* settings_;
};

class PreviewData : public qvtest::FakeDataMgr {
 public:
  Qvpf::IDeviceModelMgr* GetDeviceModelMgr() override { return &model_; }
  HMODULE FindResourceModule(const std::u16string& libraries, UINT id, LPCWSTR type, WORD) override {
    if (libraries != u"qvs_lay.dll" || !layout_library) return nullptr;
    return FindResourceW(layout_library, MAKEINTRESOURCEW(id), type) ? layout_library : nullptr;
  }
  HMODULE layout_library = nullptr;

 private:
  SettingsModel model_{&settings};
};

inline Settings Plain() {
  return {{"Orientation", "Portrait"}, {"MultipleUp", "None"},      {"NupOrientation", "Auto"},
          {"Collate", "Off"},          {"Duplex", "None"},          {"ColorSwitch", "Mono"},
          {"PageLayout", "None"},      {"PosterMode", "2x2"},       {"PosterCropMarks", "Off"},
          {"StapleInMenu", "Off"},     {"PunchHoleInMenu", "None"}, {"EnableMixSizePrint", "False"},
          {"FoldingType", "Off"},      {"Crease", "NoCrease"},      {"ZFoldHalfSheet", "Off"},
          {"ImageRotation", "Off"},    {"BindEdge", "LeftTop"},     {"OHPInsertEnabled", "Off"},
          {"AddFrontCover", "Off"},    {"AddBackCover", "Off"},     {"InsertSeparators", "Off"},
          {"BannerSheet", "None"},     {"FormOverlay", "Off"},      {"EnablePerfectBinding", "False"},
          {"Divide", "NoSubsets"},     {"BookletFinishing", "Off"}, {"ImageOrder", "Regular_Horz"},
          {"2Staple", "P_L_L_T"},      {"1Staple", "P_TL_L_TL"},    {"Copies", "1"}};
}

}  // namespace qvtest
