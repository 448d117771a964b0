// The watermarks' drawing buffer and user store.
//
// Measured:
// - 10,000 appends of 2 KB to a StreamBuffer (the PostScript and PCL XL back
//   ends' output), beside the same appends to a std::string, with the bytes
//   the buffer copies when it grows and its reallocations: it grows by whole
//   kilobytes sized to each piece, so many pieces cost copies that grow with
//   the square of their number;
// - listing a user store of 100 watermarks (names in their stored order),
//   beside enumerating the store's subkeys and reading each one's "Order".
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "bench_support.h"
#include "common/hex_text.h"
#include "common/user_registry.h"
#include "platform/layer.h"
#include "platform/registry.h"
#include "ui/watermark/stream_buffer.h"
#include "ui/watermark/watermark_user.h"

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

BENCHMARK_MAIN();
