#include "common/ui_language.h"

#include <atomic>
#include <string_view>

#include "common/number_text.h"
#include "platform/layer.h"
#include "platform/sysinfo.h"

namespace Qvpf {
namespace {

// 0 until read.  Every first reader stores the same value, so a plain atomic
// suffices as once-only initialisation.
std::atomic<WORD> g_user_ui_language{0};

// The cache follows the system profile of the platform layer, which tests
// change between cases.
plat::ResetRegistration g_language_reset("Qvpf.UserUILanguage", plat::ResetRank::kCachedAnswers,
                                         [] { g_user_ui_language.store(0); });

}  // namespace

WORD GetUserUILanguage() {
  WORD language = g_user_ui_language.load(std::memory_order_acquire);
  if (language == 0) {
    language = GetUserDefaultUILanguage();
    g_user_ui_language.store(language, std::memory_order_release);
  }
  return language;
}

std::u16string GetLanguageSuffix(WORD language) {
  if (language == 0) language = GetUserUILanguage();
  switch (language) {
    case 1028:
    case 3076:
    case 5124:
      return u"_1028";
    case 1031:
      return u"_1031";
    case 1036:
      return u"_1036";
    case 1040:
      return u"_1040";
    case 1041:
      return u"_1041";
    case 1042:
    case 2066:
      return u"_1042";
    case 1054:
      return u"_1054";
    case 1066:
      return u"_1066";
    case 2052:
    case 4100:
      return u"_2052";
    case 3082:
      return u"_3082";
    default:
      return {};
  }
}

std::u16string AddLanguageSuffixToFileName(const std::u16string& file_name, WORD language) {
  std::u16string suffix = GetLanguageSuffix(language);
  if (suffix.empty()) return file_name;
  std::size_t dot = file_name.rfind(u'.');
  // Only a dot of the file name itself counts, not one of a folder above it.
  std::size_t separator = file_name.find_last_of(u"\\/");
  if (dot == std::u16string::npos || (separator != std::u16string::npos && dot < separator)) return file_name;
  std::u16string result = file_name;
  result.insert(dot, suffix);
  return result;
}

DWORD GetSupportedLanguageId(WORD language) {
  std::u16string suffix = GetLanguageSuffix(language);
  if (suffix.size() < 2) return 0;
  DWORD id = 0;
  if (!ParseUnsignedDecimal(plat::ToUtf8(std::u16string_view(suffix).substr(1)), &id)) return 0;
  for (DWORD supported : SupportedUILanguages)
    if (supported == id) return id;
  return 0;
}

}  // namespace Qvpf
