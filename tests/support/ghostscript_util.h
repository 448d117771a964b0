// Ghostscript as the tests' PostScript interpreter: a page file rendered to a
// PPM raster, its messages kept, and the PPM read back.
#pragma once

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace qvtest {

inline bool HasGhostscript() { return std::system("command -v gs >/dev/null 2>&1") == 0; }
inline constexpr char kNoGhostscript[] =
    "Ghostscript (Debian package ghostscript, installed by scripts/setup-deps.sh) is not installed";

struct Ppm {
  int width = 0, height = 0;
  std::string pixels;
  std::vector<int> At(int x, int y) const {
    const std::size_t i = 3 * (std::size_t(y) * std::size_t(width) + std::size_t(x));
    return {static_cast<unsigned char>(pixels[i]), static_cast<unsigned char>(pixels[i + 1]),
            static_cast<unsigned char>(pixels[i + 2])};
  }
};

inline bool ReadPpm(const std::string& path, Ppm& ppm) {
  std::ifstream in(path, std::ios::binary);
  // "P6", width, height and 255, with "#" comment lines between them.
  std::string magic;
  int max = 0;
  auto number = [&in](int& value) {
    while (in >> std::ws && in.peek() == '#') in.ignore(1 << 20, '\n');
    in >> value;
  };
  in >> magic;
  number(ppm.width);
  number(ppm.height);
  number(max);
  in.get();
  if (magic != "P6" || max != 255 || ppm.width <= 0 || ppm.height <= 0) return false;
  ppm.pixels.resize(3 * std::size_t(ppm.width) * std::size_t(ppm.height));
  in.read(ppm.pixels.data(), static_cast<std::streamsize>(ppm.pixels.size()));
  return bool(in);
}

// Renders `page` (a PostScript file) onto fixed media of the size given in
// points at `dpi` into `out`; the exit status, with gs's messages.
inline int RunGhostscript(const std::string& page, const std::string& out, int width_points, int height_points, int dpi,
                          std::string& messages) {
  const std::string log = out + ".log";
  const std::string command = "gs -q -dSAFER -dBATCH -dNOPAUSE -sDEVICE=ppmraw -r" + std::to_string(dpi) +
                              " -dDEVICEWIDTHPOINTS=" + std::to_string(width_points) +
                              " -dDEVICEHEIGHTPOINTS=" + std::to_string(height_points) +
                              " -dFIXEDMEDIA -sOutputFile='" + out + "' '" + page + "' > '" + log + "' 2>&1";
  const int status = std::system(command.c_str());
  std::ifstream log_in(log);
  messages.assign(std::istreambuf_iterator<char>(log_in), {});
  return status;
}

}  // namespace qvtest
