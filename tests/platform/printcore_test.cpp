/*
 * Drives the print core helpers through their COM interfaces and compares the answers with values
 * worked out by hand. A PostScript core is opened from a PPD and a Unidrv core from a JSON or
 * in-memory table; small wrappers then hold the helper, build a devmode with it, set options and
 * read them back as plain strings. Option state lives in one of two places, the private block
 * inside a devmode or, when a null devmode is passed, the helper itself, and many checks are about
 * keeping the two apart. A control interface beside each helper gives the tests the call log, the
 * fault switch and the block layout. The last test covers the user-interface helper, whose options
 * are kept per sheet object and travel as NUL-separated text.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/com.h"
#include "platform/com_object.h"
#include "platform/layer.h"
#include "platform/printcore.h"

namespace {

// Deleter for COM pointers: the object is given up by dropping a reference, never with delete,
// because other holders may still count on it.
struct Releaser {
  template <class T>
  void operator()(T* p) const {
    if (p) p->Release();
  }
};
// Takes over the one reference a factory hands out and adds none itself. Building a Ref from a
// pointer that someone else will also release would drop the count twice.
template <class T>
using Ref = std::unique_ptr<T, Releaser>;

// Both folders come from macros set by the build, so the tests find their data whatever the
// working directory is.
const std::string kSampleDir = std::string(QV_SOURCE_DIR) + "/samples/qv-sample";
const std::string kTestPpd = std::string(QV_TEST_DATA_DIR) + "/printcore_test.ppd";

// Uses EXPECT, since ASSERT cannot be used in a function that returns a value. A failed open is
// therefore recorded but still returns null, and callers check the pointer again before they use
// it.
Ref<IPrintCoreHelperPS> OpenPpd(const std::string& path) {
  std::string error;
  Ref<IPrintCoreHelperPS> helper(plat::CreatePsCoreHelper(plat::ToUtf16(path), &error));
  EXPECT_TRUE(helper) << error;
  return helper;
}

Ref<IPrintCoreHelperUni> OpenSampleTable() {
  std::string error;
  Ref<IPrintCoreHelperUni> helper(
      plat::CreateUniCoreHelper(plat::ToUtf16(kSampleDir + "/qvsample_unidrv.json"), &error));
  EXPECT_TRUE(helper) << error;
  return helper;
}

// Copies the strings out, so that the result no longer depends on memory the core owns. The count
// sets the length here; the null entry after the last one is not looked at.
std::vector<std::string> List(PCSTR* list, DWORD count) {
  std::vector<std::string> out;
  for (DWORD i = 0; i < count; ++i) out.emplace_back(list[i]);
  return out;
}

std::vector<std::string> Features(IPrintCoreHelper* helper) {
  PCSTR* list = nullptr;
  DWORD count = 0;
  EXPECT_EQ(helper->EnumFeatures(&list, &count), S_OK);
  return List(list, count);
}

std::vector<std::string> Options(IPrintCoreHelper* helper, const char* feature) {
  PCSTR* list = nullptr;
  DWORD count = 0;
  EXPECT_EQ(helper->EnumOptions(feature, &list, &count), S_OK) << feature;
  return List(list, count);
}

// Folds a failure into the returned text, as the HRESULT in decimal between angle brackets. A
// comparison with an option keyword then fails and shows the code, where a bare string made from a
// null pointer would be undefined behaviour.
std::string Option(IPrintCoreHelper* helper, const DEVMODEW* dm, DWORD size, const char* feature) {
  PCSTR option = nullptr;
  HRESULT hr = helper->GetOption(dm, size, feature, &option);
  if (hr != S_OK) return "<" + std::to_string(hr) + ">";
  return option;
}

// A devmode made by the core, with room for a plug-in section.
struct Devmode {
  // The devmode lives in this buffer, header first and driver data after it. Copying the struct
  // copies the bytes, which is how the tests make an independent devmode; a pointer from dm()
  // belongs to the one buffer it was taken from.
  std::vector<BYTE> bytes;
  DEVMODEW* dm() { return reinterpret_cast<DEVMODEW*>(bytes.data()); }
  DWORD size() const { return static_cast<DWORD>(bytes.size()); }
};
// The extra bytes come on top of the core's private block: asking for 32 gives a dmDriverExtra of
// PrivateSize() + 32.
Devmode MakeDevmode(IUnknown* helper, WORD oem_extra = 0) {
  return {plat::CoreHelperControlOf(helper)->MakeDevmode(oem_extra)};
}

// A null dm is passed on as a null devmode with size 0, which addresses the core's own settings.
// The pairs are taken by value so that tests can write them as a braced list; the array needs to
// live only until SetOptions returns.
HRESULT Set(IPrintCoreHelper* helper, Devmode* dm, BOOL resolve, std::vector<PRINT_FEATURE_OPTION> pairs,
            DWORD* result = nullptr, DWORD* written = nullptr) {
  // 99 is neither a count nor a result the tests expect, so an output the core failed to write
  // shows up in the comparison instead of passing as 0.
  DWORD r = 99, w = 99;
  HRESULT hr = helper->SetOptions(dm ? dm->dm() : nullptr, dm ? dm->size() : 0, resolve, pairs.data(),
                                  static_cast<DWORD>(pairs.size()), &w, &r);
  if (result) *result = r;
  if (written) *written = w;
  return hr;
}

// One attribute answer. The data pointer refers to memory of the core and is not freed here, so it
// must not be used after the helper is gone. It stays null when the call set nothing, which is why
// hr has to be right before the readers below are used.
struct Attribute {
  HRESULT hr = E_FAIL;
  DWORD type = 0;
  const BYTE* data = nullptr;
  DWORD size = 0;
  // Reads up to the terminator and ignores size, so it suits text attributes but not binary ones,
  // which carry no terminator.
  std::u16string Wide() const { return std::u16string(reinterpret_cast<const char16_t*>(data)); }
  std::string Ascii() const { return std::string(reinterpret_cast<const char*>(data)); }
  template <class T>
  T As() const {
    // Copied rather than cast, because a BYTE pointer promises no alignment for T. The attribute
    // must hold at least sizeof(T) bytes; a one-byte boolean, for example, must not be read as a
    // BOOL.
    T value{};
    std::memcpy(&value, data, sizeof value);
    return value;
  }
};
Attribute Global(IPrintCoreHelperPS* helper, PCSTR name) {
  Attribute a;
  // A separate non-const pointer is needed because the interface takes a PBYTE*, and the address
  // of a const BYTE* does not convert to that.
  PBYTE data = nullptr;
  a.hr = helper->GetGlobalAttribute(name, &a.type, &data, &a.size);
  a.data = data;
  return a;
}
Attribute OfFeature(IPrintCoreHelperPS* helper, PCSTR feature, PCSTR name) {
  Attribute a;
  PBYTE data = nullptr;
  a.hr = helper->GetFeatureAttribute(feature, name, &a.type, &data, &a.size);
  a.data = data;
  return a;
}
Attribute OfOption(IPrintCoreHelperPS* helper, PCSTR feature, PCSTR option, PCSTR name) {
  Attribute a;
  PBYTE data = nullptr;
  a.hr = helper->GetOptionAttribute(feature, option, name, &a.type, &data, &a.size);
  a.data = data;
  return a;
}

// Compares field by field, as RECT has no comparison operator. A failure reports only true or
// false, so callers looping over several sizes add the option name to the message.
bool SameRect(const RECT& a, const RECT& b) {
  return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
}

// ---------------------------------------------------------------------------
// PostScript: features, options and defaults through libcups
// ---------------------------------------------------------------------------
TEST(PrintCorePs, SamplePpdFeaturesOptionsAndDefaults) {
  auto ps = OpenPpd(kSampleDir + "/qvsample.ppd");
  ASSERT_TRUE(ps);
  // The order is checked too, not just the set. Features that are not PPD keywords carry a leading
  // % and come last; other tests index into this order.
  EXPECT_EQ(
      Features(ps.get()),
      (std::vector<std::string>{"PageSize", "Orientation", "InputSlot", "MediaType", "Duplex", "Collate", "OutputBin",
                                "StapleLocation", "Resolution", "ColorModel", "DuplexOption", "HCFTray", "FinisherType",
                                "SideOutputTray", "HardDisk", "InstalledMemory", "%PageOrder", "%MetafileSpooling"}));

  // The features the sample's description maps onto the PostScript core carry
  // the description's option keywords, the custom size last.
  EXPECT_EQ(Options(ps.get(), "PageSize"),
            (std::vector<std::string>{"Letter", "Legal", "Executive", "Statement", "Tabloid", "A3", "A4", "A5", "A6",
                                      "B4", "B5", "Env10", "EnvDL", "EnvC5", "CustomPageSize"}));
  EXPECT_EQ(Options(ps.get(), "InputSlot"),
            (std::vector<std::string>{"Auto", "Tray1", "Tray2", "Tray3", "HCF", "Bypass"}));
  EXPECT_EQ(Options(ps.get(), "Duplex"), (std::vector<std::string>{"None", "DuplexLongEdge", "DuplexShortEdge"}));
  EXPECT_EQ(Options(ps.get(), "Orientation"), (std::vector<std::string>{"Portrait", "Landscape"}));

  struct Case {
    const char* feature;
    const char* option;
  };
  // The default is asked for in two ways, as the current option with no devmode and as the
  // DefaultOption attribute, and both must agree. The attribute's size counts the terminator: "A4"
  // gives 3.
  for (Case c : {Case{"PageSize", "A4"}, Case{"InputSlot", "Auto"}, Case{"Duplex", "None"}, Case{"Collate", "True"},
                 Case{"HardDisk", "True"}, Case{"InstalledMemory", "2048MB"}, Case{"%MetafileSpooling", "True"}}) {
    EXPECT_EQ(Option(ps.get(), nullptr, 0, c.feature), c.option) << c.feature;
    Attribute d = OfFeature(ps.get(), c.feature, "DefaultOption");
    ASSERT_EQ(d.hr, S_OK) << c.feature;
    EXPECT_EQ(d.type, static_cast<DWORD>(kADT_ASCII));
    EXPECT_EQ(d.Ascii(), c.option);
    EXPECT_EQ(d.size, std::strlen(c.option) + 1);
  }

  // No PageRegion (it follows PageSize) and unknown names are refused.
  PCSTR* list = nullptr;
  DWORD count = 0;
  EXPECT_EQ(ps->EnumOptions("PageRegion", &list, &count), E_INVALIDARG);
  PCSTR option = nullptr;
  EXPECT_EQ(ps->GetOption(nullptr, 0, "pagesize", &option), E_INVALIDARG);  // keywords are exact
  EXPECT_EQ(ps->GetOption(nullptr, 0, nullptr, &option), E_INVALIDARG);
  EXPECT_EQ(ps->GetOption(nullptr, 0, "Duplex", nullptr), E_POINTER);

  // Answers belong to the core and stay put.
  PCSTR* again = nullptr;
  // Asking twice must return the very same array, so a caller may keep the pointer across calls.
  // The array also has a null entry just past its count, for callers that walk it without one.
  ASSERT_EQ(ps->EnumFeatures(&list, &count), S_OK);
  ASSERT_EQ(ps->EnumFeatures(&again, &count), S_OK);
  EXPECT_EQ(list, again);
  EXPECT_EQ(list[count], nullptr);
}

TEST(PrintCorePs, FeatureAndGlobalAttributes) {
  auto ps = OpenPpd(kTestPpd);
  ASSERT_TRUE(ps);
  EXPECT_EQ(Features(ps.get()), (std::vector<std::string>{"PageSize", "MediaType", "Duplex", "Duplexer", "%PageOrder",
                                                          "%MetafileSpooling"}));

  Attribute name = OfFeature(ps.get(), "PageSize", "DisplayName");
  ASSERT_EQ(name.hr, S_OK);
  EXPECT_EQ(name.type, static_cast<DWORD>(kADT_UNICODE));
  EXPECT_EQ(name.Wide(), u"Media Size");
  // Size is in bytes and includes the terminator: 10 characters plus one, times 2, gives 22.
  EXPECT_EQ(name.size, (std::u16string(u"Media Size").size() + 1) * 2);
  // The PPD's translation strings are Latin-1.
  EXPECT_EQ(OfOption(ps.get(), "MediaType", "Recycled", "DisplayName").Wide(), u"Papier recycl\u00e9");
  EXPECT_EQ(OfFeature(ps.get(), "%PageOrder", "DisplayName").Wide(), u"%PageOrder");

  EXPECT_EQ(OfFeature(ps.get(), "Duplexer", "OpenGroupType").Ascii(), "InstallableOptions");
  EXPECT_EQ(OfFeature(ps.get(), "Duplex", "OpenGroupType").Ascii(), "Paper");
  EXPECT_EQ(OfFeature(ps.get(), "Duplexer", "OpenUIType").Ascii(), "Boolean");
  EXPECT_EQ(OfFeature(ps.get(), "Duplex", "OrderDependencySection").Ascii(), "DocumentSetup");
  Attribute order = OfFeature(ps.get(), "Duplex", "OrderDependencyValue");
  EXPECT_EQ(order.type, static_cast<DWORD>(kADT_LONG));
  EXPECT_EQ(order.As<LONG>(), 50);
  EXPECT_EQ(OfFeature(ps.get(), "Duplex", "NoSuchAttribute").hr, E_INVALIDARG);
  EXPECT_EQ(OfFeature(ps.get(), "NoSuchFeature", "DisplayName").hr, E_INVALIDARG);

  Attribute invocation = OfOption(ps.get(), "Duplex", "DuplexTumble", "Invocation");
  EXPECT_EQ(invocation.type, static_cast<DWORD>(kADT_BINARY));
  // Invocation code is binary, so it is built from data and size (42 bytes here) rather than read
  // up to a NUL.
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(invocation.data), invocation.size),
            "<</Duplex true /Tumble true>>setpagedevice");

  Attribute level = Global(ps.get(), "LanguageLevel");
  EXPECT_EQ(level.type, static_cast<DWORD>(kADT_DWORD));
  EXPECT_EQ(level.As<DWORD>(), 2u);
  Attribute color = Global(ps.get(), "ColorDevice");
  EXPECT_EQ(color.type, static_cast<DWORD>(kADT_BOOL));
  // A boolean attribute is a single byte, not a four-byte BOOL, so it is read through data[0].
  EXPECT_EQ(color.size, 1u);
  EXPECT_EQ(color.data[0], 0);
  EXPECT_EQ(Global(ps.get(), "FreeVM").As<DWORD>(), 4194304u);
  EXPECT_EQ(Global(ps.get(), "NickName").Wide(), u"Core Test Printer");
  EXPECT_EQ(Global(ps.get(), "TTRasterizer").Ascii(), "Type42");
  // HWMargins 18 36 18 18 (left bottom right top) as left, top, right, bottom.
  Attribute margins = Global(ps.get(), "HWMargins");
  // PPD points become microns by multiplying by 25400 / 72: 18 points give 6350 and 36 give 12700.
  // The PPD lists bottom second while RECT holds it last, so only the last field is 12700.
  EXPECT_EQ(margins.type, static_cast<DWORD>(kADT_RECT));
  EXPECT_TRUE(SameRect(margins.As<RECT>(), RECT{6350, 6350, 6350, 12700}));
  EXPECT_EQ(Global(ps.get(), "NoSuchKeyword").hr, E_INVALIDARG);

  // A null name lists the names the core answers.
  Attribute names = Global(ps.get(), nullptr);
  ASSERT_EQ(names.hr, S_OK);
  std::vector<std::string> listed;
  // The names lie one after another, each with its NUL, and an empty name ends the list. Each step
  // skips a name and its terminator; the loop stops at the second NUL in a row.
  for (const char* p = reinterpret_cast<const char*>(names.data); *p; p += std::strlen(p) + 1) listed.emplace_back(p);
  for (const char* n : {"LanguageLevel", "ColorDevice", "HWMargins", "MaxMediaWidth", "TTRasterizer"})
    EXPECT_NE(std::find(listed.begin(), listed.end(), n), listed.end()) << n;

  // The same question twice gets the same data.
  EXPECT_EQ(OfFeature(ps.get(), "PageSize", "DisplayName").data, name.data);
}

// ---------------------------------------------------------------------------
// PostScript: paper dimensions, imageable areas and custom sizes
// ---------------------------------------------------------------------------
TEST(PrintCorePs, PageSizeDimensionsAndImageableArea) {
  auto ps = OpenPpd(kTestPpd);
  ASSERT_TRUE(ps);
  // Microns, from points: ImageableArea in the PPD's coordinates (left = llx,
  // top = ury, right = urx, bottom = lly).
  struct Case {
    const char* option;
    SIZE size;
    RECT area;
  };
  // Values are rounded to the nearest micron: an A4 width of 595 points is 209902.8 and becomes
  // 209903, and 842 points become 297039. Because the area keeps the PPD's upward y axis, top is
  // larger than bottom, the reverse of a screen RECT.
  for (Case c : {Case{"Letter", {215900, 279400}, {6350, 273050, 209550, 12700}},
                 Case{"A4", {209903, 297039}, {6350, 284339, 203553, 12700}},
                 Case{"Env10", {104775, 241300}, {4233, 234950, 100542, 8467}}}) {
    Attribute dim = OfOption(ps.get(), "PageSize", c.option, "PaperDimension");
    ASSERT_EQ(dim.hr, S_OK) << c.option;
    EXPECT_EQ(dim.type, static_cast<DWORD>(kADT_SIZE));
    EXPECT_EQ(dim.size, sizeof(SIZE));
    EXPECT_EQ(dim.As<SIZE>().cx, c.size.cx) << c.option;
    EXPECT_EQ(dim.As<SIZE>().cy, c.size.cy) << c.option;
    Attribute area = OfOption(ps.get(), "PageSize", c.option, "ImageableArea");
    ASSERT_EQ(area.hr, S_OK) << c.option;
    EXPECT_EQ(area.type, static_cast<DWORD>(kADT_RECT));
    EXPECT_EQ(area.size, sizeof(RECT));
    EXPECT_TRUE(SameRect(area.As<RECT>(), c.area)) << c.option;
  }
  // Only paper sizes have dimensions.
  EXPECT_EQ(OfOption(ps.get(), "MediaType", "Plain", "PaperDimension").hr, E_INVALIDARG);
  // Tabloid is a size of the sample printer's PPD, but this helper was opened from another one.
  // Options are judged by the helper's own PPD.
  EXPECT_EQ(OfOption(ps.get(), "PageSize", "Tabloid", "PaperDimension").hr, E_INVALIDARG);

  // The sample printer: A4 with 12-point margins.
  auto sample = OpenPpd(kSampleDir + "/qvsample.ppd");
  ASSERT_TRUE(sample);
  // 12 points give 4233 for left and bottom. The right edge is 595 - 12 = 583 points, or 205669
  // microns, and the top is 842 - 12 = 830 points, or 292806.
  EXPECT_TRUE(
      SameRect(OfOption(sample.get(), "PageSize", "A4", "ImageableArea").As<RECT>(), RECT{4233, 292806, 205669, 4233}));
}

TEST(PrintCorePs, CustomSizeLimits) {
  auto sample = OpenPpd(kSampleDir + "/qvsample.ppd");
  ASSERT_TRUE(sample);
  // The sample's limits are those of its description: 98 x 148 mm to 297 x 431.8 mm.
  Attribute params = OfOption(sample.get(), "PageSize", "CustomPageSize", "ParamCustomPageSize");
  ASSERT_EQ(params.hr, S_OK);
  EXPECT_EQ(params.type, static_cast<DWORD>(kADT_CUSTOMSIZEPARAMS));
  ASSERT_EQ(params.size, sizeof(CUSTOMSIZEPARAM) * CUSTOMPARAM_MAX);
  // The attribute is an array of plain structs delivered as bytes, so it is copied into a properly
  // aligned array once the size has been checked.
  CUSTOMSIZEPARAM p[CUSTOMPARAM_MAX];
  std::memcpy(p, params.data, sizeof p);
  struct Expected {
    LONG order, min, max;
  };
  // Row i is compared with p[i]. The first two rows are width and height in microns, so 98 mm is
  // 98000 and 431.8 mm is 431800; the global MaxMedia attributes below must repeat the same
  // maxima.
  Expected expected[] = {{1, 98000, 297000}, {2, 148000, 431800}, {3, 0, 0}, {4, 0, 0}, {5, 0, 3}};
  for (int i = 0; i < CUSTOMPARAM_MAX; ++i) {
    EXPECT_EQ(p[i].dwOrder, expected[i].order) << i;
    EXPECT_EQ(p[i].lMinVal, expected[i].min) << i;
    EXPECT_EQ(p[i].lMaxVal, expected[i].max) << i;
  }
  EXPECT_EQ(Global(sample.get(), "MaxMediaWidth").As<DWORD>(), 297000u);
  EXPECT_EQ(Global(sample.get(), "MaxMediaHeight").As<DWORD>(), 431800u);

  auto ps = OpenPpd(kTestPpd);  // width 144-612, height 216-1008, offsets 0-36, feed 0-1 (points)
  ASSERT_TRUE(ps);
  auto dm = MakeDevmode(ps.get());
  DWORD result = 0;
  // The text holds width, height, the two offsets and the feed, in that order and in points. The
  // offset of 36 lies exactly on its limit and is accepted, so the ranges include their ends.
  ASSERT_EQ(
      Set(ps.get(), &dm, TRUE, {{"PageSize", "CustomPageSize"}, {"%CustomPageSize", "300 400 36 0 LongEdge"}}, &result),
      S_OK);
  EXPECT_EQ(Option(ps.get(), dm.dm(), dm.size(), "PageSize"), "CustomPageSize");
  EXPECT_EQ(Option(ps.get(), dm.dm(), dm.size(), "%CustomPageSize"), "300 400 36 0 LongEdge");

  // Out of range, or a feed the PPD does not allow: refused, nothing written.
  struct Bad {
    const char* text;
  };
  // Each text breaks one rule: width below 144, height 2 points above 1008, offset 4 above 36, a
  // feed beyond the allowed range, an unknown feed name, a missing field, letters after a number,
  // and a value that is not a number. The last must be refused explicitly, since every ordered
  // comparison with NaN is false.
  for (Bad b : {Bad{"100 400 0 0 ShortEdge"}, Bad{"300 1010 0 0 ShortEdge"}, Bad{"300 400 40 0 ShortEdge"},
                Bad{"300 400 0 0 ShortEdgeFlip"}, Bad{"300 400 0 0 Sideways"}, Bad{"300 400 0 ShortEdge"},
                Bad{"300x 400 0 0 ShortEdge"}, Bad{"nan 400 0 0 ShortEdge"}}) {
    // Starts at 7 so that the 0 checked below must come from the call. The valid Duplex pair
    // stands first on purpose: it has to stay unset too, which shows that one bad pair refuses the
    // whole list.
    DWORD written = 7;
    EXPECT_EQ(Set(ps.get(), &dm, TRUE, {{"Duplex", "DuplexNoTumble"}, {"%CustomPageSize", b.text}}, nullptr, &written),
              E_INVALIDARG)
        << b.text;
    EXPECT_EQ(written, 0u);
    EXPECT_EQ(Option(ps.get(), dm.dm(), dm.size(), "%CustomPageSize"), "300 400 36 0 LongEdge") << b.text;
    EXPECT_EQ(Option(ps.get(), dm.dm(), dm.size(), "Duplex"), "None") << b.text;
  }
  // Within a point of a limit (a size rounded to whole points): the limit.
  ASSERT_EQ(Set(ps.get(), &dm, TRUE, {{"%CustomPageSize", "612.6 215.5 0 0 ShortEdge"}}), S_OK);
  // 612.6 is 0.6 above the maximum width and becomes 612; 215.5 is 0.5 below the minimum height
  // and becomes 216. The stored text is the corrected one, not the text that was passed in.
  EXPECT_EQ(Option(ps.get(), dm.dm(), dm.size(), "%CustomPageSize"), "612 216 0 0 ShortEdge");

  // The core's own custom size answers the custom option's dimension and area
  // (the area inside HWMargins 18 36 18 18).
  ASSERT_EQ(Set(ps.get(), nullptr, TRUE, {{"%CustomPageSize", "300 400 0 0 ShortEdge"}}), S_OK);
  // Attribute calls take no devmode, so they answer from the helper's own settings. The devmode
  // above still holds 612 by 216 and must not show through here.
  Attribute dim = OfOption(ps.get(), "PageSize", "CustomPageSize", "PaperDimension");
  EXPECT_EQ(dim.As<SIZE>().cx, 105833);
  EXPECT_EQ(dim.As<SIZE>().cy, 141111);
  // In points the area is 18 from the left, 400 - 18 = 382 at the top, 300 - 18 = 282 at the right
  // and 36 at the bottom, which gives 6350, 134761, 99483 and 12700 microns.
  EXPECT_TRUE(SameRect(OfOption(ps.get(), "PageSize", "CustomPageSize", "ImageableArea").As<RECT>(),
                       RECT{6350, 134761, 99483, 12700}));

  // A PPD without custom sizes has neither the option nor the text feature.
  std::string error;
  Ref<IPrintCoreHelperPS> fixed(plat::CreatePsCoreHelperFromText(
      "*PPD-Adobe: \"4.3\"\n*FormatVersion: \"4.3\"\n*ModelName: \"Fixed\"\n*NickName: \"Fixed\"\n"
      "*OpenUI *PageSize: PickOne\n*DefaultPageSize: A4\n*PageSize A4: \"\"\n*PageSize A5: \"\"\n"
      "*CloseUI: *PageSize\n*PaperDimension A4: \"595 842\"\n*PaperDimension A5: \"420 595\"\n",
      &error));
  ASSERT_TRUE(fixed) << error;
  EXPECT_EQ(Options(fixed.get(), "PageSize"), (std::vector<std::string>{"A4", "A5"}));
  PCSTR text = nullptr;
  EXPECT_EQ(fixed->GetOption(nullptr, 0, "%CustomPageSize", &text), E_INVALIDARG);
  // The maximum media attributes depend on custom size support, so the name is refused here
  // although the sample's PPD answers it.
  EXPECT_EQ(Global(fixed.get(), "MaxMediaWidth").hr, E_INVALIDARG);
}

// ---------------------------------------------------------------------------
// Current options travel with the devmode
// ---------------------------------------------------------------------------
struct KindCase {
  const char* name;
  // A function rather than an open helper, so that each core is created inside the test loop and
  // no COM object lives in a static table.
  Ref<IPrintCoreHelper> (*open)();
  const char* feature;
  const char* default_option;
  const char* other_option;
  std::size_t size_offset;  // where the block size sits in the block
};

// release() hands the reference over to the new Ref without touching the count; using get() here
// would leave two owners for one reference.
Ref<IPrintCoreHelper> OpenSamplePs() { return Ref<IPrintCoreHelper>(OpenPpd(kSampleDir + "/qvsample.ppd").release()); }
Ref<IPrintCoreHelper> OpenSampleUni() { return Ref<IPrintCoreHelper>(OpenSampleTable().release()); }

// The same checks run against both cores. Only the keywords differ, and the place where each block
// records its own size.
const KindCase kKinds[] = {
    {"PostScript", OpenSamplePs, "Duplex", "None", "DuplexLongEdge", 114},
    {"Unidrv", OpenSampleUni, "Duplex", "NONE", "VERTICAL", 8},
};

TEST(PrintCore, CurrentOptionsStayWithTheirDevmode) {
  // For each core, options are written to one place and then read from the others: a second
  // devmode, a copy, the helper's own settings and a devmode with no block.
  for (const KindCase& k : kKinds) {
    SCOPED_TRACE(k.name);
    auto core = k.open();
    ASSERT_TRUE(core);
    plat::CoreHelperControl* control = plat::CoreHelperControlOf(core.get());
    ASSERT_NE(control, nullptr);

    Devmode a = MakeDevmode(core.get(), 32);
    Devmode b = MakeDevmode(core.get(), 32);
    // The sample's defaults agree with its constraints.
    DWORD clean = 99;
    ASSERT_EQ(Set(core.get(), &a, FALSE, {}, &clean), S_OK);
    EXPECT_EQ(clean, static_cast<DWORD>(SETOPTIONS_RESULT_NO_CONFLICT));
    ASSERT_EQ(a.dm()->dmDriverExtra, control->PrivateSize() + 32);
    // The block begins dmSize bytes into the buffer, as the devmode itself states. Its recorded
    // size is two bytes, low byte first, so the check below joins them with a shift of 8.
    const BYTE* block = a.bytes.data() + a.dm()->dmSize;
    // The plug-in's section starts where the block says.
    EXPECT_EQ(block[k.size_offset] | (block[k.size_offset + 1] << 8), control->PrivateSize());
    // A plug-in's bytes after the block are the plug-in's.
    std::memset(a.bytes.data() + a.dm()->dmSize + control->PrivateSize(), 0xA5, 32);

    DWORD result = 99, written = 99;
    ASSERT_EQ(Set(core.get(), &a, FALSE, {{k.feature, k.other_option}}, &result, &written), S_OK);
    EXPECT_EQ(result, static_cast<DWORD>(SETOPTIONS_RESULT_NO_CONFLICT));
    EXPECT_EQ(written, 1u);
    // After one write, the devmode written to has the new option, while its twin and the helper's
    // own settings still have the default.
    EXPECT_EQ(Option(core.get(), a.dm(), a.size(), k.feature), k.other_option);
    EXPECT_EQ(Option(core.get(), b.dm(), b.size(), k.feature), k.default_option);
    EXPECT_EQ(Option(core.get(), nullptr, 0, k.feature), k.default_option);
    // The 32 bytes were filled with 0xA5 before the write. A core that wrote past PrivateSize()
    // would change them and destroy a plug-in's data.
    for (std::size_t i = 0; i < 32; ++i) EXPECT_EQ(a.bytes[a.dm()->dmSize + control->PrivateSize() + i], 0xA5);

    // A copy carries the options; changing the copy leaves the original.
    Devmode copy = a;
    EXPECT_EQ(Option(core.get(), copy.dm(), copy.size(), k.feature), k.other_option);
    // Goes through the control interface instead of SetOptions, on the copy's buffer, so the
    // original must keep its option.
    ASSERT_TRUE(control->SetCurrentOption(copy.dm(), copy.size(), k.feature, k.default_option));
    EXPECT_EQ(Option(core.get(), a.dm(), a.size(), k.feature), k.other_option);

    // The core's own settings are separate from every devmode.
    ASSERT_EQ(Set(core.get(), nullptr, FALSE, {{k.feature, k.other_option}}), S_OK);
    EXPECT_EQ(control->CurrentOption(nullptr, 0, k.feature), k.other_option);
    EXPECT_EQ(Option(core.get(), b.dm(), b.size(), k.feature), k.default_option);

    // A devmode without the block reads as the defaults and is not written.
    DEVMODEW plain{};
    plain.dmSize = sizeof(DEVMODEW);
    plain.dmSpecVersion = DM_SPECVERSION;
    // By now the helper's own settings hold the other option, so the default read here shows that
    // a devmode without a block does not fall back to them.
    EXPECT_EQ(Option(core.get(), &plain, sizeof plain, k.feature), k.default_option);
    PRINT_FEATURE_OPTION pair{k.feature, k.other_option};
    // There is no room to store the option, so the call is refused rather than reported as done.
    // The two null outputs are the written count and the result.
    EXPECT_EQ(core->SetOptions(&plain, sizeof plain, FALSE, &pair, 1, nullptr, nullptr), E_INVALIDARG);
    // A size below dmSize + dmDriverExtra, or a dmSize too small to hold the
    // fields, is refused.
    PCSTR option = nullptr;
    // One byte short of the full length is enough to be refused; the stated size has to cover the
    // driver data as well as the header.
    EXPECT_EQ(core->GetOption(a.dm(), a.size() - 1, k.feature, &option), E_INVALIDARG);
    // The size passed is still that of a whole DEVMODEW, so the small dmSize is the one thing
    // wrong with this devmode.
    DEVMODEW tiny = plain;
    tiny.dmSize = 40;
    EXPECT_EQ(core->GetOption(&tiny, sizeof tiny, k.feature, &option), E_INVALIDARG);

    // InitDevmode gives the block to a devmode with room for it.
    std::vector<BYTE> room(sizeof(DEVMODEW) + control->PrivateSize());
    auto* fresh = reinterpret_cast<DEVMODEW*>(room.data());
    // The caller fills in both sizes before InitDevmode, which finds the place and the room for
    // the block from them. The plain devmode below has a dmDriverExtra of 0 and is turned down.
    fresh->dmSize = sizeof(DEVMODEW);
    fresh->dmDriverExtra = control->PrivateSize();
    ASSERT_TRUE(control->InitDevmode(fresh, static_cast<DWORD>(room.size())));
    ASSERT_TRUE(control->SetCurrentOption(fresh, static_cast<DWORD>(room.size()), k.feature, k.other_option));
    EXPECT_EQ(Option(core.get(), fresh, static_cast<DWORD>(room.size()), k.feature), k.other_option);
    EXPECT_FALSE(control->InitDevmode(&plain, sizeof plain));  // no room
  }
}

TEST(PrintCore, DevmodeOfAnotherPrinterReadsAsDefaults) {
  auto sample = OpenPpd(kSampleDir + "/qvsample.ppd");
  auto other = OpenPpd(kTestPpd);
  ASSERT_TRUE(sample && other);
  Devmode dm = MakeDevmode(sample.get());
  ASSERT_EQ(Set(sample.get(), &dm, FALSE, {{"MediaType", "Recycled"}}), S_OK);
  // The other printer's core does not take the block for its own, even where
  // the keywords agree.
  EXPECT_EQ(Option(other.get(), dm.dm(), dm.size(), "MediaType"), "Plain");
  // Writing is refused instead of replacing the foreign block, and the read that follows shows
  // that the first printer's option survived the attempt.
  EXPECT_EQ(Set(other.get(), &dm, FALSE, {{"MediaType", "Transparency"}}), E_INVALIDARG);
  EXPECT_EQ(Option(sample.get(), dm.dm(), dm.size(), "MediaType"), "Recycled");

  // A damaged index reads as that feature's default.
  auto* control = plat::CoreHelperControlOf(sample.get());
  std::size_t media = 3;  // MediaType is the fourth feature
  // Guards the hard-coded position: if the feature order changed, the bytes below would damage a
  // different feature and the test would prove nothing.
  ASSERT_EQ(control->Features()[media], "MediaType");
  // Each feature has a two-byte index, and these start 120 bytes into the block, so MediaType's is
  // at 120 + 2 * 3 = 126. The bytes FF 7F read as 0x7FFF, or 32767, far beyond the feature's
  // options.
  BYTE* index = dm.bytes.data() + dm.dm()->dmSize + 120 + 2 * media;
  index[0] = 0xFF;
  index[1] = 0x7F;
  EXPECT_EQ(Option(sample.get(), dm.dm(), dm.size(), "MediaType"), "Plain");
}

// ---------------------------------------------------------------------------
// Conflicts
// ---------------------------------------------------------------------------
TEST(PrintCorePs, SetOptionsReportsConflicts) {
  auto ps = OpenPpd(kSampleDir + "/qvsample.ppd");
  ASSERT_TRUE(ps);
  Devmode dm = MakeDevmode(ps.get());
  DWORD result = 99;

  // Kept conflict: both options stay and the result says so.
  ASSERT_EQ(Set(ps.get(), &dm, FALSE, {{"Duplex", "DuplexLongEdge"}}, &result), S_OK);
  EXPECT_EQ(result, static_cast<DWORD>(SETOPTIONS_RESULT_NO_CONFLICT));
  // WhyConstrained can be asked about an option that is not selected. It names the currently
  // selected option that would clash with it, here the long-edge duplex just set.
  const PRINT_FEATURE_OPTION* why = nullptr;
  DWORD count = 99;
  ASSERT_EQ(ps->WhyConstrained(dm.dm(), dm.size(), "MediaType", "Transparency", &why, &count), S_OK);
  ASSERT_EQ(count, 1u);
  EXPECT_STREQ(why[0].pszFeature, "Duplex");
  EXPECT_STREQ(why[0].pszOption, "DuplexLongEdge");
  PCSTR* constrained = nullptr;
  ASSERT_EQ(ps->EnumConstrainedOptions(dm.dm(), dm.size(), "MediaType", &constrained, &count), S_OK);
  EXPECT_EQ(List(constrained, count), (std::vector<std::string>{"Transparency", "Labels", "Envelope"}));

  ASSERT_EQ(Set(ps.get(), &dm, FALSE, {{"MediaType", "Transparency"}}, &result), S_OK);
  EXPECT_EQ(result, static_cast<DWORD>(SETOPTIONS_RESULT_CONFLICT_REMAINED));
  EXPECT_EQ(Option(ps.get(), dm.dm(), dm.size(), "Duplex"), "DuplexLongEdge");
  EXPECT_EQ(Option(ps.get(), dm.dm(), dm.size(), "MediaType"), "Transparency");

  // Resolved conflict: libcups changes the other option.
  Devmode other = MakeDevmode(ps.get());
  ASSERT_EQ(Set(ps.get(), &other, TRUE, {{"Duplex", "DuplexShortEdge"}}), S_OK);
  ASSERT_EQ(Set(ps.get(), &other, TRUE, {{"MediaType", "Labels"}}, &result), S_OK);
  EXPECT_EQ(result, static_cast<DWORD>(SETOPTIONS_RESULT_CONFLICT_RESOLVED));
  EXPECT_EQ(Option(ps.get(), other.dm(), other.size(), "MediaType"), "Labels");
  EXPECT_EQ(Option(ps.get(), other.dm(), other.size(), "Duplex"), "None");
  // With Duplex back at None nothing stands in the way of Transparency. That is a success with a
  // count of 0, not an error.
  ASSERT_EQ(ps->WhyConstrained(other.dm(), other.size(), "MediaType", "Transparency", &why, &count), S_OK);
  EXPECT_EQ(count, 0u);

  // Installable options are never changed to resolve: the conflict remains.
  Devmode staple = MakeDevmode(ps.get());
  ASSERT_EQ(Set(ps.get(), &staple, TRUE, {{"StapleLocation", "TopLeft"}}, &result), S_OK);
  EXPECT_EQ(result, static_cast<DWORD>(SETOPTIONS_RESULT_CONFLICT_REMAINED));
  // The result stays a conflict since the finisher was left as it is, but the requested staple
  // position is still stored.
  EXPECT_EQ(Option(ps.get(), staple.dm(), staple.size(), "FinisherType"), "None");
  EXPECT_EQ(Option(ps.get(), staple.dm(), staple.size(), "StapleLocation"), "TopLeft");

  // An unknown option refuses the whole call.
  DWORD written = 99;
  EXPECT_EQ(Set(ps.get(), &other, TRUE, {{"Duplex", "DuplexShortEdge"}, {"MediaType", "Cardboard"}}, &result, &written),
            E_INVALIDARG);
  // The count is 0 although the Duplex pair was valid, and Duplex keeps its value: nothing is
  // stored unless each pair in the call is known.
  EXPECT_EQ(written, 0u);
  EXPECT_EQ(Option(ps.get(), other.dm(), other.size(), "Duplex"), "None");
  EXPECT_EQ(ps->WhyConstrained(other.dm(), other.size(), "MediaType", "Cardboard", &why, &count), E_INVALIDARG);
}

TEST(PrintCoreUni, SetOptionsReportsConflicts) {
  auto uni = OpenSampleTable();
  ASSERT_TRUE(uni);
  Devmode dm = MakeDevmode(uni.get());
  DWORD result = 99;
  // Both options arrive in one call and exclude each other. Without resolving, both are kept and
  // the result reports the clash.
  ASSERT_EQ(Set(uni.get(), &dm, FALSE, {{"Duplex", "VERTICAL"}, {"MediaType", "OHP"}}, &result), S_OK);
  EXPECT_EQ(result, static_cast<DWORD>(SETOPTIONS_RESULT_CONFLICT_REMAINED));

  const PRINT_FEATURE_OPTION* why = nullptr;
  DWORD count = 0;
  // Here the question is about an option that is already selected, and the answer is the other
  // half of the clash.
  ASSERT_EQ(uni->WhyConstrained(dm.dm(), dm.size(), "Duplex", "VERTICAL", &why, &count), S_OK);
  ASSERT_EQ(count, 1u);
  EXPECT_STREQ(why[0].pszFeature, "MediaType");
  EXPECT_STREQ(why[0].pszOption, "OHP");

  // Resolving keeps what was asked for and moves the other feature to its default.
  Devmode other = MakeDevmode(uni.get());
  ASSERT_EQ(Set(uni.get(), &other, TRUE, {{"Duplex", "HORIZONTAL"}}), S_OK);
  ASSERT_EQ(Set(uni.get(), &other, TRUE, {{"PaperSize", "ENV_DL"}}, &result), S_OK);
  EXPECT_EQ(result, static_cast<DWORD>(SETOPTIONS_RESULT_CONFLICT_RESOLVED));
  EXPECT_EQ(Option(uni.get(), other.dm(), other.size(), "PaperSize"), "ENV_DL");
  EXPECT_EQ(Option(uni.get(), other.dm(), other.size(), "Duplex"), "NONE");

  // Two asked-for options that exclude each other cannot be resolved.
  ASSERT_EQ(Set(uni.get(), &other, TRUE, {{"InputBin", "LARGECAPACITY"}, {"MediaType", "ENVELOPE"}}, &result), S_OK);
  EXPECT_EQ(result, static_cast<DWORD>(SETOPTIONS_RESULT_CONFLICT_REMAINED));

  PCSTR* constrained = nullptr;
  // ENV_DL was chosen two calls earlier and is in the list itself: being selected does not exempt
  // an option from being reported as constrained.
  ASSERT_EQ(uni->EnumConstrainedOptions(other.dm(), other.size(), "PaperSize", &constrained, &count), S_OK);
  EXPECT_EQ(List(constrained, count), (std::vector<std::string>{"TABLOID", "A3", "A6", "ENV_10", "ENV_DL", "ENV_C5"}));
}

// ---------------------------------------------------------------------------
// Faults
// ---------------------------------------------------------------------------
TEST(PrintCore, FaultSwitchBehavesLikeACrashingCore) {
  auto ps = OpenPpd(kSampleDir + "/qvsample.ppd");
  ASSERT_TRUE(ps);
  plat::CoreHelperControl* control = plat::CoreHelperControlOf(ps.get());
  // Empties the log so that the counts below start here. It is not cleared again, and the total at
  // the end relies on that.
  control->ClearCalls();

  // One faulting GetOption: the guard turns the access violation into E_FAIL,
  // and the next call works again.
  control->SetFault({"GetOption", 1});
  PCSTR option = nullptr;
  EXPECT_EQ(plat::GuardCoreCall([&] { return ps->GetOption(nullptr, 0, "Duplex", &option); }), E_FAIL);
  // The fault strikes before any output is written, so the pointer keeps the null it started with.
  EXPECT_EQ(option, nullptr);
  EXPECT_EQ(plat::GuardCoreCall([&] { return ps->GetOption(nullptr, 0, "Duplex", &option); }), S_OK);
  // A call that faults is logged like any other, with its faulted flag set, and the single fault
  // is used up by the first call.
  auto calls = control->Calls();
  ASSERT_EQ(calls.size(), 2u);
  EXPECT_TRUE(calls[0].faulted);
  EXPECT_FALSE(calls[1].faulted);

  // The exception itself: code 0xC0000005 unless set otherwise.
  control->SetFault({"SetOptions", -1});
  PRINT_FEATURE_OPTION pair{"Duplex", "DuplexLongEdge"};
  DWORD written = 0, result = 0;
  // Called without the guard so that the exception itself reaches the test. A count of -1 does not
  // run out as the count of 1 above did; the fault stays until it is replaced or cleared.
  try {
    ps->SetOptions(nullptr, 0, TRUE, &pair, 1, &written, &result);
    ADD_FAILURE() << "no fault";
  } catch (const plat::StructuredException& e) {
    EXPECT_EQ(e.code, static_cast<DWORD>(0xC0000005));
  }
  // Other methods are not affected, and the faulted call changed nothing.
  EXPECT_EQ(Option(ps.get(), nullptr, 0, "Duplex"), "None");

  // Another exception code passes through the guard, as other structured
  // exceptions do.
  control->SetFault({"", -1, EXCEPTION_INT_DIVIDE_BY_ZERO});
  EXPECT_THROW(plat::GuardCoreCall([&] { return ps->GetOption(nullptr, 0, "Duplex", &option); }),
               plat::StructuredException);

  // A crashing core still counts references.
  control->SetFault({"", -1});
  void* same = nullptr;
  // QueryInterface has to work while the fault is set, or holders could not manage their
  // references. It adds one, which is dropped right after.
  EXPECT_EQ(ps->QueryInterface(IID_IPrintCoreHelperPS, &same), S_OK);
  static_cast<IUnknown*>(same)->Release();
  // The null output pointers do not matter, because the fault comes first and the guard's E_FAIL
  // is what returns.
  for (auto call : std::vector<std::function<HRESULT()>>{
           [&] { return ps->EnumFeatures(nullptr, nullptr); },
           [&] { return ps->GetGlobalAttribute("LanguageLevel", nullptr, nullptr, nullptr); },
           [&] { return ps->GetFontSubstitution(u"Arial", nullptr); },
       })
    EXPECT_EQ(plat::GuardCoreCall(call), E_FAIL);
  control->ClearFault();
  EXPECT_EQ(Option(ps.get(), nullptr, 0, "Duplex"), "None");

  // Six faults in all: one GetOption, one SetOptions, one GetOption with the divide code, and the
  // three calls in the loop.
  std::size_t faulted = 0;
  for (const auto& c : control->Calls()) faulted += c.faulted;
  EXPECT_EQ(faulted, 6u);
}

TEST(PrintCore, CallLogRecordsArgumentsAndResults) {
  auto uni = OpenSampleTable();
  ASSERT_TRUE(uni);
  plat::CoreHelperControl* control = plat::CoreHelperControlOf(uni.get());
  control->ClearCalls();
  // Made after the log was cleared, yet the log holds just two entries below: building a devmode
  // through the control interface is not recorded as a call.
  Devmode dm = MakeDevmode(uni.get());
  ASSERT_EQ(Set(uni.get(), &dm, TRUE, {{"Duplex", "VERTICAL"}, {"Collate", "Off"}}), S_OK);
  PCSTR option = nullptr;
  EXPECT_EQ(uni->GetOption(dm.dm(), dm.size(), "Staple", &option), E_INVALIDARG);

  auto calls = control->Calls();
  ASSERT_EQ(calls.size(), 2u);
  EXPECT_EQ(calls[0].method, "SetOptions");
  // The log writes SetOptions as its resolve choice followed by one feature=option text per pair,
  // in the order given. GetOption logs just the feature, and a refused call is logged with its
  // error.
  EXPECT_EQ(calls[0].args, (std::vector<std::string>{"resolve", "Duplex=VERTICAL", "Collate=Off"}));
  EXPECT_EQ(calls[0].devmode, dm.dm());
  EXPECT_EQ(calls[0].devmode_size, dm.size());
  EXPECT_EQ(calls[0].result, S_OK);
  EXPECT_EQ(calls[1].method, "GetOption");
  EXPECT_EQ(calls[1].args, (std::vector<std::string>{"Staple"}));
  EXPECT_EQ(calls[1].result, E_INVALIDARG);
  EXPECT_EQ(control->CountCalls("GetOption"), 1u);
}

// ---------------------------------------------------------------------------
// The Unidrv table
// ---------------------------------------------------------------------------
TEST(PrintCoreUni, SampleTableLoads) {
  auto uni = OpenSampleTable();
  ASSERT_TRUE(uni);
  plat::CoreHelperControl* control = plat::CoreHelperControlOf(uni.get());
  EXPECT_FALSE(control->IsPostScript());
  EXPECT_EQ(control->ModelName(), "QV Sample C3050");
  // The features the sample's description maps with *GPDKeywordMap:.
  EXPECT_EQ(Features(uni.get()),
            (std::vector<std::string>{"PaperSize", "Orientation", "InputBin", "MediaType", "Duplex", "Collate",
                                      "Resolution", "PagesPerSheet", "ColorMode"}));
  EXPECT_EQ(Options(uni.get(), "InputBin"),
            (std::vector<std::string>{"AUTO", "TRAY1", "TRAY2", "TRAY3", "LARGECAPACITY", "MANUAL"}));
  EXPECT_EQ(Option(uni.get(), nullptr, 0, "PaperSize"), "A4");
  EXPECT_EQ(Option(uni.get(), nullptr, 0, "Collate"), "On");
  EXPECT_EQ(control->DefaultOption("Resolution"), "Option1");

  // No attributes on the Unidrv interface, and no PostScript interface.
  void* ps = reinterpret_cast<void*>(1);
  // The pointer starts out non-null so that the null afterwards proves the failing call cleared
  // it. The stream below is tested the same way.
  EXPECT_EQ(uni->QueryInterface(IID_IPrintCoreHelperPS, &ps), E_NOINTERFACE);
  EXPECT_EQ(ps, nullptr);
  IStream* stream = reinterpret_cast<IStream*>(1);
  EXPECT_EQ(uni->CreateDefaultGDLSnapshot(0, &stream), E_NOTIMPL);
  EXPECT_EQ(stream, nullptr);

  // Fonts: the table's substitutions, changed only to device fonts.
  PCWSTR device = nullptr;
  ASSERT_EQ(uni->GetFontSubstitution(u"Arial", &device), S_OK);
  EXPECT_EQ(std::u16string(device), u"QV Sans");
  // Keeps the first answer so that it can be read again after the substitution has changed. The
  // core must not reuse or free that string.
  PCWSTR first = device;
  // A font with no substitute is a success with a null name, which differs from a null font name,
  // refused further down.
  EXPECT_EQ(uni->GetFontSubstitution(u"Wingdings", &device), S_OK);
  EXPECT_EQ(device, nullptr);
  EXPECT_EQ(uni->SetFontSubstitution(u"Arial", u"Helvetica"), E_INVALIDARG);
  EXPECT_EQ(uni->SetFontSubstitution(u"Arial", u"QV Mono"), S_OK);
  // A null substitute removes the entry, so the next look-up succeeds with a null name.
  EXPECT_EQ(uni->SetFontSubstitution(u"Courier New", nullptr), S_OK);
  EXPECT_EQ(uni->GetFontSubstitution(u"Courier New", &device), S_OK);
  EXPECT_EQ(device, nullptr);
  EXPECT_EQ(std::u16string(first), u"QV Sans");  // an earlier answer stays valid
  EXPECT_EQ(uni->GetFontSubstitution(nullptr, &device), E_INVALIDARG);
}

TEST(PrintCoreUni, TablesAreChecked) {
  // Each table has one mistake, and the error text must mention it. Checking part of the text
  // shows that the table failed for the intended reason and not at an earlier check.
  struct Case {
    const char* json;
    const char* why;  // part of the error text
  };
  const Case cases[] = {
      {"not json", "parse"},
      {R"({"features": []})", "qv-unidrv-core"},
      {R"({"format": "qv-unidrv-core", "features": []})", "no features"},
      {R"({"format": "qv-unidrv-core", "features": [{"keyword": "A", "options": []}]})", "no options"},
      {R"({"format": "qv-unidrv-core", "features": [{"keyword": "A", "options": ["x"]},
                                                   {"keyword": "A", "options": ["y"]}]})",
       "twice"},
      {R"({"format": "qv-unidrv-core", "features": [{"keyword": "A", "options": ["x", "x"]}]})", "twice"},
      {R"({"format": "qv-unidrv-core", "features": [{"keyword": "A", "default": "z", "options": ["x"]}]})",
       "no option"},
      {R"({"format": "qv-unidrv-core", "features": [{"keyword": "A", "options": ["x"]}],
           "constraints": [["A", "x", "B", "y"]]})",
       "unknown feature"},
      {R"({"format": "qv-unidrv-core", "features": [{"keyword": "A", "options": [1]}]})", "not a text"},
      {R"({"format": "qv-unidrv-core", "version": 2, "features": [{"keyword": "A", "options": ["x"]}]})", "version"},
  };
  // The factory must return null as well as fill in the error. A helper returned by mistake would
  // still be released by the Ref.
  for (const Case& c : cases) {
    std::string error;
    Ref<IPrintCoreHelperUni> helper(plat::CreateUniCoreHelperFromJson(c.json, &error));
    EXPECT_FALSE(helper) << c.json;
    EXPECT_NE(error.find(c.why), std::string::npos) << error;
  }

  // An in-memory table.
  plat::UniCoreTable table;
  table.model = "Tiny";
  table.features = {{"Duplex", {"NONE", "VERTICAL"}, ""}, {"MediaType", {"PLAIN", "OHP"}, "PLAIN"}};
  // A constraint is two feature and option pairs that exclude each other. The call below gives
  // them in the opposite order and must still report the clash, and because both were asked for,
  // resolving cannot drop either.
  table.constraints = {{"Duplex", "VERTICAL", "MediaType", "OHP"}};
  std::string error;
  Ref<IPrintCoreHelperUni> tiny(plat::CreateUniCoreHelper(table, &error));
  ASSERT_TRUE(tiny) << error;
  EXPECT_EQ(Option(tiny.get(), nullptr, 0, "Duplex"), "NONE");
  DWORD result = 0;
  ASSERT_EQ(Set(tiny.get(), nullptr, TRUE, {{"MediaType", "OHP"}, {"Duplex", "VERTICAL"}}, &result), S_OK);
  EXPECT_EQ(result, static_cast<DWORD>(SETOPTIONS_RESULT_CONFLICT_REMAINED));
  // With no device fonts listed, any substitute is taken.
  EXPECT_EQ(tiny->SetFontSubstitution(u"Arial", u"Anything"), S_OK);

  // A failed creation returns null, so there is no reference to release. The file is named by a
  // drive path here, while the sample table is opened by its path on the host.
  EXPECT_FALSE(plat::CreateUniCoreHelper(u"C:\\no\\such\\table.json", &error));
  EXPECT_NE(error.find("cannot open"), std::string::npos);
}

// ---------------------------------------------------------------------------
// Objects
// ---------------------------------------------------------------------------
TEST(PrintCore, InterfacesAndLifetime) {
  // Counts are compared with this starting value rather than with 0, so helpers alive elsewhere in
  // the process do not upset the test. The inner scope ends both Refs before the last count is
  // taken.
  int before = plat::LiveCoreHelpers();
  {
    auto ps = OpenPpd(kTestPpd);
    auto uni = OpenSampleTable();
    ASSERT_TRUE(ps && uni);
    EXPECT_EQ(plat::LiveCoreHelpers(), before + 2);
    // Each interface must come back as the same pointer. Every successful query adds a reference,
    // so it is released at once.
    for (const IID* iid : {&IID_IUnknown, &IID_IPrintCoreHelper, &IID_IPrintCoreHelperPS}) {
      void* p = nullptr;
      ASSERT_EQ(ps->QueryInterface(*iid, &p), S_OK);
      EXPECT_EQ(p, static_cast<void*>(ps.get()));
      static_cast<IUnknown*>(p)->Release();
    }
    void* p = nullptr;
    EXPECT_EQ(ps->QueryInterface(IID_IPrintCoreHelperUni, &p), E_NOINTERFACE);
    // The render plug-in asks the Unidrv core for the common interface.
    ASSERT_EQ(uni->QueryInterface(IID_IPrintCoreHelper, &p), S_OK);
    EXPECT_EQ(p, static_cast<void*>(uni.get()));
    static_cast<IUnknown*>(p)->Release();
    EXPECT_TRUE(plat::CoreHelperControlOf(ps.get())->IsPostScript());
    // The control lookup takes no reference of its own.
    EXPECT_EQ(ps->AddRef(), 2u);
    // AddRef returning 2 means the count was 1 before it, so the queries above were balanced and
    // the control lookup had added nothing. This Release leaves the Ref's own reference in place.
    EXPECT_EQ(ps->Release(), 1u);
  }
  EXPECT_EQ(plat::LiveCoreHelpers(), before);
  EXPECT_EQ(plat::CoreHelperControlOf(nullptr), nullptr);
}

// An object the MSXML factory makes.
class XmlProbe final : public plat::ComObject<IUnknown> {};

TEST(PrintCore, MsxmlObjectsComeFromComActivation) {
  // {88D96A11-F192-11D4-A65F-0040963251E5}
  constexpr CLSID kNamespaceManager = {0x88D96A11, 0xF192, 0x11D4, {0xA6, 0x5F, 0x00, 0x40, 0x96, 0x32, 0x51, 0xE5}};
  // QueryInterface gives the caller its reference, then Release drops the creator's own. If the
  // interface is refused, that same Release frees the probe, so neither path leaks.
  plat::RegisterClassCreator(kNamespaceManager, [](REFIID riid, void** object) {
    auto* probe = new XmlProbe;
    HRESULT hr = probe->QueryInterface(riid, object);
    probe->Release();
    return hr;
  });
  // COM has to be initialised on this thread before a class can be activated, and CoUninitialize
  // at the end balances it.
  ASSERT_TRUE(SUCCEEDED(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED)));
  auto ps = OpenPpd(kTestPpd);
  ASSERT_TRUE(ps);
  void* object = nullptr;
  ASSERT_EQ(ps->CreateInstanceOfMSXMLObject(kNamespaceManager, nullptr, 0, IID_IUnknown, &object), S_OK);
  ASSERT_NE(object, nullptr);
  static_cast<IUnknown*>(object)->Release();
  // The variable still holds the address of the released probe, so the null checked next must have
  // been written by the failing call.
  EXPECT_EQ(ps->CreateInstanceOfMSXMLObject(GUID_NULL, nullptr, 0, IID_IUnknown, &object), REGDB_E_CLASSNOTREG);
  EXPECT_EQ(object, nullptr);
  CoUninitialize();
}

TEST(PrintCorePs, UnreadablePpdsAreRefused) {
  std::string error;
  EXPECT_FALSE(plat::CreatePsCoreHelperFromText("this is no printer description\n", &error));
  EXPECT_FALSE(error.empty());
  // Emptied so that the second check cannot pass on the text left by the first failure.
  error.clear();
  EXPECT_FALSE(plat::CreatePsCoreHelper(u"C:\\Drivers\\missing.ppd", &error));
  EXPECT_FALSE(error.empty());
}

// The generic PPD that CUPS' filters package ships, when the machine has it.
// A real PPD, as CUPS' own PPD compiler makes it from the PostScript sample
// driver CUPS ships (cups-ppdc).
std::string CompileCupsSamplePpd() {
  // The process id keeps test runs going on at the same time out of each other's folder. Any old
  // folder is deleted first, so that a PPD left by an earlier run cannot stand in for a failed
  // compile.
  const std::filesystem::path folder =
      std::filesystem::path(::testing::TempDir()) / ("qv-ppdc-" + std::to_string(::getpid()));
  std::filesystem::remove_all(folder);
  std::filesystem::create_directories(folder);
  // The quotes keep a temporary folder with spaces in its name as one shell argument.
  const std::string command = "ppdc -d '" + folder.string() + "' /usr/share/cups/examples/postscript.drv";
  // Anything but 0 means that the shell or ppdc failed. The empty path returned then makes the
  // caller's first assertion stop the test.
  if (std::system(command.c_str()) != 0) return {};
  return (folder / "fooproof.ppd").string();
}

TEST(PrintCorePs, PpdCompiledByCups) {
  const std::string path = CompileCupsSamplePpd();
  ASSERT_FALSE(path.empty()) << "ppdc (cups-ppdc) did not compile the PostScript sample driver";
  ASSERT_TRUE(std::filesystem::exists(path)) << path;
  auto ps = OpenPpd(path);
  ASSERT_TRUE(ps);
  auto features = Features(ps.get());
  ASSERT_FALSE(features.empty());
  // The features are not known in advance, so only consistency is checked: the current option must
  // be one of the listed options and equal the DefaultOption attribute. A failed read gives text
  // in angle brackets, which is not in the list and so fails too.
  for (const auto& f : features) {
    auto options = Options(ps.get(), f.c_str());
    std::string current = Option(ps.get(), nullptr, 0, f.c_str());
    EXPECT_NE(std::find(options.begin(), options.end(), current), options.end()) << f;
    EXPECT_EQ(OfFeature(ps.get(), f.c_str(), "DefaultOption").Ascii(), current) << f;
  }
  Attribute a4 = OfOption(ps.get(), "PageSize", "A4", "PaperDimension");
  ASSERT_EQ(a4.hr, S_OK);
  // PPD sizes are in points, so A4 is not exact: 595 points are 209903 microns, 97 off, and 842
  // are 297039, 39 off. The tolerance of 200 allows for that.
  EXPECT_NEAR(a4.As<SIZE>().cx, 210000, 200);
  EXPECT_NEAR(a4.As<SIZE>().cy, 297000, 200);
  // Every paper size has its printable area inside the paper.
  for (const auto& size : Options(ps.get(), "PageSize")) {
    // Its dimension follows the custom size currently set instead of a fixed entry in the PPD, so
    // it is left out of the check.
    if (size == "CustomPageSize") continue;
    SIZE dim = OfOption(ps.get(), "PageSize", size.c_str(), "PaperDimension").As<SIZE>();
    RECT area = OfOption(ps.get(), "PageSize", size.c_str(), "ImageableArea").As<RECT>();
    // Written in the PPD's coordinates, where y grows upward from the lower edge: bottom is the
    // smaller value and top must not exceed the paper's height.
    EXPECT_TRUE(0 <= area.left && area.left < area.right && area.right <= dim.cx) << size;
    EXPECT_TRUE(0 <= area.bottom && area.bottom < area.top && area.top <= dim.cy) << size;
  }
}

}  // namespace

// ---------------------------------------------------------------------------
// The user-interface face
// ---------------------------------------------------------------------------

TEST(CoreUI, KeepsThePairsItIsGivenPerObject) {
  using namespace std::string_literals;
  plat::CoreUIControl* control = nullptr;
  IPrintCoreUI2* ui = plat::CreateCoreUIHelper(&control);
  ASSERT_NE(control, nullptr);
  // A made-up handle. Nothing lies at that address, so the helper may use it only to tell one
  // sheet from another.
  auto* sheet = reinterpret_cast<POEMUIOBJ>(0x10);
  // The s suffix keeps the embedded NULs, where a plain C string would end at the first. The text
  // is split into pieces because \0 directly followed by 2048 in one literal would be read as the
  // octal escape \020.
  const std::string pairs =
      "%PSMemory\0"s
      "2048\0"s
      "Duplex\0"s
      "None\0\0"s;
  DWORD result = 99;
  EXPECT_EQ(
      ui->SetOptions(sheet, SETOPTIONS_FLAG_KEEP_CONFLICT, pairs.data(), static_cast<DWORD>(pairs.size()), &result),
      S_OK);
  EXPECT_EQ(result, static_cast<DWORD>(SETOPTIONS_RESULT_NO_CONFLICT));
  // The pairs belong to the sheet they were set for; asking for another object finds no value at
  // all rather than a default.
  EXPECT_EQ(control->CurrentOption(sheet, "%PSMemory"), "2048");
  EXPECT_EQ(control->CurrentOption(nullptr, "%PSMemory"), std::nullopt);
  // A buffer whose end lies beyond its size, or a feature without an
  // option, sets nothing but is recorded.
  const std::string open =
      "%PSMemory\0"s
      "4096\0"s;
  // The text is 15 bytes, so passing 14 leaves the last terminator outside the stated size. The
  // helper must go by that size and not read on.
  EXPECT_EQ(ui->SetOptions(sheet, 0, open.data(), static_cast<DWORD>(open.size()) - 1, nullptr), E_INVALIDARG);
  // The feature name is followed directly by the end of the list, so its option is missing.
  const std::string odd = "%PSMemory\0\0"s;
  EXPECT_EQ(ui->SetOptions(sheet, 0, odd.data(), static_cast<DWORD>(odd.size()), nullptr), E_INVALIDARG);
  EXPECT_EQ(control->CurrentOption(sheet, "%PSMemory"), "2048");
  // The two refused calls are in the log as well. The second passed no result pointer, which the
  // log notes in has_result.
  ASSERT_EQ(control->Calls().size(), 3u);
  EXPECT_EQ(control->Calls()[0].bytes, pairs);
  EXPECT_EQ(control->Calls()[0].flags, static_cast<DWORD>(SETOPTIONS_FLAG_KEEP_CONFLICT));
  EXPECT_FALSE(control->Calls()[1].has_result);

  // Reading back: all pairs, or the features asked for.
  char buffer[64] = {};
  DWORD needed = 0;
  // A null feature list asks for all pairs. Four bytes are too few, so the call fails but still
  // reports the size to allocate.
  EXPECT_EQ(ui->GetOptions(sheet, 0, nullptr, 0, buffer, 4, &needed), E_OUTOFMEMORY);
  // 10 + 5 + 7 + 6 bytes: both names and both values with their terminators, plus the one that
  // ends the list.
  EXPECT_EQ(needed, 28u);
  const std::string asked = "Duplex\0\0"s;
  EXPECT_EQ(ui->GetOptions(sheet, 0, asked.data(), static_cast<DWORD>(asked.size()), buffer, sizeof buffer, &needed),
            S_OK);
  // Built with the reported length of 13 because the text has NULs inside it.
  EXPECT_EQ(std::string(buffer, needed), "Duplex\0None\0\0"s);
  // Sets the answer SetOptions gives from here on, so that a caller's handling of a failing core
  // can be tested with pairs that are otherwise valid.
  control->SetAnswer(E_FAIL);
  EXPECT_EQ(ui->SetOptions(sheet, 0, pairs.data(), static_cast<DWORD>(pairs.size()), &result), E_FAIL);
  // This pointer is not held in a Ref, so it is released by hand. A count of 0 shows that no call
  // above kept a reference, and control must not be used after this.
  EXPECT_EQ(ui->Release(), 0u);
}
