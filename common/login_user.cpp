/*
 * Asks GetUserNameW for the size, then the text, and sets `name` only on success, so a failure
 * leaves it unchanged.
 */
#include "common/login_user.h"

#include <vector>

#include "platform/layer.h"
#include "platform/sysinfo.h"

namespace Qvpf {

bool GetLoginUserName(std::u16string& name) {
  DWORD size = 0;
  GetUserNameW(nullptr, &size);
  if (size == 0) return false;
  std::vector<WCHAR> buffer(size);
  if (!GetUserNameW(buffer.data(), &size)) return false;
  buffer.back() = 0;
  name.assign(buffer.data(), plat::WideLength(buffer.data()));
  return true;
}

}  // namespace Qvpf
