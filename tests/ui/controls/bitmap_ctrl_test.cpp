/*
 * Runs the picture controls on a plain dialog and reads back the pixels, window sizes and settings
 * they leave behind. A fake data manager holds the features, layout and settings, and serves
 * bitmaps from two resource libraries that it writes to disk and loads itself. The usual path is
 * to fill the data, build a control on dialog item 10, pass it through Init, and then paint, click
 * or refresh it. Controls receive pointers to the fixture's data and owner, so these must outlive
 * them. The derived fixtures lay out a picture composed of several options and one that a click
 * steps through.
 */
#include "ui/controls/bitmap_ctrl.h"

#include <gtest/gtest.h>

#include "platform/gdi.h"
#include "tests/support/preview_pictures.h"
#include "tests/ui/controls/controls_fixture.h"

namespace {

using qvtest::BitmapResource;
using qvtest::FakeItem;

// Colours are 0xRRGGBB, which is what a surface pixel gives once its top byte is masked off. A GDI
// COLORREF keeps red in the low byte, where 0x0000FF would mean red, so FillWindow converts with
// ToColor first.
constexpr std::uint32_t kBlue = 0x0000FF;
constexpr std::uint32_t kMagenta = 0xFF00FF;
constexpr std::uint32_t kGrey = 0x808080;
constexpr std::uint32_t kRed = 0xFF0000;

// The data manager with two picture libraries: "pics.dll" (bitmaps 150 and
// 151) and the layout library "qvs_lay.dll" (bitmap 160, a blue square in a
// magenta border, and 161, a red bar).
class PictureData : public qvtest::FakeDataMgr {
 public:
  // Each library has to be written before it can be loaded. The map is keyed by the bare file
  // name, because that is what a control asks for, not the full path.
  PictureData() {
    plat::ResourceFile pics;
    // 100 x 60 divides evenly at the scale of 1.25 used below: 125 x 75.
    pics.AddResource(RT_BITMAP_NUMBER, 150, BitmapResource(100, 60, [](int, int) { return kBlue; }));
    pics.AddResource(RT_BITMAP_NUMBER, 151, BitmapResource(20, 10, [](int, int) { return kRed; }));
    EXPECT_TRUE(pics.WriteToWindowsPath(u"C:\\Drivers\\qv\\pics.dll"));
    plat::ResourceFile layout_library;
    // Blue covers x and y from 3 to 6, a square of 4 x 4 pixels inside a magenta border 3 pixels
    // wide.
    layout_library.AddResource(RT_BITMAP_NUMBER, 160, BitmapResource(10, 10, [](int x, int y) {
                                 return x >= 3 && x < 7 && y >= 3 && y < 7 ? kBlue : kMagenta;
                               }));
    layout_library.AddResource(RT_BITMAP_NUMBER, 161, BitmapResource(4, 2, [](int, int) { return kRed; }));
    EXPECT_TRUE(layout_library.WriteToWindowsPath(u"C:\\Drivers\\qv\\qvs_lay.dll"));
    // Loaded as a data file, since only the resources are wanted and the file holds no code to
    // run.
    modules_[u"pics.dll"] = LoadLibraryExW(u"C:\\Drivers\\qv\\pics.dll", nullptr, LOAD_LIBRARY_AS_DATAFILE);
    modules_[u"qvs_lay.dll"] = LoadLibraryExW(u"C:\\Drivers\\qv\\qvs_lay.dll", nullptr, LOAD_LIBRARY_AS_DATAFILE);
  }
  ~PictureData() override {
    // A library that failed to load leaves a null handle in the map, which is skipped here.
    for (auto& [name, module] : modules_)
      if (module) FreeLibrary(module);
  }
  // Answers with a module only if it really holds the resource, so a null result covers both an
  // unknown library and a missing bitmap. Asking pics.dll for 160 gives null, and the control then
  // turns to qvs_lay.dll. The name is matched as a whole, so a list of several libraries would
  // find nothing.
  HMODULE FindResourceModule(const std::u16string& libraries, UINT id, LPCWSTR type, WORD) override {
    looked_up.push_back(libraries);
    auto it = modules_.find(libraries);
    if (it == modules_.end() || !it->second) return nullptr;
    return FindResourceW(it->second, MAKEINTRESOURCEW(id), type) ? it->second : nullptr;
  }
  // The library names in the order they were asked for, including requests that found nothing.
  std::vector<std::u16string> looked_up;

