// The PostScript back end: each drawing operation as PostScript text.
#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <string>

#include "ui/watermark/xdriver.h"

namespace Qvpf {
namespace {

// printf into a fixed area of `size` bytes (a longer text is cut).
__attribute__((format(printf, 2, 3))) std::string Format(std::size_t size, const char* format, ...) {
  // The area caps every text at 1023 characters, whatever `size` asks for. vsnprintf returns the
  // length the uncut text would have had, hence the second limit: a 300-character text with size
  // 260 comes back as 259 characters. `size` must be at least 1.
  char area[1024];
  size = std::min(size, sizeof(area));
  va_list args;
  va_start(args, format);
  const int n = std::vsnprintf(area, size, format, args);
  va_end(args);
  if (n < 0) return {};
  return std::string(area, std::min<std::size_t>(std::size_t(n), size - 1));
}

// The 8 x 8 mask rows of a hatch pattern.
const char* HatchRows(int32_t hatch) {
  // Each pair of hex digits is one row of eight pixels. Pattern 0 sets a quarter of them (11 is
  // 00010001), 1 half, 2 three quarters, and any other value all.
  switch (hatch) {
    case 0:
      return "11 88 11 88 11 88 11 88";
    case 1:
      return "AA 55 AA 55 AA 55 AA 55";
    case 2:
      return "EE 77 EE 77 EE 77 EE 77";
    default:
      return "FF FF FF FF FF FF FF FF";
  }
}

}  // namespace

std::string PostScriptColorText(const BrushDescription& brush) {
  const int r = GetRValue(brush.color), g = GetGValue(brush.color), b = GetBValue(brush.color);
  if (brush.kind == kBrushSolid) {
    // The components go out as integers and the interpreter does the division, so 128 becomes
    // about 0.5.
    return "\r\n[/DeviceRGB] setcolorspace\r\n" + Format(260, "%d 255 div %d 255 div %d 255 div setcolor\r\n", r, g, b);
  }
  if (brush.kind == kBrushHatch) {
    // PaintType 2 makes an uncoloured pattern: the mask gives only the shape, and the colour is
    // passed to setcolor as three components ahead of the pattern. The braces make specialpattern
    // a procedure, so makepattern runs when the name is used, under the matrix in force at that
    // moment.
    return Format(512,
                  "/specialpattern {<</PatternType 1/PaintType 2/TilingType 3/BBox [0 0 8 8] /XStep 8/YStep 8 "
                  "/PaintProc{ pop 8 8 true [ 1 0 0 1 0 0] {< %s >} imagemask}\r\n>>matrix makepattern} def\r\n"
                  "[/Pattern /DeviceRGB] setcolorspace\r\n",
                  HatchRows(brush.hatch)) +
           Format(260, "%d 255 div %d 255 div %d 255 div specialpattern setcolor\r\n", r, g, b);
  }
  // Any other kind yields no text, which leaves the colour already in force.
  return {};
}

std::string PostScriptPathText(const PathPointList& points) {
  std::string text = "newpath\r\n";
  int elements = 0;
  for (std::size_t i = 0; i < points.size(); ++i) {
    const uint8_t type = points[i].type & ~kPathClose;
    std::size_t last = i;
    if (type == kPathLineTo) {
      text += Format(260, "%d %d %s ", points[i].x, points[i].y, "lineto");
    } else if (type == kPathBezierTo) {
      if (i + 2 >= points.size()) break;  // an unfinished curve ends the path
      text += Format(260, "%d %d %d %d %d %d %s ", points[i].x, points[i].y, points[i + 1].x, points[i + 1].y,
                     points[i + 2].x, points[i + 2].y, "curveto");
      last = i += 2;
    } else if (type == kPathMoveTo) {
      text += Format(260, "%d %d %s ", points[i].x, points[i].y, "moveto");
    }
    // Unlike the other back ends, this loop does not skip unknown kinds early, so the kind is
    // tested again to keep their close flag from writing a closepath.
    if ((type == kPathLineTo || type == kPathBezierTo || type == kPathMoveTo) && (points[last].type & kPathClose)) {
      text += "closepath\r\n";
    }
    // Breaks the line after every twelfth element to keep lines short. A curve counts once, and an
    // entry of an unknown kind counts too.
    if (++elements % 12 == 0) text += "\r\n";
  }
  return text;
}

void AppendAscii85(std::string& out, const BYTE* bytes, std::size_t count) {
  for (std::size_t at = 0; at < count; at += 4) {
    const std::size_t k = std::min<std::size_t>(4, count - at);
    uint32_t group = 0;
    // Packs four bytes with the first one highest; a short last group is filled up with zero
    // bytes.
    for (std::size_t j = 0; j < 4; ++j) group = (group << 8) | (j < k ? bytes[at + j] : 0u);
    // The short form stands for four zero bytes, so a shorter group of zeros must be written out
    // in digits or it would decode too long.
    if (k == 4 && group == 0) {
      out += 'z';
      continue;
    }
    char digits[5];
    for (int j = 4; j >= 0; --j) {
      digits[j] = static_cast<char>('!' + group % 85);
      group /= 85;
    }
    // A group of k bytes needs k + 1 digits. The single byte FF is padded to FF000000, whose first
    // two digits are both 81, giving "rr".
    out.append(digits, k + 1);
  }
  // The end mark is written even when count is 0.
  out += "~>";
}

bool CXDriverPS::StrokePath(const DeviceBlock* /*device*/, GraphicsState* /*state*/, const PathPointList* points,
                            const BrushDescription* pen_brush, const PenDescription* pen) {
  if (!points || points->empty()) return false;
  std::string text = "1 setlinejoin\r\n";
  if (pen_brush) text += PostScriptColorText(*pen_brush);
  if (pen) text += Format(260, "%d %s", pen->width, "setlinewidth") + "\r\n";
  text += PostScriptPathText(*points);
  // The writes stop at the first failure, but text appended by then stays in the buffer.
  return WriteString(text) && WriteString("stroke") && WriteString("\r\n");
}

bool CXDriverPS::StrokeAndFillPath(const DeviceBlock* /*device*/, GraphicsState* /*state*/, const PathPointList* points,
                                   const BrushDescription* /*pen_brush*/, const PenDescription* /*pen*/,
                                   const BrushDescription* fill_brush) {
  if (!points || points->empty()) return false;
  // The path is built first, so its points are already fixed in device space and initmatrix does
  // not move them. The reset affects what follows, such as the matrix under which a hatch pattern
  // is made. fill uses up the path, and grestore brings back the path, matrix and colour saved by
  // gsave.
  std::string text = PostScriptPathText(*points) + kPsGsave + "\r\n" + kPsInitMatrix + "\r\n";
  if (fill_brush) text += PostScriptColorText(*fill_brush);
  return WriteString(text) && WriteString("fill") && WriteString("\r\n") && WriteString(kPsGrestore) &&
         WriteString("\r\n");
}

bool CXDriverPS::FillPath(const DeviceBlock* device, GraphicsState* state, const PathPointList* points,
                          const BrushDescription* fill_brush) {
  return StrokeAndFillPath(device, state, points, nullptr, nullptr, fill_brush);
}

bool CXDriverPS::DrawBitmap(const DeviceBlock* /*device*/, GraphicsState* /*state*/, const RECT* destination,
                            const DibImage* image, const void* /*reserved*/, DWORD /*rop*/) {
  if (!destination || !image || !image->header || !image->bits) return false;
  const BITMAPINFOHEADER& header = *image->header;
  // The row copy below relies on three bytes per pixel. The next check also refuses top-down
  // bitmaps, which have a negative height.
  if (header.biBitCount != 24) return false;
  const int32_t w = header.biWidth, h = header.biHeight;
  if (w <= 0 || h <= 0) return false;
  // Defines an array of h strings and a loader that fills one string of 3 * w bytes per row. The
  // loader reads from the job itself, so the encoded rows must follow its call directly. The gsave
  // here is matched by the grestore at the end of the closing text.
  std::string text = Format(
      1024,
      "%%DrawWatermark\r\ngsave\r\n/wmstrarray %d array def\r\n/loadimage { 0 1 %d 1 sub { /imageline exch def\r\n"
      "wmstrarray imageline\r\ncurrentfile /ASCII85Decode filter %d  string readstring pop put } for } bind def\r\n"
      "loadimage\r\n",
      h, h, 3 * w);
  const std::size_t row_size = CBitmap::RowSize(w);
  const std::size_t row_bytes = 3 * std::size_t(w);
  std::vector<BYTE> mirrored(row_bytes);
  for (int32_t i = 0; i < h; ++i) {
    // DIB rows are stored bottom-up, so the last one in memory is sent first. row_size includes
    // the padding: at w = 5 a row holds 15 bytes of pixels in 16.
    const BYTE* row = image->bits + row_size * std::size_t(h - 1 - i);
    // Reversing the bytes swaps colour order and pixel order at once: B0 G0 R0 B1 G1 R1 becomes R1
    // G1 B1 R0 G0 B0.
    for (std::size_t j = 0; j < row_bytes; ++j) mirrored[j] = row[row_bytes - 1 - j];
    // Every row gets its own end mark, because the loader opens a new decode filter for each one.
    AppendAscii85(text, mirrored.data(), row_bytes);
  }
  text += "\r\n";
  // The negative x scale undoes the mirroring: with left 100 and right 300 the origin moves to 300
  // and x is scaled by -200. The first row sent lands at destination->top. imagedata hands out one
  // stored row per call and, after h rows, an empty string, which ends the image data.
  text += Format(
      1024,
      "/line 0 def /imagedata { line %d lt { wmstrarray line get line 1 add /line exch def } { () } ifelse } bind "
      "def\r\n/DeviceRGB setcolorspace\r\n%d %d translate %d %d scale\r\n/imageHeight %d def\r\n/imageWidth %d "
      "def\r\n/WMBmpDict 12 dict def\r\nWMBmpDict begin\r\n/ImageType 1 def\r\n/Height imageHeight def\r\n/Width "
      "imageWidth def\r\n/ImageMatrix [Width 0 0 Height 0 0] def\r\n/MultipleDataSources false def\r\n/DataSource { "
      "imagedata } cvx def\r\n/BitsPerComponent 8 def\r\n/Decode [0 1 0 1 0 1] def\r\n/Interpolate false "
      "def\r\nend\r\nWMBmpDict image grestore\r\n",
      h, destination->right, destination->top, destination->left - destination->right,
      destination->bottom - destination->top, h, w);
  return WriteString(text);
}

}  // namespace Qvpf
