// The watermarks' drawing buffer and user store.
//
// Measured:
// - 10,000 appends of 2 KB to a StreamBuffer (the PostScript and PCL XL back
//   ends' output), beside the same appends to a std::string, with the bytes
//   the buffer copies when it grows and its reallocations: it grows by whole
//   kilobytes sized to each piece, in place where the heap can (a block that
//   moves counts as copied and reallocated);
// - listing a user store of 100 watermarks (names in their stored order),
//   beside enumerating the store's subkeys and reading each one's "Order";
// - the painter's PostScript for small text repeated over an A3 page at
//   1200 dpi (bytes and time), beside drawing the same marks one by one at
//   the same places (the repeat builds the text path once for all tiles).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <string>
#include <vector>

#include "bench_support.h"
#include "common/hex_text.h"
#include "common/user_registry.h"
#include "platform/layer.h"
#include "platform/registry.h"
#include "ui/watermark/stream_buffer.h"
#include "ui/watermark/watermark_painter.h"
#include "ui/watermark/watermark_user.h"
#include "ui/watermark/xdriver.h"

namespace {

constexpr int kAppends = 10000;
constexpr uint32_t kPiece = 2048;

void BM_StreamBufferAppends(benchmark::State& state) {
  const std::string piece(kPiece, 'x');
  double copied = 0;
  double reallocations = 0;
  qvbench::SideBySideMeasured(
      state, "string",
      [&] {
        Qvpf::StreamBuffer* buffer = nullptr;
        Qvpf::CreateStreamBuffer(&buffer);
        copied = reallocations = 0;
        const double seconds = qvbench::SecondsOf([&] {
          for (int i = 0; i < kAppends; ++i) {
            const Qvpf::StreamBuffer* before = buffer;
            const uint32_t used = buffer->used;
            Qvpf::AppendStreamBuffer(&buffer, piece.data(), kPiece);
            if (buffer != before) {
              copied += used;
              ++reallocations;
            }
          }
        });
        benchmark::DoNotOptimize(buffer->used);
        Qvpf::FreeStreamBuffer(&buffer);
        return seconds;
      },
      [&] {
        return qvbench::SecondsOf([&] {
          std::string out;
          for (int i = 0; i < kAppends; ++i) out.append(piece);
          benchmark::DoNotOptimize(out.data());
        });
      },
      std::size_t(kAppends) * kPiece, std::size_t(kAppends) * kPiece);
  state.counters["copied_MB"] = copied / 1e6;
  state.counters["reallocations"] = reallocations;
}
BENCHMARK(BM_StreamBufferAppends)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);

constexpr char16_t kStoreKey[] = u"Software\\QV\\Bench\\WaterMark";

void BM_UserStoreList(benchmark::State& state) {
  plat::registry::DeleteKey(std::u16string(u"HKCU\\") + kStoreKey);
  for (int i = 0; i < 100; ++i) {
    const std::u16string sub_key = Qvpf::WideToHex(u"Watermark " + plat::ToUtf16(std::to_string(i)));
    // Stored in reverse order, so the list must place every name.
    plat::registry::SetDword(std::u16string(u"HKCU\\") + kStoreKey + u"\\" + sub_key, u"Order", DWORD(99 - i));
  }
  Qvpf::CWaterMarkUserDef store(kStoreKey);
  std::size_t listed = 0;
  qvbench::SideBySide(
      state, "enumerate",
      [&] {
        std::vector<std::u16string> names;
        store.Enumerate(names);
        listed = names.size();
        benchmark::DoNotOptimize(names.data());
      },
      [&] {
        std::vector<std::u16string> keys;
        Qvpf::CCurrentUserRegAccess(kStoreKey).EnumKeys(keys);
        DWORD sum = 0;
        for (const std::u16string& key : keys) {
          DWORD order = 0;
          Qvpf::CCurrentUserRegAccess(std::u16string(kStoreKey) + u"\\" + key).ReadDword(u"Order", order);
          sum += order;
        }
        benchmark::DoNotOptimize(sum);
      });
  state.counters["listed"] = static_cast<double>(listed);
}
BENCHMARK(BM_UserStoreList)->UseManualTime()->Unit(benchmark::kMicrosecond);

}  // namespace

// A print context that always writes PostScript, at the devmode's resolution.
class PostScriptDC : public Qvpf::CDC {
 public:
  PostScriptDC(HDC context, DEVMODEW* mode) : Qvpf::CDC(context, true, nullptr, mode) {}
  Qvpf::IXDriver* CreateDriver() override {
    auto* driver = new Qvpf::CXDriverPS;
    driver->AttachBuffer(target);
    return driver;
  }
};

// A3 at 96 dpi: 1123 x 1587 layout pixels.
constexpr int32_t kA3Width = 1123;
constexpr int32_t kA3Height = 1587;

Qvpf::WatermarkRecord SmallText() {
  Qvpf::WatermarkRecord record{};
  record.type = Qvpf::kWatermarkText;
  const std::u16string text = u"CONFIDENTIAL";
  std::copy(text.begin(), text.end(), record.text);
  const std::u16string face = u"Arial";
  std::copy(face.begin(), face.end(), record.font.lfFaceName);
  record.font.lfHeight = 10;
  record.font.lfWeight = 400;
  record.color = 0x808080;
  record.angle = 30;
  record.scale = 100;
  record.density = 50;
  record.position = 9;  // placed by its offsets alone
  record.border = Qvpf::kWatermarkBorderSquare;
  return record;
}

// Draws into a fresh buffer; the bytes written.
template <class Draw>
std::size_t DrawPostScript(HDC memory, DEVMODEW* devmode, Draw&& draw) {
  PostScriptDC dc(memory, devmode);
  Qvpf::CXSpooler spooler;
  dc.target = &spooler;
  {
    Qvpf::CGraphics graphics(dc);
    Qvpf::CWatermarkPainter painter(&graphics, memory, kA3Width, kA3Height, RECT{0, 0, kA3Width, kA3Height},
                                    RECT{0, 0, 0, 0});
    painter.record = SmallText();
    draw(painter);
  }
  return spooler.Content().size();
}

void BM_PainterRepeatedTextPostScript(benchmark::State& state) {
  HDC memory = CreateCompatibleDC(nullptr);
  DEVMODEW devmode{};
  devmode.dmPrintQuality = 1200;
  std::size_t bytes = 0;
  std::size_t tiles = 0;
  qvbench::SideBySide(
      state, "one_by_one",
      [&] {
        bytes = DrawPostScript(memory, &devmode, [&](Qvpf::CWatermarkPainter& painter) {
          painter.record.repeatOnWholePage = 1;
          painter.DrawTextMark();
        });
      },
      [&] {
        DrawPostScript(memory, &devmode, [&](Qvpf::CWatermarkPainter& painter) {
          const Qvpf::MarkSize mark = painter.MeasureMark();
          const Qvpf::MarkSize box = painter.GetPlacedBox(mark);
          const std::vector<Qvpf::GridPosition> grid = painter.BuildRepeatGrid(box.width, box.height);
          tiles = grid.size();
          for (const Qvpf::GridPosition& cell : grid) {
            // The tile's centre as an offset from the page centre, in tenths of a millimetre.
            const float x = float(cell.x + box.width / 2 - kA3Width / 2);
            const float y = float(kA3Height / 2 - cell.y - box.height / 2);
            painter.record.horizontal = int32_t(x / 0.03937008f / 96.0f * 10.0f);
            painter.record.vertical = int32_t(y / 0.03937008f / 96.0f * 10.0f);
            painter.DrawTextMark();
          }
        });
      });
  state.counters["bytes"] = static_cast<double>(bytes);
  state.counters["tiles"] = static_cast<double>(tiles);
  DeleteDC(memory);
}
BENCHMARK(BM_PainterRepeatedTextPostScript)->UseManualTime()->Unit(benchmark::kMillisecond);