 private:
  // The integer behind Win32's RT_BITMAP; the resource writer takes the type as a number.
  static constexpr int RT_BITMAP_NUMBER = 2;
  std::map<std::u16string, HMODULE> modules_;
};

class BitmapCtrlTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(qvtest::UseControlTemplates());
    dialog = qvtest::OpenPlainDialog();
    ASSERT_TRUE(dialog);
    // Type 20 is the still picture and 10 the id of its window in the dialog. SelectOptionTest
    // replaces this entry with type 21, which takes clicks.
    data.layout["BMP_Picture"] = FakeItem(20, "Picture", 10);
    picture = GetDlgItem(dialog, 10);
    ASSERT_TRUE(picture);
  }
  void TearDown() override {
    // Also runs when SetUp failed, and then the dialog may never have been opened.
    if (IsWindow(dialog)) DestroyWindow(dialog);
  }
  // Brings a control to the state it has once its dialog is shown. A failed assertion here leaves
  // only this helper; the calling test goes on.
  void Init(Qvpf::CBitmapCtrl& control) {
    ASSERT_TRUE(control.Initialize(nullptr));
    Qvpf::CMsgInfo init(WM_INITDIALOG, 0, 0, dialog);
    control.OnInitDialog(init);
  }
  // Paints the control the way the window's own WM_PAINT arrives.
  void Paint() { SendMessageW(picture, WM_PAINT, 0, 0); }
  // Fills the picture window's surface with one colour (what the dialog shows
  // behind the picture).
  void FillWindow(std::uint32_t colour) {
    RECT client{};
    GetClientRect(picture, &client);
    HDC dc = GetDC(picture);
    HBRUSH brush = CreateSolidBrush(plat::gdi::ToColor(colour));
    FillRect(dc, &client, brush);
    DeleteObject(brush);
    ReleaseDC(picture, dc);
  }
  // Measures the whole window, the same size that MoveWindow sets, so the two can be compared
  // directly.
  SIZE WindowSize() {
    RECT rect{};
    GetWindowRect(picture, &rect);
    return SIZE{rect.right - rect.left, rect.bottom - rect.top};
  }
  // Gives the feature a single option, already chosen, with the given attribute values: the
  // library's name, then the bitmap's number as text.
  void SinglePicture(std::vector<std::string> bitmap) {
    auto& f = data.features["Picture"];
    f.options = {{"A", u"A"}};
    f.option_attributes["A"]["*Bitmap:"] = std::move(bitmap);
    data.settings["Picture"] = "A";
  }

  PictureData data;
  qvtest::FakeOwner owner;
  HWND dialog = nullptr;
  HWND picture = nullptr;
};

TEST_F(BitmapCtrlTest, ASinglePictureIsScaledByTheScreenAndEnlargesItsWindow) {
  // 120 dots an inch against the standard 96 gives the scale of 1.25.
  ASSERT_TRUE(plat::SetScreenDpi(120));
  SinglePicture({"pics.dll", "150"});
  // Starts smaller than the scaled picture, so that the growth to 125 x 75 can be seen.
  MoveWindow(picture, 0, 0, 80, 40, FALSE);
  {
    // Lives in a block of its own so that it is destroyed before the window's user data is
    // checked.
    Qvpf::CBitmapCtrl control(&owner, &data, dialog, "BMP_Picture");
    EXPECT_DOUBLE_EQ(control.GetScaleX(), 1.25);
    Init(control);
    EXPECT_EQ(control.GetBitmapId(), 150);
    Paint();
    EXPECT_EQ(WindowSize().cx, 125);
    EXPECT_EQ(WindowSize().cy, 75);
    EXPECT_TRUE(control.Invalidate());  // what the next refresh does
    Paint();                            // at its new size the whole picture shows
    const plat::gdi::Raster* surface = plat::gdi::WindowSurface(picture);
    ASSERT_TRUE(surface);
    ASSERT_GE(surface->width, 125);
    ASSERT_GE(surface->height, 75);
    EXPECT_EQ(surface->At(0, 0) & 0xFFFFFF, kBlue);
    // The last pixel of a 125 x 75 picture; blue here shows that the drawing was stretched and not
    // only the window.
    EXPECT_EQ(surface->At(124, 74) & 0xFFFFFF, kBlue);
    // The window is back to its own procedure afterwards.
  }
  EXPECT_EQ(GetWindowLongPtrW(picture, GWLP_USERDATA), 0);
  // The screen's resolution is not part of the fixture, so later tests would inherit 120.
  plat::SetScreenDpi(96);
}

