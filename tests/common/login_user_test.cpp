/*
 * Checks that the login user's name replaces the old text completely, with its blank and its
 * letters beyond ASCII intact.
 */
#include "common/login_user.h"

#include <gtest/gtest.h>

#include <string>

#include "platform/profile.h"

namespace Qvpf {
namespace {

TEST(TextFunctions, GetLoginUserName) {
  plat::SystemProfile profile = plat::GetSystemProfile();
  profile.user_name = u"J\u00F6rg Sch\u00E4fer";
  plat::SetSystemProfile(profile);
  std::u16string name = u"old";
  ASSERT_TRUE(GetLoginUserName(name));
  EXPECT_EQ(name, u"J\u00F6rg Sch\u00E4fer");
}

}  // namespace
}  // namespace Qvpf
