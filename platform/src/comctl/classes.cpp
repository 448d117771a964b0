// The common controls' window classes.
#include "../user/user_internal.h"

namespace plat::user {
void RegisterCommonControlClasses() {}
}  // namespace plat::user
