// The user-interface plug-in's export module, as other components look it up.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "platform/library.h"
#include "platform/paths.h"

namespace Qvpf {
namespace {

namespace fs = std::filesystem;

TEST(UiPlugInExports, TxNotStealModuleIsExportedByName) {
  const std::u16string path = u"C:\\Drivers\\qv\\qvui.dll";
  const std::string posix = plat::MapPath(path);
  fs::create_directories(fs::path(posix).parent_path());
  fs::copy_file(QV_UI_EXPORTS_PATH, posix, fs::copy_options::overwrite_existing);
  HMODULE module = LoadLibraryW(path.c_str());
  ASSERT_NE(module, nullptr);
  auto export_fn = reinterpret_cast<void (*)()>(GetProcAddress(module, "Tx_NotStealModule"));
  ASSERT_NE(export_fn, nullptr);
  export_fn();  // takes nothing, does nothing
  EXPECT_TRUE(FreeLibrary(module));
}

}  // namespace
}  // namespace Qvpf
