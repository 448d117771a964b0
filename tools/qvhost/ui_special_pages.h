// qvhost ui special-pages (ui_special_pages.cpp): args[0] is "special-pages".
#pragma once

#include "tools/qvhost/command.h"

namespace qvhost {

int RunSpecialPages(const Args& args);

}  // namespace qvhost
