// The harness plays a whole job on the stub plug-in: the spooled bytes are
// the stub's own, they read as PCL XL, and the core's calls come in the
// core's order.
#include "support/render_harness/render_harness.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "platform/spooler.h"
#include "support/render_harness/stub_render_plugin.h"

namespace qvtest::render {
namespace {

using namespace plat::ddi;

// Run drives both pages through the stub, which keeps a copy of each byte string it managed to
// write. Comparing that copy with the spooler's bytes shows that nothing was lost, added or
// reordered on the way, and the decoder then judges the same bytes independently.
TEST(RenderHarness, AWholeJobOnTheStubSpoolsTheStubsBytesAsValidPclXl) {
  CoreDriverHarness harness(StubDllGetClassObject);
  const JobResult job = harness.Run({
      [](CoreDriverHarness& h) {
        Path path;
        // The corners are whole device pixels. They reach the stub as 28.4 fixed-point bounds, so
        // 10 arrives as 160 and goes out as 160 >> 4 = 10, which is why the decoded box below
        // holds exactly 10, 20, 110, 220.
        path.Rectangle(10, 20, 110, 220);
        EXPECT_TRUE(h.FillPath(path, Clip::Trivial(), Brush::Solid(0)));
      },
      [](CoreDriverHarness& h) {
        // PASSTHROUGH as ExtEscape hands it on: a 16-bit length, then the bytes.
        EXPECT_EQ(h.Escape(19, {3, 0, 'a', 'b', 'c'}), 1u);
        std::vector<BYTE> out;
        // The four input bytes are the number 19 as a low-byte-first DWORD. The answer is the
        // return value; the stub leaves the output buffer alone.
        EXPECT_EQ(h.Escape(8, {19, 0, 0, 0}, &out, 4), 1u);  // QUERYESCSUPPORT of PASSTHROUGH
      },
  });
  ASSERT_TRUE(job.ok) << job.error;
  EXPECT_EQ(job.bytes, StubState().written);
  ASSERT_TRUE(job.decoded.ok) << job.decoded.error;
  EXPECT_EQ(job.decoded.OperatorNames(),
            "BeginSession OpenDataSource BeginPage SetBrushSource SetPenSource Rectangle EndPage "
            "BeginPage PassThrough EndPage CloseDataSource EndSession");
  EXPECT_EQ(job.decoded.pages, 2);
  const pclxl::Value* box = job.decoded.All(pclxl::op::kRectangle)[0]->Find(pclxl::attr::kBoundingBox);
  ASSERT_NE(box, nullptr);
  EXPECT_EQ(box->numbers, (std::vector<double>{10, 20, 110, 220}));
  EXPECT_EQ(job.decoded.All(pclxl::op::kPassThrough)[0]->data, (std::vector<BYTE>{'a', 'b', 'c'}));
  // Operation 0 is BeginSession. Its units come from JobSpec's default dpi of 300, which the stub
  // picks up from GDIINFO in EnablePDEV and writes in its start-of-document bytes.
  EXPECT_EQ(job.decoded.operations[0].Find(pclxl::attr::kUnitsPerMeasure)->Int(0), 300);

  // The core's order of calls.
  const std::vector<std::string> expected = {"DllGetClassObject",
                                             "CreateInstance",
                                             "GetInfo(1)",
                                             "GetInfo(3)",
                                             "GetInfo(5)",
                                             "EnableDriver",
                                             "PublishDriverInterface(IPrintOemDriverUni)",
                                             "PublishDriverInterface(IPrintCoreHelperUni)",
                                             "DevMode(1)",
                                             "DevMode(2)",
                                             "GetPDEVAdjustment(8)",
                                             "GetPDEVAdjustment(16)",
                                             "EnablePDEV",
                                             "DrvStartDoc",
                                             "DrvStartPage",
                                             "DrvFillPath",
                                             "DrvSendPage",
                                             "DrvStartPage",
                                             "DrvEscape(19)",
                                             "DrvEscape(8)",
                                             "DrvSendPage",
                                             "DrvEndDoc",
                                             "DisablePDEV",
                                             "DisableDriver",
                                             "Release"};
  // The whole vector is compared, so an extra, missing or swapped call fails the test as well as a
  // wrong one.
  EXPECT_EQ(job.calls, expected);

  // What the plug-in was handed: both helpers, the resolution, its own default section.
  const StubRecord seen = StubState();
  EXPECT_TRUE(seen.oem_helper);
  EXPECT_TRUE(seen.core_helper);
  EXPECT_EQ(seen.publish_calls, 2);
  EXPECT_EQ(seen.gdi_resolution, 300u);
  EXPECT_EQ(seen.section_signature, kStubSignature);
  // EnablePDEV raises this count and DisablePDEV lowers it, so zero means that the job's device
  // context was freed.
  EXPECT_EQ(seen.pdevs, 0);

  // The spooler job carries the document and its pages.
  auto spooled = plat::spooler::FindJob(harness.job_id());
  ASSERT_TRUE(spooled);
  EXPECT_EQ(spooled->document, u"Harness job");
  EXPECT_EQ(spooled->pages, 2u);
  EXPECT_TRUE(spooled->ended);
}

// Clears the output pointer, then refuses every class. The code it returns is 0x80040111, the
// number the next test expects in the error text.
HRESULT NoSuchClass(REFCLSID, REFIID, void** object) {
  *object = nullptr;
  return CLASS_E_CLASSNOTAVAILABLE;
}

// The job stops at the first step, so the null page is never reached, no byte is spooled and the
// decoded result keeps its default ok of false.
TEST(RenderHarness, AFailedStepEndsTheJobWithItsReason) {
  CoreDriverHarness harness(NoSuchClass);
  const JobResult job = harness.Run({nullptr});
  EXPECT_FALSE(job.ok);
  EXPECT_EQ(job.error, "DllGetClassObject answered 0x80040111");
  EXPECT_TRUE(job.bytes.empty());
  EXPECT_FALSE(job.decoded.ok);
}

TEST(RenderHarness, TheSpoolHelperAndTheSpoolerSeeShortWritesAsTheCoreWould) {
  // A plug-in's FilterGraphics goes through the OEM driver helper, which
  // hands the bytes on to the spooler job.
  CoreDriverHarness harness(StubDllGetClassObject);
  ASSERT_TRUE(harness.Load()) << harness.Error();
  // The count fits the stub's writes: its StartDoc sends header and session as one write, and
  // FilterGraphics makes the second. The last argument is how many bytes that write still takes.
  plat::spooler::FailWriteCall(u"QV Render Harness", 2, DWORD{1});  // the job's second write
  ASSERT_TRUE(harness.EnablePDEV() && harness.StartDoc()) << harness.Error();
  BYTE band[] = {0x7F, 0x7F, 0x7F};
  EXPECT_EQ(harness.plugin()->FilterGraphics(harness.devobj(), band, 3), S_FALSE);  // the spooler took 1 of 3
  // The helper records the size it was asked to write, 3, not the 1 byte accepted. The document's
  // opening bytes are absent here because the stub sends them straight through WritePrinter.
  EXPECT_EQ(harness.oem_helper()->WriteSizes(), (std::vector<DWORD>{3}));
  // With ED_ABORTDOC the stub returns success without sending its closing operators, so the
  // cut-off stream gets no further write.
  ASSERT_TRUE(harness.EndDoc(ED_ABORTDOC));
  ASSERT_TRUE(harness.DisablePDEV());
  ASSERT_TRUE(harness.Unload());
}

}  // namespace
}  // namespace qvtest::render

