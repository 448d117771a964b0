/*
 * Checks how a binder finds, loads and calls the library that makes the job owner text. Each test
 * copies the library into place, builds a manager from a description that sets the library's name
 * and the owner mode, and makes a binder on that manager. Calls go through the binder, which loads
 * the library when it is needed and lets it go when it is destroyed. The list of loaded modules
 * and the library's own call log show what happened behind the returned text.
 */
#include "devmodel/job_owner_helper.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "platform/job_owner_library.h"
#include "platform/layer.h"
#include "platform/library.h"
#include "platform/paths.h"
#include "support/installed_manager_util.h"

namespace Qvpf {
namespace {

namespace fs = std::filesystem;
using qvtest::FeatureText;
using qvtest::ManagerSetup;

constexpr char16_t kHelper[] = u"C:\\Drivers\\qv\\qvdh.dll";

// The executable name points into "C:\Drivers\qv" whatever the path, so a bare "qvdh.dll" in a
// description leads to kHelper, while a copy made elsewhere stays outside the driver's folder.
void InstallHelper(const std::u16string& path = kHelper) {
  const std::string posix = plat::MapPath(path);
  fs::create_directories(fs::path(posix).parent_path());
  // Several tests copy to the same path; without overwriting, copy_file would throw once the file
  // exists.
  fs::copy_file(QV_JOB_OWNER_LIBRARY_PATH, posix, fs::copy_options::overwrite_existing);
  plat::SetExecutableFileName(u"C:\\Drivers\\qv\\qvui.dll");
}

bool HelperLoaded() {
  for (const auto& m : plat::LoadedModules())
    if (plat::EqualsNoCase(m.windows_path, kHelper)) return true;
  return false;
}

// A description naming the helper, with the owner mode of the administrator
// (or, when `admin` is empty, of the user) and the entered name.
std::string OwnerDescription(const std::string& helper, const std::string& admin, const std::string& user = "") {
  std::string text = "*RegSubKey: \"QV\\Owner Test\"\n";
  // An empty name leaves the whole "*DHDLL:" line out, which differs from a line with an empty
  // value.
  if (!helper.empty()) text += "*DHDLL: \"" + helper + "\"\n";
  if (!admin.empty())
    text += FeatureText("SpecifyJobOwnerName_Admin", {"*OEMDataType: OEMDM_MUST", "*DefaultOption: " + admin},
                        {"LoginName", "EnterName", "Off"});
  if (!user.empty())
    text += FeatureText("SpecifyJobOwnerName_User", {"*OEMDataType: OEMDM_MUST", "*DefaultOption: " + user},
                        {"LoginName", "EnterName", "Off"});
  // The entered name is in every description, so a text without "Taro" shows that the mode, not
  // the presence of a name, decided.
  text +=
      FeatureText("JobOwnerName_User", {"*OEMDataType: OEMDM_MUST", "*InputType: Text", "*DefaultOption: \"Taro\""});
  return text;
}

TEST(JobOwnerHelper, TheOwnerModeChoosesTheLibrarysFunction) {
  InstallHelper();
  const struct {
    const char* admin;
    const char* user;
    bool result;
    const char* text;
    const char* call;
  } cases[] = {
      // The library's call, with the code and kind the binder passes, and
      // its answer: the profile's login user and computer, or the name.
      {"LoginName", "", true, "@JOAU=user\\QVHOST", "FromUserHostName(5,1)"},
      {"EnterName", "", true, "@JOAU=Taro", "FromInput(5,Taro,1)"},
      {"", "EnterName", true, "@JOAU=Taro", "FromInput(5,Taro,1)"},  // the user's mode when the administrator's is missing
      {"Off", "LoginName", false, "", nullptr},
      {"", "", false, "", nullptr},
  };
  for (const auto& c : cases) {
    auto setup = ManagerSetup::Uni(OwnerDescription("qvdh.dll", c.admin, c.user));
    // Declared after the setup, so the binder is destroyed before the manager it points to.
    JobOwnerHelperBinder binder(setup->manager.get());
    char buffer[64] = "stale";
    // The log keeps growing over the cases, so only the difference made by this one call can be
    // compared.
    const std::size_t calls = plat::jobowner::Calls().size();
    EXPECT_EQ(GetJobOwnerVjclString(binder, buffer, sizeof buffer), c.result) << c.admin << "/" << c.user;
    EXPECT_STREQ(buffer, c.text) << c.admin << "/" << c.user;
    const std::vector<std::string>& log = plat::jobowner::Calls();
    if (c.call) {
      // Stops the test here, since back() on an empty log would be undefined.
      ASSERT_EQ(log.size(), calls + 1) << c.admin << "/" << c.user;
      EXPECT_EQ(log.back(), std::string(c.call) + " -> " + c.text);
    } else {
      EXPECT_EQ(log.size(), calls) << c.admin << "/" << c.user;
    }
  }
}

TEST(JobOwnerHelper, TheLibraryStaysWhileTheBinderLives) {
  InstallHelper();
  auto setup = ManagerSetup::Uni(OwnerDescription("qvdh.dll", "LoginName"));
  {
    JobOwnerHelperBinder binder(setup->manager.get());
    char buffer[64] = {};
    ASSERT_TRUE(GetJobOwnerVjclString(binder, buffer, sizeof buffer));
    EXPECT_TRUE(HelperLoaded());
    // Loading again succeeds without taking a second reference, so a single free is enough to
    // unload the library.
    EXPECT_TRUE(LoadJobOwnerHelperDll(binder));
    EXPECT_EQ(plat::ModuleReferences(binder.module), 1);
    WORD size = sizeof buffer;
    WORD extra = 0;
    plat::jobowner::SetHostAddress("192.0.2.7");
    EXPECT_NE(GetVjclStringOfHostAddress(binder, buffer, &size, &extra), 0);
    EXPECT_STREQ(buffer, "@HOAD=192.0.2.7");
    FreeJobOwnerHelperDll(binder);
    EXPECT_FALSE(HelperLoaded());
    // Loaded once more so that the end of the scope has something to release; after the explicit
    // free the last check would prove nothing.
    ASSERT_TRUE(LoadJobOwnerHelperDll(binder));
  }
  EXPECT_FALSE(HelperLoaded());
}

TEST(JobOwnerHelper, ARefusalLeavesAnEmptyText) {
  InstallHelper();
  auto setup = ManagerSetup::Uni(OwnerDescription("qvdh.dll", "LoginName"));
  JobOwnerHelperBinder binder(setup->manager.get());
  // The answer "@JOAU=user\QVHOST" needs 17 characters and the terminating null, against 4 bytes
  // here.
  char buffer[4] = "abc";  // too small for the answer
  EXPECT_FALSE(GetJobOwnerVjclString(binder, buffer, sizeof buffer));
  EXPECT_STREQ(buffer, "");
}

TEST(JobOwnerHelper, AMissingOrUnsafeLibraryNameLoadsNothing) {
  InstallHelper();
  // A real library one folder up, so that "..\evil.dll" and the full path name an existing file
  // and are not refused merely because nothing is there.
  InstallHelper(u"C:\\Drivers\\evil.dll");
  for (const char* helper : {"", "missing.dll", "..\\evil.dll", "C:\\Drivers\\evil.dll", "sub/qvdh.dll"}) {
    auto setup = ManagerSetup::Uni(OwnerDescription(helper, "LoginName"));
    JobOwnerHelperBinder binder(setup->manager.get());
    char buffer[64] = "stale";
    EXPECT_FALSE(GetJobOwnerVjclString(binder, buffer, sizeof buffer)) << helper;
    EXPECT_STREQ(buffer, "") << helper;
    EXPECT_EQ(binder.module, nullptr) << helper;
    EXPECT_TRUE(plat::LoadedModules().empty()) << helper;
  }
}

TEST(JobOwnerHelper, APathBeyondTheLimitIsRefused) {
  InstallHelper();
  // The name has 254 characters with its extension; behind the 14 of "C:\Drivers\qv\" the path
  // comes to 268, more than the 260 of MAX_PATH.
  const std::string long_name(250, 'n');
  auto setup = ManagerSetup::Uni(OwnerDescription(long_name + ".dll", "LoginName"));
  JobOwnerHelperBinder binder(setup->manager.get());
  EXPECT_FALSE(LoadJobOwnerHelperDll(binder));
}

}  // namespace
}  // namespace Qvpf
