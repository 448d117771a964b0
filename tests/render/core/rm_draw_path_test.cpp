#include "render/core/graphics/rm_draw_path.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include "platform/memory.h"
#include "platform/winddi.h"
#include "render/core/graphics/rm_draw_state.h"
#include "render/core/rm_settings.h"
#include "rm_draw_test_util.h"

namespace {

namespace xl = qvtest::pclxl;
using plat::ddi::Brush;
using plat::ddi::Clip;
using plat::ddi::Path;
using plat::ddi::Surface;
using plat::ddi::Xform;

constexpr MIX kCopyPen = 0x0D0D;  // R2_COPYPEN for both

// The page frame's side, as the tests see it.
struct FakeFrame {
  int begins = 0;
  int flushes = 0;
  int begin_result = 0;
  float page[6] = {1, 0, 0, 1, 0, 0};
  std::vector<std::vector<float>> set;
};
FakeFrame* g_frame = nullptr;

int Begin(RmPDEV*) {
  ++g_frame->begins;
  return g_frame->begin_result;
}
int Flush(RmPDEV*, int) {
  ++g_frame->flushes;
  return 0;
}
int GetTransform(RmPDEV*, float m[6]) {
  std::copy(g_frame->page, g_frame->page + 6, m);
  return 0;
}
int SetTransform(RmPDEV*, const float m[6]) {
  g_frame->set.emplace_back(m, m + 6);
  std::copy(m, m + 6, g_frame->page);
  return 0;
}

class RmDrawPathTest : public qvtest::DrawFixture {
 protected:
  void SetUp() override {
    DrawFixture::SetUp();
    plugin_.manager = &manager_;
    manager_.ints = {{20, 600}, {348, 300}};
    RmDdmInitCache(&pdev_, false);
    pdev_.heap = HeapCreate(0, 0, 0);
    RmResetRenderClip(&pdev_);
    g_frame = &frame_;
    pdev_.draw.services = RmPageServices{Begin, Flush, GetTransform, SetTransform};
    surface_ = Surface::Device(1000, 1000, reinterpret_cast<DHPDEV>(&pdev_));
  }
  void TearDown() override {
    RmResetRenderClip(&pdev_);
    HeapDestroy(pdev_.heap);
    g_frame = nullptr;
    DrawFixture::TearDown();
  }
  BOOL Fill(Path& path, CLIPOBJ* clip, FLONG options = FP_ALTERNATEMODE) {
    return RmDrawPath(surface_.get(), path.get(), clip, nullptr, nullptr, nullptr, grey_.get(), nullptr, kCopyPen,
                      options, kRmPathFill);
  }
  BOOL Stroke(Path& path, LINEATTRS* line, XFORMOBJ* xform = nullptr) {
    return RmDrawPath(surface_.get(), path.get(), trivial_.get(), xform, grey_.get(), line, nullptr, nullptr, kCopyPen,
                      0, kRmPathStroke);
  }
  static const xl::Operation* Find(const std::vector<xl::Operation>& ops, std::uint8_t code) {
    for (const auto& op : ops)
      if (op.code == code) return &op;
    return nullptr;
  }

