// The render core's text with downloaded TrueType fonts.
// - A page of 3000 distinct glyphs in lines of 100 (as a CJK page sends
//   them), beside writing the same glyph outlines to the stream as they lie
//   in the font: "x_outlines" is the time of the whole text path over the
//   plain copy, "bytes" over "peer_bytes" what the font headers, the codes
//   and the text operators add.
// - 100 pages with three TrueType fonts, whose fonts go at each page end and
//   are sent again on the next, beside the same pages with the fonts kept
//   for the whole job: "bytes_per_page" and "kept_bytes_per_page".
#include <benchmark/benchmark.h>

#include <algorithm>
#include <string>
#include <vector>

#include "bench_support.h"
#include "platform/layer.h"
#include "platform/memory.h"
#include "platform/winddi.h"
#include "render/core/rm_base.h"
#include "render/core/stream/rm_stream.h"
#include "render/core/text/rm_font_list.h"
#include "render/core/text/rm_text_out.h"
#include "render/core/text/rm_truetype.h"

namespace {

using plat::ddi::Font;
using plat::ddi::GlyphRun;

constexpr const WCHAR* kFile = u"C:\\bench_text.bin";

struct TextPage {
  RmPDEV pdev{};
  plat::ddi::Surface surface;
  plat::ddi::Clip clip = plat::ddi::Clip::Trivial();
  plat::ddi::Brush black = plat::ddi::Brush::Solid(0);
  TextPage() {
    plat::ResetAll();
    RmCreateLocks();
    RmSignPdev(&pdev);
    pdev.heap = HeapCreate(0, 0, 0);
    RmCreateOutputStream(&pdev);
    surface = plat::ddi::Surface::Device(5000, 7000, reinterpret_cast<DHPDEV>(&pdev));
  }
  ~TextPage() {
    RmForgetDownloadedFonts(&pdev);
    RmFreeOutputStream(&pdev);
    HeapDestroy(pdev.heap);
  }
  bool Text(const GlyphRun& run, const Font& font) {
    return RmTextOut(surface.get(), run.get(), font.get(), clip.get(), nullptr, nullptr, black.get(), nullptr, nullptr,
                     0x0D0D) == TRUE;
  }
  template <class Fn>
  DWORD IntoFile(Fn&& fn) {
    RmStreamOpenFile(pdev.stream, kFile);
    RmResetGraphicsState(&pdev);
    fn();
    RmStreamCloseFile(pdev.stream);
    return RmGetFileSize(kFile);
  }
};

void BM_PageOfDistinctGlyphs(benchmark::State& state) {
  TextPage page;
  Font font = Font::Load(plat::ddi::DejaVuFile(), 40);
  // 3000 characters with distinct glyphs.
  std::u16string chars;
  std::vector<HGLYPH> seen;
  for (char32_t c = 0x21; c < 0xFFFF && chars.size() < 3000; ++c) {
    if (c >= 0xD800 && c < 0xE000) continue;
    const HGLYPH g = font.GlyphOf(c);
    if (g == 0 || std::find(seen.begin(), seen.end(), g) != seen.end()) continue;
    seen.push_back(g);
    chars.push_back(static_cast<char16_t>(c));
  }
  std::vector<GlyphRun> lines;
  for (std::size_t i = 0; i < chars.size(); i += 100)
    lines.emplace_back(font, GlyphRun::Spec{chars.substr(i, 100), {100, static_cast<LONG>(100 + 50 * (i / 100))}});
  RmTtFontInfo info{};
  ULONG size = 0;
  const auto* data = static_cast<const BYTE*>(FONTOBJ_pvTrueTypeFontFile(font.get(), &size));
  RmTtReadTables(data, size, u"DejaVu Sans", &info);
  DWORD bytes = 0, peer_bytes = 0;
  bool ok = true;
  qvbench::SideBySide(
      state, "outlines",
      [&] {
        bytes = page.IntoFile([&] {
          for (const GlyphRun& line : lines) ok = page.Text(line, font) && ok;
          RmRemoveDownloadedFonts(&page.pdev);
        });
      },
      [&] {
        peer_bytes = page.IntoFile([&] {
          for (HGLYPH g : seen) {
            const BYTE* glyph = nullptr;
            DWORD length = 0;
            bool composite = false;
            if (RmTtLocateGlyph(&info, static_cast<WORD>(g), &glyph, &length, &composite) == 0 && length)
              RmStreamWriteBytes(&page.pdev, length, glyph);
          }
        });
      });
  state.counters["glyphs"] = static_cast<double>(seen.size());
  state.counters["bytes"] = bytes;
  state.counters["peer_bytes"] = peer_bytes;
  if (!ok || seen.size() < 3000 || bytes <= peer_bytes) state.SkipWithError("the page was not written");
}
BENCHMARK(BM_PageOfDistinctGlyphs)->UseManualTime()->Unit(benchmark::kMillisecond);

void BM_HundredPagesOfThreeFonts(benchmark::State& state) {
  TextPage page;
  const Font fonts[3] = {Font::Load(plat::ddi::DejaVuFile(), 50),
                         Font::Load(plat::ddi::DejaVuFile("DejaVuSerif.ttf"), 40),
                         Font::Load(plat::ddi::DejaVuFile("DejaVuSansMono.ttf"), 30)};
  std::vector<GlyphRun> lines;
  for (int i = 0; i < 3; ++i)
    lines.emplace_back(fonts[i],
                       GlyphRun::Spec{u"The quick brown fox jumps over the lazy dog 0123456789", {200, 300 + 100 * i}});
  constexpr int kPages = 100;
  auto job = [&](bool each_page) {
    return page.IntoFile([&] {
      for (int p = 0; p < kPages; ++p) {
        for (int i = 0; i < 3; ++i) page.Text(lines[i], fonts[i]);
        if (each_page) {
          RmRemoveDownloadedFonts(&page.pdev);
          RmResetGraphicsState(&page.pdev);
        }
      }
      RmRemoveDownloadedFonts(&page.pdev);
    });
  };
  DWORD bytes = 0, kept = 0;
  qvbench::SideBySide(
      state, "kept", [&] { bytes = job(true); }, [&] { kept = job(false); });
  state.counters["bytes_per_page"] = static_cast<double>(bytes) / kPages;
  state.counters["kept_bytes_per_page"] = static_cast<double>(kept) / kPages;
  if (bytes <= kept) state.SkipWithError("the fonts were not sent again");
}
BENCHMARK(BM_HundredPagesOfThreeFonts)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace
