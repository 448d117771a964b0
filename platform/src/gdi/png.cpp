// Rasters as PNG files (libpng's simplified API, which reports errors by
// its results), so that a test or a person can look at a composed picture;
// PNG images inside icon resources are read the same way.
#include <png.h>

#include <cstring>
#include <string>

#include "png_internal.h"

namespace plat::gdi {
namespace {

// Images larger than this many pixels are refused (icons are at most
// 256 x 256; pictures of the tests are small).
constexpr std::uint64_t kMaxPixels = 1u << 24;

bool FinishRgba(png_image* image, PngImage* out) {
  if (image->width == 0 || image->height == 0 || std::uint64_t(image->width) * image->height > kMaxPixels) {
    png_image_free(image);
    return false;
  }
  image->format = PNG_FORMAT_RGBA;
  std::vector<png_byte> rgba(PNG_IMAGE_SIZE(*image));
  if (!png_image_finish_read(image, nullptr, rgba.data(), 0, nullptr)) {
    png_image_free(image);
    return false;
  }
  std::size_t n = std::size_t(image->width) * image->height;
  out->pixels = Raster(int(image->width), int(image->height), 0);
  out->alpha.assign(n, 0);
  for (std::size_t i = 0; i < n; ++i) {
    const png_byte* p = rgba.data() + i * 4;
    out->pixels.pixels[i] = (std::uint32_t(p[0]) << 16) | (std::uint32_t(p[1]) << 8) | p[2];
    out->alpha[i] = p[3];
  }
  return true;
}

}  // namespace

std::optional<PngImage> DecodePng(const BYTE* data, std::size_t size) {
  if (size < 8 || png_sig_cmp(data, 0, 8) != 0) return std::nullopt;
  png_image image;
  std::memset(&image, 0, sizeof(image));
  image.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_memory(&image, data, size)) return std::nullopt;
  PngImage out;
  if (!FinishRgba(&image, &out)) return std::nullopt;
  return out;
}

bool WritePng(const Raster& raster, const std::string& path) {
  if (raster.width <= 0 || raster.height <= 0) return false;
  std::vector<png_byte> rgb(std::size_t(raster.width) * raster.height * 3);
  for (std::size_t i = 0; i < raster.pixels.size(); ++i) {
    std::uint32_t p = raster.pixels[i];
    rgb[3 * i] = (p >> 16) & 0xFF;
    rgb[3 * i + 1] = (p >> 8) & 0xFF;
    rgb[3 * i + 2] = p & 0xFF;
  }
  png_image image;
  std::memset(&image, 0, sizeof(image));
  image.version = PNG_IMAGE_VERSION;
  image.width = png_uint_32(raster.width);
  image.height = png_uint_32(raster.height);
  image.format = PNG_FORMAT_RGB;
  bool ok = png_image_write_to_file(&image, path.c_str(), 0, rgb.data(), 0, nullptr) != 0;
  png_image_free(&image);
  return ok;
}

bool ReadPng(const std::string& path, Raster* raster) {
  if (!raster) return false;
  png_image image;
  std::memset(&image, 0, sizeof(image));
  image.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_file(&image, path.c_str())) return false;
  PngImage out;
  if (!FinishRgba(&image, &out)) return false;
  *raster = std::move(out.pixels);
  return true;
}

}  // namespace plat::gdi
