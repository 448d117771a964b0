// Helpers of the settings-store tests: descriptions from feature lines, a
// printer in the spooler stand-in, and readers of what the stores left in
// printer data and the per-user key.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "common/user_registry.h"
#include "support/installed_manager_util.h"
#include "support/model_test_util.h"
#include "platform/registry.h"
#include "platform/spooler.h"

namespace qvtest {

inline constexpr char16_t kStorePrinterName[] = u"QV Model Test Printer";

// A printer-data value of the test printer (key "PrinterDriverData" or below).
inline std::optional<plat::registry::Value> PrinterValue(const std::u16string& key, const std::u16string& name) {
  return plat::spooler::GetPrinterData(kStorePrinterName, key, name);
}

inline bool SetPrinterText(const std::u16string& key, const std::u16string& name, const std::u16string& text) {
  // UTF-16LE with its terminator.
  std::vector<BYTE> bytes;
  bytes.reserve((text.size() + 1) * 2);
  for (const char16_t unit : text) {
    bytes.push_back(static_cast<BYTE>(unit & 0xFF));
    bytes.push_back(static_cast<BYTE>(unit >> 8));
  }
  bytes.insert(bytes.end(), 2, 0);
  return plat::spooler::SetPrinterData(kStorePrinterName, key, name, REG_SZ, bytes);
}

// The printer's per-user key ("HKCU\..."); empty when it cannot be made.
inline std::u16string UserKey(HANDLE printer, const std::u16string& sub_key = {}) {
  std::u16string path;
  if (!Qvpf::GetPrinterUserKeyPath(printer, path)) return {};
  return u"HKCU\\" + path + (sub_key.empty() ? u"" : u"\\" + sub_key);
}

inline std::u16string UserText(HANDLE printer, const std::u16string& sub_key, const std::u16string& name) {
  auto value = plat::registry::GetValue(UserKey(printer, sub_key), name);
  return value ? value->AsString() : u"<none>";
}

}  // namespace qvtest
