// qvhost ui favourites: the sample printer's favourite settings.
#pragma once

#include "tools/qvhost/command.h"

namespace qvhost {

// args[0] is "favourites"; the verb and its name follow.
int RunFavorites(const Args& args);

}  // namespace qvhost