namespace qvtest::render {
namespace {

// The steps are called one by one instead of through Run, because the checks have to look at the
// hooks and engine calls while a page is open.
TEST(RenderHarness, CallsThePlugInDidNotHookGoToTheEnginesFallBack) {
  CoreDriverHarness harness(StubDllGetClassObject);
  ASSERT_TRUE(harness.Load() && harness.EnablePDEV() && harness.StartDoc() && harness.StartPage()) << harness.Error();
  EXPECT_EQ(harness.Hook(INDEX_DrvBitBlt), nullptr);
  Surface bitmap = Surface::Bitmap(4, 4, BMF_24BPP);
  EXPECT_TRUE(harness.BitBlt(bitmap, {0, 0, 40, 40}, {0, 0}, Clip::Rect({0, 0, 40, 40}), Xlate::Trivial()));
  const auto calls = EngCalls();
  ASSERT_EQ(calls.size(), 1u);
  EXPECT_EQ(calls[0].name, "EngBitBlt");
  EXPECT_EQ(calls[0].source, bitmap.get());
  EXPECT_EQ(calls[0].destination, harness.surface());
  // 0xCCCC is BitBlt's default rop4, a plain source copy; the call above passes none, so the
  // default must arrive unchanged.
  EXPECT_EQ(calls[0].rop4, 0xCCCCu);
  Font font = Font::Load(DejaVuFile(), 40);
  GlyphRun::Spec text;
  text.text = u"Hi";
  EXPECT_FALSE(harness.TextOut(GlyphRun(font, text), font, Clip::Trivial(), Brush::Solid(0)));
  // The stub realises no brush: a pattern brush stays unrealised.
  Brush hatch = harness.PatternBrush(Surface::Bitmap(8, 8, BMF_1BPP), Xlate::Table({0, 0xFFFFFF}), 2);
  EXPECT_EQ(BRUSHOBJ_pvGetRbrush(hatch.get()), nullptr);
  // The stub's hook table has no DrvRealizeBrush entry, so no realisation is even attempted, as
  // opposed to attempted and refused.
  EXPECT_EQ(hatch.RealizeCalls(), 0);
  ASSERT_TRUE(harness.SendPage() && harness.EndDoc() && harness.DisablePDEV() && harness.Unload());
  // Neither the blit nor the text put anything in the stream, so this decodes a page holding only
  // BeginPage and EndPage.
  EXPECT_TRUE(pclxl::Decode(harness.Spooled()).ok);
}

}  // namespace
}  // namespace qvtest::render
