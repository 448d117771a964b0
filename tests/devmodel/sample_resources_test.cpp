// The sample printer's string library serves the texts its description names.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "common/resource_handler.h"
#include "devmodel/dd_attribute.h"
#include "devmodel/device_description.h"
#include "devmodel/dxd_tree.h"
#include "platform/paths.h"

namespace {

std::u16string SampleFile(const char* name) {
  return plat::UnmapPath(std::string(QV_SOURCE_DIR) + "/samples/qv-sample/" + name);
}

// Reads one text in two ways: by its number through the resource handler, and by the *rcNameID:
// attribute of the PaperSize feature. Both must give "Paper Size".
TEST(SampleResources, DescriptionTextsLoadFromTheSampleStringLibrary) {
  Qvpf::CDxdTree tree(SampleFile("qvsample.dxd"));
  Qvpf::CDeviceDescription_PlugIn_bin description(Qvpf::BuildDescriptionImage(tree));
  // The source folder is set from the path of the .dxd file. What GetSourceFolder returns is where
  // the handler looks for qvs_str.dll.
  description.SetSourceFolder(SampleFile("qvsample.dxd"));
  std::u16string folder;
  description.GetSourceFolder(folder);

  std::u16string list;
  ASSERT_TRUE(Qvpf::GetDefaultResourceDll(&description, u"String", list));
  EXPECT_EQ(list, u"qvs_str.dll");
  Qvpf::CResourceHandler handler(folder);
  std::u16string text;
  ASSERT_TRUE(handler.GetString(&description, 10100, text));
  EXPECT_EQ(text, u"Paper Size");

  Qvpf::NodeHandle paper;
  ASSERT_EQ(description.FindByKeyValue(nullptr, &paper, "*Feature:", "PaperSize"), S_OK);
  Qvpf::CDDAttribute attribute;
  attribute.Attach(&description, paper);
  std::vector<std::string> names;
  ASSERT_EQ(attribute.GetValues("*rcNameID:", names), S_OK);
  // The attribute gives the loaded text, not the reference written in the description.
  EXPECT_EQ(names, std::vector<std::string>{"Paper Size"});
}

}  // namespace
