// The process-wide caches that keep entries by a description's address (the
// attribute cache, the resource library lists) forget a description's entries
// when it goes: a later description at the same address sees none of them.
#include <gtest/gtest.h>

#include <new>
#include <string>

#include "devmodel/attribute_cache.h"
#include "devmodel/device_description.h"
#include "devmodel/dxd_tree.h"
#include "devmodel/resource_lists.h"
#include "support/description_test_util.h"

namespace Qvpf {
namespace {

// Descriptions made one after the other in the same storage, so that each
// lives at the address of the one before.
class SameAddress : public ::testing::Test {
 protected:
  ~SameAddress() override { Drop(); }
  CDeviceDescription_PlugIn_bin* Make(const std::string& text) {
    Drop();
    qvtest::WriteWindowsFile(u"C:\\drv\\d.dxdt", text);
    CDxdTree tree(u"C:\\drv\\d.dxdt");
    live_ = new (storage_) CDeviceDescription_PlugIn_bin(BuildDescriptionImage(tree));
    live_->SetSourceFolder(u"C:\\drv\\d.dxdt");
    return live_;
  }
  void Drop() {
    if (live_) live_->~CDeviceDescription_PlugIn_bin();
    live_ = nullptr;
  }
  static NodeHandle Feature(CDeviceDescription_PlugIn* description, const char* name) {
    NodeHandle feature;
    EXPECT_EQ(description->FindByKeyValue(nullptr, &feature, "*Feature:", name), S_OK) << name;
    return feature;
  }

 private:
  alignas(CDeviceDescription_PlugIn_bin) unsigned char storage_[sizeof(CDeviceDescription_PlugIn_bin)];
  CDeviceDescription_PlugIn_bin* live_ = nullptr;
};

TEST_F(SameAddress, CachedFeatureAttributesGoWithTheirDescription) {
  CDeviceDescription_PlugIn_bin* first = Make("*Feature: F\n{\n  *OEMDataType: OEMDM_MUST\n  *Option: A\n}\n");
  const NodeHandle feature = Feature(first, "F");
  ASSERT_STREQ(GetCachedFeatureAttribute(first, feature, "*OEMDataType:"), "OEMDM_MUST");

  // The same feature at the same node, without the attribute, then with another value.
  CDeviceDescription_PlugIn_bin* second = Make("*Feature: F\n{\n  *Option: A\n}\n");
  ASSERT_EQ(second, first);
  ASSERT_EQ(Feature(second, "F").node, feature.node);
  EXPECT_EQ(CAttributeCache_Singleton::GetInstance()->Get(second, &feature, "*OEMDataType:"), nullptr);
  EXPECT_EQ(GetCachedFeatureAttribute(second, feature, "*OEMDataType:"), nullptr);
  CDeviceDescription_PlugIn_bin* third = Make("*Feature: F\n{\n  *OEMDataType: PRINTERDATA\n  *Option: A\n}\n");
  ASSERT_EQ(CAttributeCache_Singleton::GetInstance()->Get(third, &feature, "*OEMDataType:"), nullptr);
  EXPECT_STREQ(GetCachedFeatureAttribute(third, feature, "*OEMDataType:"), "PRINTERDATA");
}

TEST_F(SameAddress, ResourceLibraryListsGoWithTheirDescription) {
  const std::string lists =
      "*DefaultStringDLL: S\n*Feature: RESDLL\n{\n  *Option: S\n  {\n    *Name: \"%s\"\n  }\n}\n";
  auto text = [&](const std::string& names) {
    std::string t = lists;
    return t.replace(t.find("%s"), 2, names);
  };
  std::u16string list;
  CDeviceDescription_PlugIn_bin* first = Make(text("strA.dll"));
  CDXDAccess first_access(first);
  ASSERT_TRUE(ResolveResourceDllName(first_access, u"String", list));
  EXPECT_EQ(list, u"strA.dll");

  CDeviceDescription_PlugIn_bin* second = Make(text("strB.dll, strC.dll"));
  ASSERT_EQ(second, first);
  CDXDAccess second_access(second);
  ASSERT_TRUE(ResolveResourceDllName(second_access, u"String", list));
  EXPECT_EQ(list, u"strB.dll, strC.dll");
  CDeviceDescription_PlugIn_bin* third = Make("*Feature: RESDLL\n{\n  *Option: S\n}\n");
  CDXDAccess third_access(third);
  list.clear();
  EXPECT_FALSE(ResolveResourceDllName(third_access, u"String", list));
  EXPECT_EQ(list, u"");
}

}  // namespace
}  // namespace Qvpf
