/*
 * Checks that the documents folder equals the platform's CSIDL_PERSONAL path and turns into an
 * empty string when that query fails.
 */
#include "common/data_folder.h"

#include <gtest/gtest.h>

#include "platform/shell.h"

namespace Qvpf {
namespace {

TEST(MyDocuments, IsTheUsersDocumentsFolder) {
  EXPECT_EQ(GetMyDocumentsFolder(), plat::KnownFolderPath(CSIDL_PERSONAL));
  EXPECT_FALSE(GetMyDocumentsFolder().empty());
  plat::FailFolderQuery(CSIDL_PERSONAL, E_FAIL);
  EXPECT_EQ(GetMyDocumentsFolder(), u"");
}

}  // namespace
}  // namespace Qvpf