  qvtest::FakeDdmManager manager_;
  FakeFrame frame_;
  Surface surface_;
  Brush grey_ = Brush::Solid(0x00808080);
  Clip trivial_ = Clip::Trivial();
};

TEST_F(RmDrawPathTest, FilledRectangleIsOneRectangleWithNullPen) {
  Path path;
  path.Rectangle(10, 10, 50, 30);
  ASSERT_EQ(Fill(path, trivial_.get()), TRUE);
  const auto ops = Ops();
  std::string names;
  for (const auto& op : ops) names += (names.empty() ? "" : " ") + op.Name();
  EXPECT_EQ(names,
            "SetClipToPage SetROP SetPaintTxMode SetSourceTxMode SetColorSpace SetBrushSource SetFillMode "
            "SetPenSource Rectangle");
  EXPECT_EQ(ops[1].Find(xl::attr::kROP3)->Int(), 0xF0);
  EXPECT_EQ(ops[5].Find(xl::attr::kGrayLevel)->Int(), 128);
  EXPECT_EQ(ops[6].Find(xl::attr::kFillMode)->Int(), 1);
  EXPECT_TRUE(ops[7].Has(xl::attr::kNullPen));
  EXPECT_EQ(ops[8].Find(xl::attr::kBoundingBox)->numbers, (std::vector<double>{10, 10, 50, 30}));
  EXPECT_EQ(frame_.begins, 1);
  EXPECT_EQ(frame_.flushes, 1);
}

// A rectangle cut by a rectangular clip is drawn as its intersection,
// without any clip.
TEST_F(RmDrawPathTest, RectangleCutByAClipIsTheIntersection) {
  Clip rect = Clip::Rect({0, 0, 30, 100});
  Path path;
  path.Rectangle(10, 10, 50, 30);
  ASSERT_EQ(Fill(path, rect.get(), FP_WINDINGMODE), TRUE);
  const auto ops = Ops();
  EXPECT_EQ(Find(ops, xl::op::kSetClipRectangle), nullptr);
  EXPECT_EQ(Find(ops, xl::op::kSetFillMode)->Find(xl::attr::kFillMode)->Int(), 0);
  EXPECT_EQ(Find(ops, xl::op::kRectangle)->Find(xl::attr::kBoundingBox)->numbers,
            (std::vector<double>{10, 10, 30, 30}));
  // A fill option other than the two modes fails.
  EXPECT_EQ(Fill(path, rect.get(), 3), FALSE);
}

// A dashed stroke of the same rectangle is a general path; a cosmetic
// style unit is 24 steps of 1/600 inch.
TEST_F(RmDrawPathTest, DashedStrokeIsAGeneralPath) {
  Path path;
  path.Rectangle(10, 10, 50, 30);
  LINEATTRS line = plat::ddi::CosmeticLine(1);
  FLOAT_LONG style[2];
  style[0].l = 3;
  style[1].l = 1;
  line.cstyle = 2;
  line.pstyle = style;
  ASSERT_EQ(Stroke(path, &line), TRUE);
  const auto ops = Ops();
  const auto* dash = Find(ops, xl::op::kSetLineDash);
  ASSERT_NE(dash, nullptr);
  EXPECT_EQ(dash->Find(xl::attr::kLineDashStyle)->numbers, (std::vector<double>{72, 24}));
  ASSERT_NE(Find(ops, xl::op::kPaintPath), nullptr);
  EXPECT_EQ(Find(ops, xl::op::kRectangle), nullptr);
  EXPECT_TRUE(Find(ops, xl::op::kSetBrushSource)->Has(xl::attr::kNullBrush));
  EXPECT_EQ(Find(ops, xl::op::kSetPenWidth)->Find(xl::attr::kPenWidth)->Int(), 1);

  // With the start gap the last entry comes first and moves the offset.
  line.fl |= LA_STARTGAP;
  line.elStyleState.l = 2;
  ASSERT_EQ(Stroke(path, &line), TRUE);
  const auto again = Ops();
  dash = Find(again, xl::op::kSetLineDash);
  ASSERT_NE(dash, nullptr);
  EXPECT_EQ(dash->Find(xl::attr::kLineDashStyle)->numbers, (std::vector<double>{24, 72}));
  EXPECT_EQ(dash->Find(xl::attr::kDashOffset)->Int(), 72);  // 24 x (2 + 1)
}

TEST_F(RmDrawPathTest, EllipsesFilledAndStroked) {
  Path ellipse;
  ellipse.Ellipse(10, 20, 110, 70);
  ASSERT_EQ(Fill(ellipse, trivial_.get()), TRUE);
  auto ops = Ops();
  const auto* e = Find(ops, xl::op::kEllipse);
  ASSERT_NE(e, nullptr);
  EXPECT_EQ(e->Find(xl::attr::kBoundingBox)->numbers, (std::vector<double>{10, 20, 110, 70}));
  LINEATTRS geometric = plat::ddi::GeometricLine(4.0f);
  ASSERT_EQ(Stroke(ellipse, &geometric), TRUE);
  ops = Ops();
  EXPECT_EQ(Find(ops, xl::op::kEllipse), nullptr);
  EXPECT_NE(Find(ops, xl::op::kBezierRelPath), nullptr);
  EXPECT_EQ(Find(ops, xl::op::kSetLineJoin)->Find(xl::attr::kLineJoinStyle)->Int(), 1);
  EXPECT_EQ(Find(ops, xl::op::kSetLineCap)->Find(xl::attr::kLineCapStyle)->Int(), 1);
  EXPECT_EQ(Find(ops, xl::op::kSetMiterLimit)->Find(xl::attr::kMiterLength)->Int(), 10);
  EXPECT_EQ(Find(ops, xl::op::kSetPenWidth)->Find(xl::attr::kPenWidth)->Int(), 4);
  LINEATTRS cosmetic = plat::ddi::CosmeticLine(1);
  ASSERT_EQ(Stroke(ellipse, &cosmetic), TRUE);
  ops = Ops();
  EXPECT_EQ(pdev_.gstate.brush.kind, kRmSourceNull);  // kept from the stroke before
  EXPECT_NE(Find(ops, xl::op::kEllipse), nullptr);
}

TEST_F(RmDrawPathTest, ZeroAreaRectangleStrokeUsesARoundJoin) {
  Path dot;
  dot.Rectangle(10, 10, 10, 10);
  LINEATTRS line = plat::ddi::GeometricLine(2.5f, JOIN_MITER, ENDCAP_SQUARE, 0.5f);
  ASSERT_EQ(Stroke(dot, &line), TRUE);
  const auto ops = Ops();
  EXPECT_EQ(Find(ops, xl::op::kSetLineJoin)->Find(xl::attr::kLineJoinStyle)->Int(), 1);
  EXPECT_EQ(Find(ops, xl::op::kSetLineCap)->Find(xl::attr::kLineCapStyle)->Int(), 2);
  EXPECT_EQ(Find(ops, xl::op::kSetMiterLimit)->Find(xl::attr::kMiterLength)->Int(), 1);
  EXPECT_EQ(Find(ops, xl::op::kSetPenWidth)->Find(xl::attr::kPenWidth)->Int(), 3);  // 2.5 rounds up
  EXPECT_EQ(Find(ops, xl::op::kRectangle)->Find(xl::attr::kBoundingBox)->numbers,
            (std::vector<double>{10, 10, 10, 10}));
  EXPECT_EQ(line.eMiterLimit, 1.0f);  // also in the caller's attributes

  // A miter limit that is no whole number goes as the nearer whole one: the
  // protocol's MiterLength is an integer.
  Path box;
  box.Rectangle(0, 0, 9, 9);
  LINEATTRS miter = plat::ddi::GeometricLine(1.0f, JOIN_MITER, ENDCAP_BUTT, 2.5f);
  ASSERT_EQ(Stroke(box, &miter), TRUE);
  const auto more = Ops();
  EXPECT_EQ(Find(more, xl::op::kSetMiterLimit)->Find(xl::attr::kMiterLength)->Int(), 3);
  EXPECT_EQ(Find(more, xl::op::kSetLineJoin)->Find(xl::attr::kLineJoinStyle)->Int(), 0);
  EXPECT_EQ(Find(more, xl::op::kSetLineCap)->Find(xl::attr::kLineCapStyle)->Int(), 0);
}

// A geometric pen under a uniform scale widens; under any other transform
// the stroke is painted under the pen's transform and the page's comes back.
TEST_F(RmDrawPathTest, GeometricPensUnderTransforms) {
  Path line;
  line.MoveTo(0, 0).LineTo(160, 160);
  LINEATTRS pen = plat::ddi::GeometricLine(3.0f);
  Xform twice(XFORML{2, 0, 0, 2, 0, 0});
  ASSERT_EQ(Stroke(line, &pen, twice.get()), TRUE);
  EXPECT_EQ(Find(Ops(), xl::op::kSetPenWidth)->Find(xl::attr::kPenWidth)->Int(), 6);
  EXPECT_TRUE(frame_.set.empty());

  Xform sheared(XFORML{1, 0.5f, 0, 1, 0, 0});
  frame_.page[4] = 100;
  ASSERT_EQ(Stroke(line, &pen, sheared.get()), TRUE);
  ASSERT_EQ(frame_.set.size(), 2u);
  EXPECT_EQ(frame_.set[0], (std::vector<float>{1, 0.5f, 0, 1, 100, 0}));
  EXPECT_EQ(frame_.set[1], (std::vector<float>{1, 0, 0, 1, 100, 0}));
  EXPECT_EQ(Find(Ops(), xl::op::kSetPenWidth)->Find(xl::attr::kPenWidth)->Int(), 3);

  const float a[6] = {2, 0, 0, 3, 1, 1}, b[6] = {0, 1, -1, 0, 5, 6};
  float product[6];
  RmMultiplyXform(a, b, product);
  EXPECT_EQ(std::vector<float>(product, product + 6), (std::vector<float>{0, 2, -3, 0, 4, 7}));
}

// Path points in 28.4 fixed point become the nearest whole pixel, not the
// one to their upper left: a square with its corners at 1000.75 px is the
// rectangle (1001, 1001, 1101, 1101); a general path starts at the rounded
// point.
TEST_F(RmDrawPathTest, PathCoordinatesAreRoundedToThePixel) {
  Path square;  // 1000.75 .. 1100.75 px
  square.MoveTo(16012, 16012).LineTo(17612, 16012).LineTo(17612, 17612).LineTo(16012, 17612).Close();
  ASSERT_EQ(Fill(square, trivial_.get()), TRUE);
  auto ops = Ops();
  ASSERT_NE(Find(ops, xl::op::kRectangle), nullptr);
  EXPECT_EQ(Find(ops, xl::op::kRectangle)->Find(xl::attr::kBoundingBox)->numbers,
            (std::vector<double>{1001, 1001, 1101, 1101}));

  struct Case {
    FIX x, y;
    double px, py;  // the pixel it rounds to
  } cases[] = {
      {16012, 16012, 1001, 1001},  // .75 goes up
      {16004, 16003, 1000, 1000},  // .25 goes down, .1875 too
      {168, 167, 11, 10},          // 10.5 goes up, 10.4375 down
      {-8, -9, 0, -1},             // -0.5 goes up, -0.5625 down
  };
  for (const Case& c : cases) {
    Path triangle;
    triangle.MoveTo(c.x, c.y).LineTo(c.x + 320, c.y).LineTo(c.x, c.y + 320).Close();
    ASSERT_EQ(Fill(triangle, trivial_.get()), TRUE);
    ops = Ops();
    const auto* cursor = Find(ops, xl::op::kSetCursor);
    ASSERT_NE(cursor, nullptr) << c.x;
    EXPECT_EQ(cursor->Find(xl::attr::kPoint)->numbers, (std::vector<double>{c.px, c.py})) << c.x << " " << c.y;
  }
}

// The PCL XL interpreter beside the work tree (the machine's shared tools);
// empty when it is not there.
std::string Interpreter() {
  for (const char* up : {"/../shared", "/../../shared"}) {
    const std::string path = std::string(QV_SOURCE_DIR) + up + "/tools/pclxl-interpreter/gpcl6";
    if (::access(path.c_str(), X_OK) == 0) return path;
  }
  return {};
}

// The grey levels of one row of the job's first page as the interpreter
// renders it at 600 dpi; empty when it does not render (its messages in
// *log).
std::vector<int> RenderedRow(const std::string& interpreter, const std::vector<BYTE>& job, int row, std::string* log) {
  char folder[] = "/tmp/qv-path-round-XXXXXX";
  if (!::mkdtemp(folder)) return {};
  const std::string dir = folder, job_file = dir + "/job.pxl", page = dir + "/page.pgm";
  std::ofstream(job_file, std::ios::binary)
      .write(reinterpret_cast<const char*>(job.data()), static_cast<std::streamsize>(job.size()));
  const std::string command = "'" + interpreter + "' -q -dNOPAUSE -dBATCH -sDEVICE=pgmraw -r600 -sOutputFile='" + page +
                              "' '" + job_file + "' > '" + dir + "/log' 2>&1";
  std::vector<int> levels;
  if (std::system(command.c_str()) == 0) {
    std::ifstream in(page, std::ios::binary);
    // "P5", width, height and 255, with "#" comment lines between them.
    std::string magic;
    int width = 0, height = 0, max = 0;
    auto number = [&in](int& value) {
      while (in >> std::ws && in.peek() == '#') in.ignore(1 << 20, '\n');
      in >> value;
    };
    in >> magic;
    number(width);
    number(height);
    number(max);
    in.get();
    if (magic == "P5" && max == 255 && row < height) {
      in.seekg(static_cast<std::streamoff>(row) * width, std::ios::cur);
      std::string line(static_cast<std::size_t>(width), '\0');
      if (in.read(line.data(), width))
        for (char c : line) levels.push_back(static_cast<unsigned char>(c));
    }
  }
  std::ifstream log_in(dir + "/log");
  log->assign(std::istreambuf_iterator<char>(log_in), {});
  for (const char* name : {"/job.pxl", "/page.pgm", "/log"}) std::remove((dir + name).c_str());
  ::rmdir(folder);
  return levels;
}

// The interpreter paints the rounded square: across row 1050 the fill starts
// at column 1001 (1000.75 rounded), not at 1000.
TEST_F(RmDrawPathTest, TheInterpreterPaintsTheRoundedSquare) {
  const std::string interpreter = Interpreter();
  if (interpreter.empty()) GTEST_SKIP() << "the PCL XL interpreter is not on this machine";
  Path square;  // 1000.75 .. 1100.75 px
  square.MoveTo(16012, 16012).LineTo(17612, 16012).LineTo(17612, 17612).LineTo(16012, 17612).Close();
  ASSERT_EQ(Fill(square, trivial_.get()), TRUE);
  std::string log;
  const std::vector<int> row = RenderedRow(interpreter, PageStream(Fresh()), 1050, &log);
  ASSERT_GT(row.size(), 1200u) << log;
  EXPECT_EQ(row[999], 255);
  EXPECT_EQ(row[1000], 255) << "column 1000 is outside the square";
  EXPECT_LT(row[1001], 200) << "column 1001 is inside";
  EXPECT_LT(row[1099], 200);
  EXPECT_EQ(row[1102], 255);
}

// A geometric pen's width is the nearest whole pixel: a 1.9-pixel line is 2
// wide, a 2.4-pixel one 2, a 0.4-pixel one 0 (the thinnest the printer
// has).  Each width differs from the one before: an unchanged width is not
// written again.
TEST_F(RmDrawPathTest, GeometricPenWidthIsRounded) {
  struct Case {
    float width;
    int expected;
  } cases[] = {{1.9f, 2}, {0.4f, 0}, {2.4f, 2}, {2.5f, 3}, {7.0f, 7}};
  Path line;
  line.MoveTo(0, 0).LineTo(160, 160);
  for (const Case& c : cases) {
    LINEATTRS pen = plat::ddi::GeometricLine(c.width);
    ASSERT_EQ(Stroke(line, &pen), TRUE);
    const auto ops = Ops();
    ASSERT_NE(Find(ops, xl::op::kSetPenWidth), nullptr) << c.width;
    EXPECT_EQ(Find(ops, xl::op::kSetPenWidth)->Find(xl::attr::kPenWidth)->Int(), c.expected) << c.width;
  }
}

TEST_F(RmDrawPathTest, SuppressedSkippedAndFailedPages) {
  Path path;
  path.Rectangle(10, 10, 50, 30);
  pdev_.draw.page_flags = kRmPageDrawingSuppressed;
  EXPECT_EQ(Fill(path, trivial_.get()), FALSE);
  pdev_.draw.page_flags = kRmPageDrawingSkipped;
  EXPECT_EQ(Fill(path, trivial_.get()), TRUE);
  EXPECT_TRUE(Fresh().empty());
  pdev_.draw.page_flags = 0;
  frame_.begin_result = -1;
  EXPECT_EQ(Fill(path, trivial_.get()), FALSE);
  EXPECT_TRUE(Fresh().empty());
  Surface stranger = Surface::Device(10, 10, nullptr);
  EXPECT_EQ(RmDrawPath(stranger.get(), path.get(), nullptr, nullptr, nullptr, nullptr, grey_.get(), nullptr, kCopyPen,
                       FP_ALTERNATEMODE, kRmPathFill),
            FALSE);
}

// In a stamp layer every drawing is done twice: the overlay's two passes.
TEST_F(RmDrawPathTest, StampLayerDrawsTwice) {
  pdev_.draw.stamp = RmStampState{1, 0, 1, 0, 0, 1};
  Path path;
  path.Rectangle(10, 10, 50, 30);
  ASSERT_EQ(Fill(path, trivial_.get()), TRUE);
  int rectangles = 0;
  std::vector<long long> rops;
  for (const auto& op : Ops()) {
    if (op.code == xl::op::kRectangle) ++rectangles;
    if (op.code == xl::op::kSetROP) rops.push_back(op.Find(xl::attr::kROP3)->Int());
  }
  EXPECT_EQ(rectangles, 2);
  EXPECT_EQ(rops, (std::vector<long long>{0xF0, 0xA0, 0xF0, 0xFA}));
}

}  // namespace
