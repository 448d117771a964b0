// The data folders named by the string library of a description.
#include "common/data_folder.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "devmodel/device_description.h"
#include "devmodel/dxd_tree.h"
#include "platform/library.h"
#include "platform/shell.h"
#include "support/description_test_util.h"

namespace Qvpf {
namespace {

// Ends in a separator because file names are appended to it directly.
constexpr char16_t kFolder[] = u"C:\\Drivers\\qvdata\\";
constexpr char16_t kPublicDocuments[] = u"C:\\Users\\Public\\Documents";

class DataFolder : public ::testing::Test {
 protected:
  // The description names qvdata_str.dll, but the library is not written here. Each test calls
  // WriteStrings to choose which strings it holds before asking for a path.
  void SetUp() override {
    const std::u16string path = std::u16string(kFolder) + u"qvdata.dxd";
    qvtest::WriteWindowsFile(path,
                             "*DefaultStringDLL: StringRes\n"
                             "*Feature: RESDLL\n{\n  *Option: StringRes\n  {\n    *Name: \"qvdata_str.dll\"\n  }\n}\n");
    CDxdTree tree(path);
    description_ = std::make_unique<CDeviceDescription_PlugIn_bin>(BuildDescriptionImage(tree));
    description_->SetSourceFolder(path);
  }

  // The flag leaves out the driver's folder name alone. The fax sub-folder's string is never
  // written, which gives the tests a valid ID without a string.
  void WriteStrings(bool with_folder_name) {
    plat::ResourceFile strings;
    if (with_folder_name) strings.SetString(kDataFolderNameId, u"QV Data");
    strings.SetString(kFormDataSubFolderId, u"Forms");
    strings.SetString(kFavoriteDataSubFolderId, u"Favorites");
    ASSERT_TRUE(strings.WriteToWindowsPath(std::u16string(kFolder) + u"qvdata_str.dll"));
  }

  // Gives every call its own resource handler, while the description stays owned by the fixture
  // and must outlive the spec.
  DataFolderSpec Spec(UINT sub_folder_id) {
    DataFolderSpec spec;
    spec.resources = std::make_unique<CResourceHandler>(kFolder);
    spec.description = description_.get();
    spec.sub_folder_id = sub_folder_id;
    return spec;
  }

  std::unique_ptr<CDeviceDescription_PlugIn_bin> description_;
};

// The path is put together from three parts: the shell's shared documents folder, then two strings
// of the library. An ID of 0 and the unwritten fax ID both end it after the second part.
TEST_F(DataFolder, SharedDocumentsThenTheDriversFolderThenTheSubFolder) {
  WriteStrings(true);
  EXPECT_EQ(GetCommonDocumentsFolder(), kPublicDocuments);
  EXPECT_EQ(GetDataFolderPath(Spec(kFormDataSubFolderId)), std::u16string(kPublicDocuments) + u"\\QV Data\\Forms");
  EXPECT_EQ(GetDataFolderPath(Spec(kFavoriteDataSubFolderId)),
            std::u16string(kPublicDocuments) + u"\\QV Data\\Favorites");
  // Sub-folder id 0, and an id the library does not hold: no sub-folder.
  EXPECT_EQ(GetDataFolderPath(Spec(0)), std::u16string(kPublicDocuments) + u"\\QV Data");
  EXPECT_EQ(GetDataFolderPath(Spec(kFaxDataSubFolderId)), std::u16string(kPublicDocuments) + u"\\QV Data");
}

TEST_F(DataFolder, AMissingPartIsLeftOutWithItsSeparator) {
  WriteStrings(false);
  EXPECT_EQ(GetDataFolderName(Spec(kFormDataSubFolderId)), u"");
  // With no folder name the sub-folder follows the documents folder directly, with one separator
  // and not two.
  EXPECT_EQ(GetDataFolderPath(Spec(kFormDataSubFolderId)), std::u16string(kPublicDocuments) + u"\\Forms");

  // The shell cannot tell the shared documents folder.
  plat::FailFolderQuery(CSIDL_COMMON_DOCUMENTS, E_FAIL);
  EXPECT_EQ(GetCommonDocumentsFolder(), u"");
  // A separator belongs to the part after it: the folder in front is gone, yet "\Forms" keeps its
  // own.
  EXPECT_EQ(GetDataFolderPath(Spec(kFormDataSubFolderId)), u"\\Forms");

  // No string library at all, and a spec without a handler.
  DataFolderSpec bare;
  // With the shell query still failing and no library to read names from, no part is left, and the
  // path is empty without a stray separator.
  EXPECT_EQ(GetDataFolderPath(bare), u"");
}

}  // namespace
}  // namespace Qvpf