TEST_F(BitmapCtrlTest, AMalformedBitmapAttributeDrawsNothing) {
  // In turn: no number, one value too many, a number with a letter after it, a negative number,
  // and no values at all.
  const std::vector<std::vector<std::string>> cases = {
      {"pics.dll"}, {"pics.dll", "150", "1"}, {"pics.dll", "15x"}, {"pics.dll", "-150"}, {}};
  for (const auto& values : cases) {
    SinglePicture(values);
    // The cases share one window, so its size and colour are set anew before each control is
    // built.
    MoveWindow(picture, 0, 0, 40, 20, FALSE);
    FillWindow(kGrey);
    Qvpf::CBitmapCtrl control(&owner, &data, dialog, "BMP_Picture");
    Init(control);
    EXPECT_EQ(control.GetBitmapId(), 0) << values.size();
    Paint();
    const plat::gdi::Raster* surface = plat::gdi::WindowSurface(picture);
    ASSERT_TRUE(surface);
    // Grey left in place means nothing was painted, and a width of 40 means the window was not
    // resized either.
    EXPECT_EQ(surface->At(5, 5) & 0xFFFFFF, kGrey) << values.size();
    EXPECT_EQ(WindowSize().cx, 40);
  }
}

TEST_F(BitmapCtrlTest, ABitmapOutsideTheNamedLibraryComesFromTheLayoutLibrary) {
  SinglePicture({"pics.dll", "160"});
  Qvpf::CBitmapCtrl control(&owner, &data, dialog, "BMP_Picture");
  Init(control);
  EXPECT_TRUE(control.GetBitmapModule(160));
  // Init and the call above together make just these two requests, the named library first.
  // Checked before GetBitmapSize so that a lookup made there could not add to the list.
  EXPECT_EQ(data.looked_up, (std::vector<std::u16string>{u"pics.dll", u"qvs_lay.dll"}));
  RECT size{};
  EXPECT_TRUE(control.GetBitmapSize(size));
  EXPECT_EQ(size.right, 10);
  EXPECT_EQ(size.bottom, 10);
}

class MixedImageTest : public BitmapCtrlTest {
 protected:
  void SetUp() override {
    BitmapCtrlTest::SetUp();
    auto& f = data.features["Picture"];
    f.attributes["*ImageMixed:"] = {"True"};
    f.options = {{"A", u"A"}, {"B", u"B"}, {"C", u"C"}};
    // No library is called "x", so these bitmaps are found only through the layout library.
    f.option_attributes["A"] = {{"*Bitmap:", {"x", "160"}}, {"*XOffset:", {"2"}}, {"*YOffset:", {"3"}}};
    f.option_attributes["B"] = {{"*Bitmap:", {"x", "161"}}, {"*XOffset:", {"20"}}, {"*YOffset:", {"1"}}};
    f.option_attributes["C"] = {{"*Bitmap:", {"x", "161"}}, {"*XOffset:", {"30"}}, {"*YOffset:", {"4"}}};
    data.settings["Picture"] = "B";
    // Wide and high enough for every layer: C's bar of 4 x 2 at (30, 4) ends well inside 40 x 20.
    MoveWindow(picture, 0, 0, 40, 20, FALSE);
  }
};

