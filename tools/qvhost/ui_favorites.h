// qvhost ui favourites: the sample printer's favourite settings.
#pragma once

#include <string>

#include "tools/qvhost/command.h"

namespace qvhost {

// args[0] is "favourites"; the verb and its name follow.
int RunFavorites(const Args& args);

}  // namespace qvhost

namespace Qvpf {
class IDataMgr;
}  // namespace Qvpf

namespace qvhost {

// The favourites editor's tree of the favourite `name`.
int RunFavoritesTree(Qvpf::IDataMgr* data, const std::string& name);

}  // namespace qvhost
