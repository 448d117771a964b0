// Favourites of the core-driver and public-devmode models: the current
// options of a list of features as string values under the favourite's
// subkey of the printer's per-user key ("Favorite\<name as hex>"), one value
// per feature keyword.
#pragma once

#include <string>
#include <vector>

#include "platform/wintypes.h"

namespace Qvpf {

class CDeviceModel;

// Writes every keyword whose current option the model answers.  Nothing
// happens without a printer handle or with an empty name; a failed write is
// skipped.
void SaveFavoriteOptions(CDeviceModel& model, HANDLE printer, const std::u16string& favorite,
                         const std::vector<std::string>& keywords);
// Sets every keyword that has a value under the favourite's subkey (the
// results of the sets are not checked); a keyword without one is left as it is.
void LoadFavoriteOptions(CDeviceModel& model, HANDLE printer, const std::u16string& favorite,
                         const std::vector<std::string>& keywords);

}  // namespace Qvpf
