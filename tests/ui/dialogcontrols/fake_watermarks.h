// A watermark list of the test's own over the control fakes: predefined
// watermarks with identifiers 1, 2, ... and user watermarks by name; Select
// and Remove record their calls.
#pragma once

#include <string>
#include <vector>

#include "common/code_page_conversion.h"
#include "tests/ui/controls/controls_fakes.h"
#include "ui/watermark/watermark_list.h"

namespace qvtest {

// Answers watermark queries from two public vectors that a test fills directly. An identifier is a
// 1-based position in the predefined vector, so the order of its names matters. Select writes name
// and identifier into the fake data manager given at construction, which is not owned and must
// outlive this object, while Remove changes the user vector alone.
class FakeWatermarks : public Qvpf::CWaterMarkList {
 public:
  explicit FakeWatermarks(FakeDataMgr* data) : CWaterMarkList(nullptr, nullptr), data_(data) {}
  // With two predefined names 1 and 2 pass, while 0, negative numbers and 3 do not.
  bool IsPredefinedID(int32_t id) override { return id >= 1 && id <= int32_t(predefined.size()); }
  bool IsPredefinedName(const std::u16string& name) override {
    for (const auto& p : predefined) {
      if (p == name) return true;
    }
    return false;
  }
  bool IsUserName(const std::u16string& name) override {
    for (const auto& u : user) {
      if (u == name) return true;
    }
    return false;
  }
  // An unknown name is accepted as well and stored with identifier 0. A name in both vectors
  // counts as predefined.
  HRESULT Select(Qvpf::IDataMgr*, const std::u16string& name) override {
    selected.push_back(name);
    for (std::size_t i = 0; i < predefined.size(); ++i) {
      if (predefined[i] == name) {
        data_->settings["wmName"] = Qvpf::WideToUtf8(name);
        data_->settings["wmID"] = std::to_string(i + 1);
        return S_OK;
      }
    }
    data_->settings["wmName"] = Qvpf::WideToUtf8(name);
    data_->settings["wmID"] = "0";
    return S_OK;
  }
  // The call is recorded even when it fails, as it does for a predefined name.
  HRESULT Remove(Qvpf::IDataMgr*, const std::u16string& name) override {
    removed.push_back(name);
    for (auto it = user.begin(); it != user.end(); ++it) {
      if (*it == name) {
        user.erase(it);
        return S_OK;
      }
    }
    return E_FAIL;
  }
  uint32_t GetMaxCount(Qvpf::IDataMgr*) override { return uint32_t(predefined.size()) + max_user; }
  uint32_t GetMaxUserCount(Qvpf::IDataMgr*) override { return max_user; }
  uint32_t GetCount() override { return uint32_t(predefined.size() + user.size()); }
  uint32_t GetPredefinedCount() override { return uint32_t(predefined.size()); }
  // A user name that repeats a predefined one is listed once: A, B with B, C gives A, B, C.
  HRESULT GetNames(std::vector<std::u16string>& names) override {
    names = predefined;
    for (const auto& u : user) {
      if (!IsPredefinedName(u)) names.push_back(u);
    }
    return S_OK;
  }
  std::u16string GetPredefinedName(Qvpf::IDataMgr*, int32_t id) override {
    return IsPredefinedID(id) ? predefined[std::size_t(id - 1)] : std::u16string();
  }

  std::vector<std::u16string> predefined;
  std::vector<std::u16string> user;
  uint32_t max_user = 5;
  std::vector<std::u16string> selected;
  std::vector<std::u16string> removed;

 private:
  FakeDataMgr* data_;
};

}  // namespace qvtest
