// The name of the user the calling thread runs as.
#pragma once

#include <string>

namespace Qvpf {

// The name of the user of the calling thread.
bool GetLoginUserName(std::u16string& name);

}  // namespace Qvpf
