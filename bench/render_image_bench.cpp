// The render core's image data: PackBits and delta-row compression of
// photo-like rows (MB/s of raw rows), beside copying the same bytes with
// memcpy, and JPEG compression through the image work file beside libjpeg's
// own encoding of the same pixels into memory (time and size: "bytes" ours,
// "peer_bytes" libjpeg's; the row fails when they differ).
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <cstring>
#include <vector>

#include "bench_support.h"
#include "platform/layer.h"
#include "render/core/colour/rm_image_compress.h"
#include "render/core/rm_base.h"
#include "render/core/stream/rm_workfile.h"
#include "tests/support/jpeg_peer.h"

namespace {

constexpr DWORD kWidth = 1024;
constexpr DWORD kHeight = 256;
// Rows are packed with no padding: 1024 pixels of 3 bytes make 3072, and the code below finds row
// y at y * 3072.
constexpr DWORD kRowBytes = kWidth * 3;

// A photo-like picture: smooth gradients with flat areas and some texture.
std::vector<BYTE> Picture() {
  std::vector<BYTE> pixels(kRowBytes * kHeight);
  for (DWORD y = 0; y < kHeight; ++y)
    for (DWORD x = 0; x < kWidth; ++x) {
      BYTE* p = &pixels[y * kRowBytes + x * 3];
      // Blocks of 128 by 64 pixels are flat on every third diagonal: in the top band those
      // starting at x = 0, 384 and 768, in the next band at x = 256 and 640. A flat block gives a
      // row 384 equal bytes, the long runs that the gradients lack.
      const bool flat = (x / 128 + y / 64) % 3 == 0;
      // The cast may wrap: at x = 1023, y = 3 the sum is 255 + 4 = 259, stored as 3.
      p[0] = flat ? 200 : static_cast<BYTE>(x / 4 + (x * y) % 5);
      p[1] = flat ? 200 : static_cast<BYTE>(y + (x % 3));
      p[2] = flat ? 200 : static_cast<BYTE>((x + y) / 5);
    }
  return pixels;
}

void BM_PackBitsRows(benchmark::State& state) {
  const std::vector<BYTE> pixels = Picture();
  // RmPackBits is told no capacity, so the buffer itself must have room for a row that grows;
  // PackBits adds about one byte per 128 literals, 24 for a row.
  std::vector<BYTE> out(kRowBytes * 2);
  std::vector<BYTE> copy(kRowBytes);
  qvbench::SideBySide(
      state, "memcpy",
      [&] {
        for (DWORD y = 0; y < kHeight; ++y)
          benchmark::DoNotOptimize(RmPackBits(out.data(), &pixels[y * kRowBytes], kRowBytes));
      },
      [&] {
        for (DWORD y = 0; y < kHeight; ++y) {
          std::memcpy(copy.data(), &pixels[y * kRowBytes], kRowBytes);
          // Keeps the compiler from dropping copies that nothing reads.
          benchmark::ClobberMemory();
        }
      },
      pixels.size(), pixels.size());
}
BENCHMARK(BM_PackBitsRows)->UseManualTime();

void BM_DeltaRows(benchmark::State& state) {
  const std::vector<BYTE> pixels = Picture();
  std::vector<BYTE> out(kRowBytes * 2);
  std::vector<BYTE> seed(kRowBytes);
  std::vector<BYTE> copy(kRowBytes);
  qvbench::SideBySide(
      state, "memcpy",
      [&] {
        // Clearing the seed row keeps what one pass leaves there out of the next, so each timed
        // pass starts from the same state.
        std::memset(seed.data(), 0, seed.size());
        for (DWORD y = 0; y < kHeight; ++y)
          benchmark::DoNotOptimize(
              RmDeltaRow(out.data(), static_cast<DWORD>(out.size()), &pixels[y * kRowBytes], seed.data(), kRowBytes));
      },
      [&] {
        for (DWORD y = 0; y < kHeight; ++y) {
          std::memcpy(copy.data(), &pixels[y * kRowBytes], kRowBytes);
          benchmark::ClobberMemory();
        }
      },
      pixels.size(), pixels.size());
}
BENCHMARK(BM_DeltaRows)->UseManualTime();

void BM_JpegImage(benchmark::State& state) {
  plat::ResetAll();
  RmCreateLocks();
  const std::vector<BYTE> bgr = Picture();
  std::vector<BYTE> rgb = bgr;
  // The peer encodes RGB while our call gets the picture as it stands, so red and blue are swapped
  // once, outside the timing.
  RmSwapRedBlue(rgb.data(), kWidth, kHeight);
  RmWorkFile file{};
  RmWorkFileInit(&file, 0, nullptr);
  std::vector<BYTE> buffer(bgr.size());
  DWORD ours_size = 0;
  std::vector<BYTE> ours_bytes;
  std::vector<BYTE> peer_bytes;
  qvbench::SideBySide(
      state, "libjpeg",
      [&] {
        // The compressed data replace the pixels in this buffer, so each pass must refill it; the
        // copy counts in our time. State and length are set anew too, as length goes in as the raw
        // size and comes back as the compressed one.
        std::memcpy(buffer.data(), bgr.data(), bgr.size());
        BYTE image_state = kRmImageCreated;
        DWORD length = static_cast<DWORD>(buffer.size());
        if (RmJpegCompress(&file, kRmImageRgb, 24, kWidth, kHeight, &image_state, &length, buffer.data()) == 0)
          ours_size = length;
      },
      [&] { peer_bytes = qvtest::LibjpegEncode(rgb, kWidth, kHeight, 3); }, bgr.size(), rgb.size());
  // The buffer still holds the last pass's output. If no call succeeded, ours_size is 0 and the
  // empty result fails the comparison below.
  ours_bytes.assign(buffer.begin(), buffer.begin() + ours_size);
  state.counters["bytes"] = ours_size;
  state.counters["peer_bytes"] = static_cast<double>(peer_bytes.size());
  if (ours_bytes != peer_bytes) state.SkipWithError("the JPEG data differ from libjpeg's own encoding");
  RmWorkFileDelete(&file);
}
BENCHMARK(BM_JpegImage)->UseManualTime();

}  // namespace
