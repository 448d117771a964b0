/*
 * Carries feature options between a device model and per-user registry strings, converting between
 * the model's UTF-8 texts and wide ones; saving and loading build the subkey with the same call,
 * so a load looks where the save wrote.
 */
#include "devmodel/favorite_options.h"

#include "common/code_page_conversion.h"
#include "common/user_registry.h"
#include "devmodel/device_model.h"

namespace Qvpf {

void SaveFavoriteOptions(CDeviceModel& model, HANDLE printer, const std::u16string& favorite,
                         const std::vector<std::string>& keywords) {
  if (!printer || favorite.empty()) return;
  const std::u16string sub_key = GetFavoriteRegKeyName(favorite);
  for (const std::string& keyword : keywords) {
    const char* option = nullptr;
    // A keyword skipped here keeps whatever value an earlier save left under the subkey, since
    // nothing is deleted.
    if (FAILED(model.GetOption(keyword.c_str(), &option)) || !option) continue;
    SetUserRegString(printer, sub_key, Utf8ToWide(keyword), Utf8ToWide(option));  // a failed write is skipped
  }
}

void LoadFavoriteOptions(CDeviceModel& model, HANDLE printer, const std::u16string& favorite,
                         const std::vector<std::string>& keywords) {
  if (!printer || favorite.empty()) return;
  const std::u16string sub_key = GetFavoriteRegKeyName(favorite);
  for (const std::string& keyword : keywords) {
    std::u16string value;
    if (!GetUserRegString(printer, sub_key, Utf8ToWide(keyword), value)) continue;
    const std::string option = WideToUtf8(value);
    // The pair only borrows both buffers, so the converted text sits in a named local that
    // outlives the SetOption call.
    const PRINT_FEATURE_OPTION pair{keyword.c_str(), option.c_str()};
    DWORD result = 0;
    model.SetOption(&pair, &result);
  }
}

}  // namespace Qvpf