TEST_F(MixedImageTest, OnlyTheHiddenOptionsAreLayersInOptionOrder) {
  // B stays out of the layers although it is the current setting, because it is not hidden. The
  // layers are therefore A and then C.
  data.features["Picture"].option_kinds = {{"A", Qvpf::kConstraintHide}, {"C", Qvpf::kConstraintHide}};
  Qvpf::CBitmapCtrl control(&owner, &data, dialog, "BMP_Picture");
  Init(control);
  Paint();
  const auto& layers = control.GetLayers();
  ASSERT_EQ(layers.size(), 2u);
  EXPECT_EQ(layers[0]->bitmapId, 160u);
  EXPECT_EQ(layers[0]->x, 2);
  EXPECT_EQ(layers[0]->y, 3);
  EXPECT_EQ(layers[1]->bitmapId, 161u);
  EXPECT_EQ(layers[1]->x, 30);
  EXPECT_EQ(layers[1]->y, 4);
}

TEST_F(MixedImageTest, MagentaIsTransparent) {
  data.features["Picture"].option_kinds = {{"A", Qvpf::kConstraintHide}};
  // Must come before the paint: transparent pixels can only be recognised against a known colour.
  FillWindow(kGrey);
  Qvpf::CBitmapCtrl control(&owner, &data, dialog, "BMP_Picture");
  Init(control);
  Paint();
  const plat::gdi::Raster* surface = plat::gdi::WindowSurface(picture);
  ASSERT_TRUE(surface);
  // Bitmap 160 at (2, 3): blue on x 5..8, y 6..9; its magenta border and
  // everything around it show the grey behind.
  for (int y = 0; y < 20; ++y) {
    // The assertion stops at the first wrong pixel instead of reporting up to 800 of them.
    for (int x = 0; x < 40; ++x) {
      const bool inside = x >= 5 && x < 9 && y >= 6 && y < 10;
      ASSERT_EQ(surface->At(x, y) & 0xFFFFFF, inside ? kBlue : kGrey) << x << "," << y;
    }
  }
}

TEST_F(MixedImageTest, ARefreshOnlyInvalidatesWhenSomethingChanged) {
  Qvpf::CBitmapCtrl control(&owner, &data, dialog, "BMP_Picture");
  Init(control);
  Qvpf::CMsgInfo refresh(Qvpf::kMsgRefresh, 0, 0, dialog);
  // Init has already taken in setting B, so the first refresh finds nothing new. The change to C
  // is written straight into the data, and Update reports it with 1.
  EXPECT_EQ(control.Update(refresh), 0);
  data.settings["Picture"] = "C";
  EXPECT_EQ(control.Update(refresh), 1);
}

class SelectOptionTest : public BitmapCtrlTest {
 protected:
  void SetUp() override {
    BitmapCtrlTest::SetUp();
    data.layout["BMP_Picture"] = FakeItem(21, "Picture", 10);
    auto& f = data.features["Picture"];
    f.options = {{"A", u"A"}, {"B", u"B"}, {"C", u"C"}};
    // The three options share one picture, so a step shows in the setting and not in the drawing.
    for (const char* o : {"A", "B", "C"}) f.option_attributes[o]["*Bitmap:"] = {"pics.dll", "151"};
    data.settings["Picture"] = "B";
  }
};

