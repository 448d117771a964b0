/*
 * Reads the length limit first and then the login name, and lets the PJL encoding choose between
 * the two cuts. The fallback string leaves before either cut.
 */
#include "ui/dialogcontrols/accounting_utils.h"

#include "common/code_page_conversion.h"
#include "common/login_user.h"
#include "platform/codepage.h"
#include "settings/data_mgr.h"
#include "settings/rule_helpers.h"
#include "settings/text_helpers.h"
#include "ui/controls/dsp_info.h"

namespace Qvpf {

namespace {
constexpr UINT kNoLoginNameString = 13076;
}  // namespace

std::u16string CutToAnsiBytes(const std::u16string& text, std::size_t limit) {
  const std::string bytes = WideToAnsi(text);
  std::size_t kept = 0;
  while (kept < bytes.size()) {
    // A lead byte at the very end counts as one byte. With limit 3, two double-byte characters
    // stop at kept = 2, since 2 + 2 > 3.
    const bool lead = IsDBCSLeadByte(static_cast<BYTE>(bytes[kept])) && kept + 1 < bytes.size();
    const std::size_t width = lead ? 2 : 1;
    if (kept + width > limit) break;
    kept += width;
  }
  // Text that fits is returned unconverted, so characters foreign to the code page survive.
  if (kept == bytes.size()) return text;
  return AnsiToWide(bytes.substr(0, kept));
}

bool GetLoginNameForUserID(std::u16string& name, IDataMgr* data_mgr) {
  name.clear();
  if (!data_mgr) return true;
  TextLimits limits;
  limits.Read(data_mgr, "SecurePrintUserID");
  std::u16string login;
  if (!GetLoginUserName(login) || login.empty()) {
    if (!data_mgr->GetString(kNoLoginNameString, name)) name.clear();
    return true;
  }
  if (limits.maxLength <= 0) {
    name = login;
    return true;
  }
  const auto limit = static_cast<std::size_t>(limits.maxLength);
  if (IsPjlUtf8Enabled(data_mgr)) {
    TruncateToCharCount(login, limit, true);
    name = login;
  } else {
    name = CutToAnsiBytes(login, limit);
  }
  return true;
}

}  // namespace Qvpf
