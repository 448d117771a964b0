// The realistic device-data pair of the render benchmarks: 200 papers, 80
// fonts of about 36 KB each and tables, about 3 MB in all.
#pragma once

#include <string>
#include <utility>

#include "platform/wintypes.h"
#include "tests/support/devdata_writer.h"

namespace qvbench {

// {.ddd, .cdd} bytes.
inline std::pair<std::string, std::string> RealisticDevicePair(const std::string& model = "QV Bench C9000") {
  using qvtest::devdata::Fields;
  qvtest::devdata::Pair pair;
  pair.model = model;
  for (WORD i = 1; i <= 600; ++i) pair.Add(17, i, pair.SizePair(i, i + 1, 42, 42));
  for (WORD i = 1; i <= 200; ++i)
    pair.Add(10, i, pair.Paper("Paper " + std::to_string(i), static_cast<std::uint8_t>(i), 3 * i - 2, 3 * i - 1, 3 * i),
             i % 2 == 0);
  const std::string font_data(36000, '\x42');
  for (WORD i = 1; i <= 80; ++i)
    pair.Add(11, i,
             pair.Font("Device " + std::to_string(i), "PCL " + std::to_string(i),
                       {"Face " + std::to_string(i), "Face alias " + std::to_string(i)}, font_data,
                       {Fields::TextValue("Device " + std::to_string(i)), Fields::WordValue(590)}),
             false);
  for (WORD i = 1; i <= 40; ++i) pair.Add(18, i, pair.DataBlock(std::string(4096, static_cast<char>(i))));
  return pair.Build();
}

// {.ddd, .cdd} bytes of the smallest pair a page needs: A4 (id 9) and one
// tray (1, media source 4).
inline std::pair<std::string, std::string> A4TrayDevicePair() {
  qvtest::devdata::Pair pair;
  pair.Add(17, 1, pair.SizePair(2100, 2970, 2100, 2970));
  pair.Add(17, 2, pair.SizePair(42, 42, 42, 42));
  pair.Add(10, 9, pair.Paper("A4", 2, 1, 2, 1));
  qvtest::devdata::Fields tray;
  tray.Text("Tray1").U16(1).U16(4).List515({}).List515({}).U8(1).Text("");
  pair.Add(5, 1, tray);
  return pair.Build();
}

}  // namespace qvbench