TEST_F(SelectOptionTest, AClickStepsToTheNextOptionAndWrapsAround) {
  Qvpf::CCtrCreator creator(&owner, &data);
  auto made = creator.CreateStandardControl("BMP_Picture", dialog, "");
  // Borrowed from the smart pointer above, which must stay alive while the window receives clicks.
  auto* control = dynamic_cast<Qvpf::CSelectOptionBitmap*>(made.get());
  ASSERT_TRUE(control);
  Init(*control);
  Qvpf::CMsgInfo refresh(Qvpf::kMsgRefresh, 0, 0, dialog);
  // Starting from B, the first click gives C and the second wraps round to A.
  EXPECT_EQ(SendMessageW(picture, WM_LBUTTONDOWN, 0, 0), 1);
  EXPECT_EQ(data.settings["Picture"], "C");
  EXPECT_TRUE(control->SelectionChanged());
  EXPECT_EQ(control->Update(refresh), 1);
  // The flag set by a click lasts until Update has dealt with it.
  EXPECT_FALSE(control->SelectionChanged());
  EXPECT_EQ(SendMessageW(picture, WM_LBUTTONDOWN, 0, 0), 1);
  EXPECT_EQ(data.settings["Picture"], "A");
  EXPECT_EQ(data.changes, (std::vector<std::string>{"Picture=C", "Picture=A"}));
  // Delivers whatever the clicks posted while the control and its dialog still exist.
  plat::PumpMessages();
}

TEST_F(SelectOptionTest, ARefusedChoiceChangesNothing) {
  // Refusals are written as feature=option, like the entries in the list of changes.
  data.refused.insert("Picture=C");
  Qvpf::CSelectOptionBitmap control(&owner, &data, dialog, "BMP_Picture");
  Init(control);
  Qvpf::CMsgInfo click(WM_LBUTTONDOWN, 0, 0, dialog);
  // The click still counts as handled and returns 1, though the setting stays at B and no refresh
  // follows. OnClick is called directly so that the message's refresh flag can be read.
  EXPECT_EQ(control.OnClick(click), 1);
  EXPECT_EQ(data.settings["Picture"], "B");
  EXPECT_FALSE(control.SelectionChanged());
  EXPECT_FALSE(click.refresh_posted);
}

TEST_F(SelectOptionTest, TheFactoryChoosesTheClickFamilyByAction) {
  Qvpf::CCtrCreator creator(&owner, &data);
  data.features["Picture"].attributes["*Action:"] = {"OpenDialog", "DLG_D001_Test"};
  // The temporary control lives to the end of this statement, long enough for the cast to be
  // tested.
  EXPECT_TRUE(dynamic_cast<Qvpf::CActionBitmap*>(creator.CreateStandardControl("BMP_Picture", dialog, "").get()));
  data.features["Picture"].attributes.clear();
  data.features["Picture"].options.clear();
  auto plain = creator.CreateStandardControl("BMP_Picture", dialog, "");
  ASSERT_TRUE(dynamic_cast<Qvpf::CClickBitmap*>(plain.get()));
  // A cast to a base class also succeeds for derived objects, so this second check is what rules
  // out the option-stepping class.
  EXPECT_FALSE(dynamic_cast<Qvpf::CSelectOptionBitmap*>(plain.get()));
  data.layout["BMP_Picture"].type = 20;
  auto still = creator.CreateStandardControl("BMP_Picture", dialog, "");
  ASSERT_TRUE(dynamic_cast<Qvpf::CBitmapCtrl*>(still.get()));
  EXPECT_FALSE(dynamic_cast<Qvpf::CClickBitmap*>(still.get()));
}

TEST_F(SelectOptionTest, AnActionPictureWithAnotherActionOnlyRefreshes) {
  data.features["Picture"].attributes["*Action:"] = {"OpenWeb", "x"};
  Qvpf::CActionBitmap control(&owner, &data, dialog, "BMP_Picture");
  Init(control);
  Qvpf::CMsgInfo click(WM_LBUTTONDOWN, 0, 0, dialog);
  EXPECT_EQ(control.OnClick(click), 1);
  EXPECT_TRUE(click.refresh_posted);
  EXPECT_TRUE(data.changes.empty());
  plat::PumpMessages();
  // Removed after Init, yet the next click already does nothing: the action is looked up at click
  // time, not remembered.
  data.features["Picture"].attributes.clear();
  Qvpf::CMsgInfo second(WM_LBUTTONDOWN, 0, 0, dialog);
  EXPECT_EQ(control.OnClick(second), 1);
  EXPECT_FALSE(second.refresh_posted) << "no action: nothing happens";
}

}  // namespace
