// A test device model that answers the raw "SpecialPagesSummary" value, for
// the job-ticket tests of the rendering side.
#pragma once

#include <cstring>
#include <string>
#include <vector>

#include "support/fake_model.h"

namespace qvtest {

class SpecialPagesModel : public Qvpf::test::FakeModel {
 public:
  std::vector<BYTE> summary;
  // Without a buffer the size is answered (and the call fails, as the
  // manager's size query does).
  HRESULT GetOptionBuffer(const std::string& feature, BYTE* buffer, DWORD* size) override {
    if (feature != "SpecialPagesSummary" || !size) return E_FAIL;
    if (!buffer) {
      *size = static_cast<DWORD>(summary.size());
      return E_FAIL;
    }
    if (*size < summary.size()) return E_FAIL;
    std::memcpy(buffer, summary.data(), summary.size());
    *size = static_cast<DWORD>(summary.size());
    return S_OK;
  }
  // An option with its "*Value:" and optionally its ticket texts.
  void Option(const std::string& feature, const std::string& option, const std::string& value,
              const char* syntax = nullptr, const char* text = nullptr) {
    option_names_[{feature, 0}].push_back(option);
    SetOptionAttr(feature, option, "*Value:", {value});
    if (syntax) SetOptionAttr(feature, option, "*VPIFSyntax:", {syntax});
    if (text) SetOptionAttr(feature, option, "*VPIFValue:", {text});
  }
};

}  // namespace qvtest
