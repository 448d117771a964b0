/*
 * Reads an RGB monitor or scanner profile and converts it to the render core's own table.
 * RmLoadIccProfile reads the whole file into memory and hands it to RmParseIccProfile, which
 * checks the header and the tag table, notes the wanted tags as bounded views and then builds
 * either a grid or curves with a matrix. Both builders take the profile's white point to D65
 * through RmAdaptToD65. The table must be initialised before the first call, since parsing frees
 * its former grid; a build that fails leaves the mode at none.
 */
#include "render/core/colour/rm_icc_profile.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "platform/kernel.h"
#include "render/core/rm_base.h"

namespace {

constexpr double kXyzToSrgb[9] = {3.241, -1.5374, -0.4986, -0.9692, 1.876, 0.0416, 0.0556, -0.204, 1.057};
// Chromaticities x and y of the three axes in which RmAdaptToD65 scales the white; z follows as 1
// - x - y.
constexpr double kPrimaries[3][2] = {{0.7465, 0.2535}, {-5.9428, 6.914}, {0.1748, 0.0044}};
constexpr double kD65x = 0.31270358, kD65y = 0.32902313;
constexpr double kD50[3] = {0.9642, 1.0, 0.8249};
constexpr DWORD kHeaderSize = 128;
constexpr DWORD kTagEntrySize = 12;

constexpr DWORD Sig(const char (&s)[5]) {
  return static_cast<DWORD>(static_cast<BYTE>(s[0])) << 24 | static_cast<DWORD>(static_cast<BYTE>(s[1])) << 16 |
         static_cast<DWORD>(static_cast<BYTE>(s[2])) << 8 | static_cast<BYTE>(s[3]);
}

// A bounded view of one tag (or the whole profile), big-endian.
struct View {
  const BYTE* data = nullptr;
  DWORD size = 0;
  // The sum is made in 64 bits so that a large offset from the file cannot wrap round and pass.
  // The readers below check nothing themselves; callers ask Has first.
  bool Has(DWORD offset, DWORD count) const { return static_cast<unsigned long long>(offset) + count <= size; }
  DWORD U32(DWORD at) const {
    return static_cast<DWORD>(data[at]) << 24 | static_cast<DWORD>(data[at + 1]) << 16 |
           static_cast<DWORD>(data[at + 2]) << 8 | data[at + 3];
  }
  WORD U16(DWORD at) const { return static_cast<WORD>(data[at] << 8 | data[at + 1]); }
  double S15(DWORD at) const { return static_cast<LONG>(U32(at)) / 65536.0; }
};

// The tags the reader uses.
enum TagSlot { kA2B0, kRTrc, kGTrc, kBTrc, kRXyz, kGXyz, kBXyz, kWtpt, kSlots };
constexpr DWORD kTagSigs[kSlots] = {Sig("A2B0"), Sig("rTRC"), Sig("gTRC"), Sig("bTRC"),
                                    Sig("rXYZ"), Sig("gXYZ"), Sig("bXYZ"), Sig("wtpt")};

bool ReadXyz(const View& tag, double* xyz) {
  if (!tag.data || !tag.Has(0, 20) || tag.U32(0) != Sig("XYZ ")) return false;
  for (int i = 0; i < 3; ++i) xyz[i] = tag.S15(8 + 4 * i);
  return true;
}

// "curv": 0 entries the identity, 1 a gamma in u8Fixed8, 256 taken as they
// are, otherwise resampled linearly.
bool RmReadIccCurve(const View& tag, WORD* out) {
  if (!tag.data || !tag.Has(0, 12) || tag.U32(0) != Sig("curv")) return false;
  const DWORD n = tag.U32(8);
  // Dividing the space instead of doubling n keeps a huge count from overflowing.
  if (n > (tag.size - 12) / 2) return false;
  if (n == 0) {
    std::memcpy(out, RmIdentityCurve(), 256 * sizeof(WORD));
    return true;
  }
  if (n == 1) {
    const double gamma = tag.U16(12) / 256.0;
    for (int i = 0; i < 256; ++i)
      out[i] = static_cast<WORD>(std::clamp(std::pow(i / 255.0, gamma), 0.0, 1.0) * 65535.0);
    return true;
  }
  for (DWORD i = 0; i < 256; ++i) {
    if (n == 256) {
      out[i] = tag.U16(12 + 2 * i);
      continue;
    }
    const double position = i * static_cast<double>(n - 1) / 255.0;
    // The last position is exactly n - 1; capping k at n - 2 keeps k + 1 inside the table and lets
    // f reach 1. With n = 1024, i = 1 falls at 4.01, between entries 4 and 5.
    const DWORD k = std::min<DWORD>(static_cast<DWORD>(position), n - 2);
    const double f = position - k;
    const double v = tag.U16(12 + 2 * k) * (1 - f) + tag.U16(12 + 2 * (k + 1)) * f;
    out[i] = static_cast<WORD>(std::lround(v));
  }
  out[0] = tag.U16(12);
  out[255] = tag.U16(12 + 2 * (n - 1));
  return true;
}

// A lookup table's entries, 8-bit entries taken as v x 256.
struct Lut {
  View tag;
  bool wide = false;  // 16-bit entries
  DWORD grid = 0;
  DWORD input_entries = 0, output_entries = 0;
  DWORD input_tables = 0, clut = 0, output_tables = 0;  // offsets in the tag
  double Entry(DWORD offset, DWORD index) const {
    return wide ? tag.U16(offset + 2 * index) : tag.data[offset + index] * 256.0;
  }
};

bool ReadLutLayout(const View& tag, Lut* lut) {
  if (!tag.data || !tag.Has(0, 48)) return false;
  const DWORD type = tag.U32(0);
  if (type != Sig("mft1") && type != Sig("mft2")) return false;
  lut->tag = tag;
  lut->wide = type == Sig("mft2");
  if (tag.data[8] != 3 || tag.data[9] != 3) return false;
  lut->grid = tag.data[10];
  if (lut->grid < 2) return false;
  DWORD at = 48;
  if (lut->wide) {
    if (!tag.Has(48, 4)) return false;
    lut->input_entries = tag.U16(48);
    lut->output_entries = tag.U16(50);
    at = 52;
  } else {
    lut->input_entries = lut->output_entries = 256;
  }
  if (lut->input_entries < 2 || lut->output_entries < 2) return false;
  const unsigned long long unit = lut->wide ? 2 : 1;
  const unsigned long long clut_points = static_cast<unsigned long long>(lut->grid) * lut->grid * lut->grid;
  lut->input_tables = at;
  // For 8-bit entries and a 17-point grid the colour table starts at 48 + 768 = 816, the output
  // tables start at 816 + 14739 = 15555 and the end is 16323. The end is compared with the tag
  // size before the offsets are narrowed, so Entry needs no checks later.
  const unsigned long long clut = at + 3ull * lut->input_entries * unit;
  const unsigned long long output = clut + clut_points * 3 * unit;
  const unsigned long long end = output + 3ull * lut->output_entries * unit;
  if (end > tag.size) return false;
  lut->clut = static_cast<DWORD>(clut);
  lut->output_tables = static_cast<DWORD>(output);
  return true;
}

// First and last kept, linear interpolation at k x (n - 1) / (m - 1).
void RmResampleCurve(const Lut& lut, DWORD offset, DWORD n, DWORD m, WORD* out) {
  for (DWORD k = 0; k < m; ++k) {
    const double position = k * static_cast<double>(n - 1) / (m - 1);
    const DWORD i = std::min<DWORD>(static_cast<DWORD>(position), n - 2);
    const double f = position - i;
    const double v = lut.Entry(offset, i) * (1 - f) + lut.Entry(offset, i + 1) * f;
    out[k] = static_cast<WORD>(std::clamp(std::lround(v), 0L, 65535L));
  }
  out[0] = static_cast<WORD>(std::min(lut.Entry(offset, 0), 65535.0));
  out[m - 1] = static_cast<WORD>(std::min(lut.Entry(offset, n - 1), 65535.0));
}

// The colour lookup table at (x, y, z) in 0..1 by tetrahedral interpolation
// over its own grid; the three values rounded.
void RmSampleClut(const Lut& lut, double x, double y, double z, double* out) {
  const DWORD g = lut.grid;
  double p[3] = {x * (g - 1), y * (g - 1), z * (g - 1)};
  DWORD cell[3];
  double f[3];
  for (int a = 0; a < 3; ++a) {
    // A coordinate of 1 lands on the last grid point; the cap at g - 2 makes that the far side of
    // the last cell with fraction 1, so no corner lies outside the table.
    cell[a] = std::min<DWORD>(static_cast<DWORD>(p[a]), g - 2);
    f[a] = p[a] - cell[a];
  }
  // Bit 2 of the corner steps along x, bit 1 along y and bit 0 along z, matching RmTetrahedron; z
  // varies fastest in the table.
  auto at = [&](int corner, int channel) {
    const DWORD i = cell[0] + (corner >> 2 & 1), j = cell[1] + (corner >> 1 & 1), k = cell[2] + (corner & 1);
    return lut.Entry(lut.clut, ((i * g + j) * g + k) * 3 + channel);
  };
  int corner[4];
  double weight[4];
  RmTetrahedron<double>(f[0], f[1], f[2], 1.0, corner, weight);
  for (int c = 0; c < 3; ++c) {
    double v = 0;
    for (int i = 0; i < 4; ++i) v += weight[i] * at(corner[i], c);
    out[c] = std::round(v);
  }
}

// Bakes the colour table, the output curves, the connection space and the white adaptation into
// the grid. The input curves stay apart in table->curve, so the grid is indexed by values that
// have already passed through them. The table takes the grid only at the end.
int RmBuildGridLut(RmProfileTable* table, const Lut& lut, bool lab, const double* white) {
  for (int c = 0; c < 3; ++c)
    RmResampleCurve(lut, lut.input_tables + c * lut.input_entries * (lut.wide ? 2 : 1), lut.input_entries, 256,
                    table->curve[c]);
  std::vector<WORD> output(3 * 4096);
  for (int c = 0; c < 3; ++c)
    RmResampleCurve(lut, lut.output_tables + c * lut.output_entries * (lut.wide ? 2 : 1), lut.output_entries, 4096,
                    &output[c * 4096]);
  double adapt[9];
  RmAdaptToD65(adapt, white);
  auto* grid = static_cast<WORD*>(RmAllocGrid());
  if (!grid) return kRmIccNoMemory;
  for (int i = 0; i < kRmGridPoints; ++i)
    for (int j = 0; j < kRmGridPoints; ++j)
      for (int k = 0; k < kRmGridPoints; ++k) {
        double v[3];
        RmSampleClut(lut, i / 16.0, j / 16.0, k / 16.0, v);
        double pcs[3];
        // The 16-bit results index the 4096-entry output curves, 16 values to an entry: 65535 / 16
        // gives 4095.
        for (int c = 0; c < 3; ++c) pcs[c] = output[c * 4096 + std::clamp(static_cast<int>(v[c]) / 16, 0, 4095)];
        double xyz[3];
        // The 16-bit Lab encoding puts L = 100 at 65280 (652.8 per unit) and a or b = 0 at 32768;
        // in XYZ 32768 stands for 1.0.
        if (lab)
          RmLabToXyz(pcs[0] / 652.8, pcs[1] / 256 - 128, pcs[2] / 256 - 128, xyz);
        else
          for (int c = 0; c < 3; ++c) xyz[c] = pcs[c] / 32768;
        // The values so far are relative to D50; scaling by the profile's white makes them
        // relative to the white that adapt was built for. Y needs no divisor because that of D50
        // is 1.
        xyz[0] *= white[0] / kD50[0];
        xyz[1] *= white[1];
        xyz[2] *= white[2] / kD50[2];
        WORD* point = grid + ((i * kRmGridPoints + j) * kRmGridPoints + k) * 3;
        for (int c = 0; c < 3; ++c) {
          const double rgb = adapt[c * 3] * xyz[0] + adapt[c * 3 + 1] * xyz[1] + adapt[c * 3 + 2] * xyz[2];
          point[c] = static_cast<WORD>(std::clamp(rgb * 65535.0, 0.0, 65535.0));
        }
      }
  table->grid = grid;
  table->mode = kRmProfileGrid;
  return kRmIccOk;
}

int BuildMatrix(RmProfileTable* table, const View* tags, const double* white) {
  for (int c = 0; c < 3; ++c)
    if (!RmReadIccCurve(tags[kRTrc + c], table->curve[c])) return kRmIccUnusable;
  double columns[3][3];
  for (int c = 0; c < 3; ++c)
    if (!ReadXyz(tags[kRXyz + c], columns[c])) return kRmIccUnusable;
  double colorants[9];
  for (int row = 0; row < 3; ++row) {
    // Each row is rescaled so that the three colorants add up to the profile's white: full red,
    // green and blue together then give white[row]. A row that sums to nearly zero cannot be
    // scaled.
    const double sum = columns[0][row] + columns[1][row] + columns[2][row];
    if (std::fabs(sum) < 1e-9) return kRmIccUnusable;
    for (int c = 0; c < 3; ++c) colorants[row * 3 + c] = columns[c][row] * white[row] / sum;
  }
  double adapt[9];
  RmAdaptToD65(adapt, white);
  double m[9];
  RmMultiply3x3(m, adapt, colorants);
  for (int i = 0; i < 9; ++i) {
    // The bound keeps the product with 65536 inside a signed 32-bit LONG.
    if (!std::isfinite(m[i]) || std::fabs(m[i]) > 32767) return kRmIccUnusable;
    table->matrix[i] = static_cast<LONG>(m[i] * 65536.0);
  }
  table->mode = kRmProfileMatrix;
  return kRmIccOk;
}

// The prefix has to be in lower case, as only the text is folded, and only A to Z. A shorter text
// ends the comparison at its terminator.
bool StartsWithNoCase(const char* text, const char* prefix) {
  for (; *prefix; ++text, ++prefix) {
    const char a = *text >= 'A' && *text <= 'Z' ? static_cast<char>(*text - 'A' + 'a') : *text;
    if (a != *prefix) return false;
  }
  return true;
}

}  // namespace

bool RmIsRefusedProfileName(const char* name) {
  if (!name || !name[0]) return true;
  // Device namespaces, the pipes among them: "\\.\" and "\\?\" (either slash).
  auto slash = [](char c) { return c == '\\' || c == '/'; };
  if (slash(name[0]) && slash(name[1]) && (name[2] == '.' || name[2] == '?') && slash(name[3])) return true;
  return StartsWithNoCase(name, "\\\\.\\pipe\\");
}

DWORD RmReadFully(HANDLE file, void* buffer, DWORD count) {
  DWORD total = 0;
  while (total < count) {
    DWORD done = 0;
    // ReadFile may deliver less than asked; zero bytes mean the end of the file. Callers compare
    // the total with count to notice a short file.
    if (!ReadFile(file, static_cast<BYTE*>(buffer) + total, count - total, &done, nullptr) || done == 0) break;
    total += done;
  }
  return total;
}

void RmLabToXyz(double l, double a, double b, double* xyz) {
  constexpr double kappa = 903.29;
  // Below L = 8 the curve is a straight line; both branches give about 0.2069 at 8, which is also
  // the threshold in f, so no visible step appears there.
  const double yf = l >= 8 ? (l + 16) / 116 : (l / kappa) * 7.787 + 16.0 / 116;
  const double xf = yf + a / 500;
  const double zf = yf - b / 200;
  auto f = [](double t) { return t > 0.206893 ? t * t * t : (t - 16.0 / 116) / 7.787; };
  xyz[0] = kD50[0] * f(xf);
  xyz[1] = l >= 8 ? yf * yf * yf : l / kappa;
  xyz[2] = kD50[2] * f(zf);
}

void RmAdaptToD65(double* out, const double* white) {
  double p[9];
  for (int c = 0; c < 3; ++c) {
    p[c] = kPrimaries[c][0];
    p[3 + c] = kPrimaries[c][1];
    p[6 + c] = 1 - kPrimaries[c][0] - kPrimaries[c][1];
  }
  double a[9];
  if (!RmInvert3x3(a, p)) return;
  const double sum = white[0] + white[1] + white[2];
  const double xw = white[0] / sum, yw = white[1] / sum;
  const double d65[3] = {kD65x, kD65y, 1 - kD65x - kD65y};
  const double w[3] = {xw, yw, 1 - xw - yw};
  for (int row = 0; row < 3; ++row) {
    const double* r = a + row * 3;
    // Each axis is scaled by D65's response over the white's, both taken at Y = 1. The vectors
    // here are chromaticities, so the factor yw / kD65y supplies the missing division by y.
    const double k =
        (r[0] * d65[0] + r[1] * d65[1] + r[2] * d65[2]) / (r[0] * w[0] + r[1] * w[1] + r[2] * w[2]) * yw / kD65y;
    for (int c = 0; c < 3; ++c) a[row * 3 + c] *= k;
  }
  double pa[9];
  RmMultiply3x3(pa, p, a);
  RmMultiply3x3(out, kXyzToSrgb, pa);
}

int RmParseIccProfile(RmProfileTable* table, const BYTE* data, DWORD size) {
  if (!table || !data) return kRmIccRefusedName;
  RmFreeProfileTable(table);
  const View profile{data, size};
  if (!profile.Has(0, kHeaderSize + 4)) return kRmIccShortRead;
  const DWORD signature = profile.U32(36), device = profile.U32(12), space = profile.U32(16), pcs = profile.U32(20);
  if (signature != Sig("acsp") && signature != Sig("nicc")) return kRmIccBadHeader;
  if (space != Sig("RGB ") || (pcs != Sig("XYZ ") && pcs != Sig("Lab "))) return kRmIccBadHeader;
  if (!(device == Sig("mntr") && pcs == Sig("XYZ ")) && device != Sig("scnr")) return kRmIccBadHeader;
  const DWORD count = profile.U32(kHeaderSize);
  // The cap is tested first, which keeps count * kTagEntrySize small (at most 3072).
  if (count > kRmIccMaxTags || !profile.Has(kHeaderSize + 4, count * kTagEntrySize)) return kRmIccBadTagTable;
  View tags[kSlots];
  for (DWORD t = 0; t < count; ++t) {
    const DWORD at = kHeaderSize + 4 + t * kTagEntrySize;
    const DWORD sig = profile.U32(at), offset = profile.U32(at + 4), length = profile.U32(at + 8);
    // An entry must lie inside the file even when its tag is not used. Of several tags with the
    // same signature the first one counts.
    if (!profile.Has(offset, length)) return kRmIccBadTagTable;
    for (int s = 0; s < kSlots; ++s)
      if (sig == kTagSigs[s] && !tags[s].data) tags[s] = View{data + offset, length};
  }
  double white[3];
  const bool have_white = ReadXyz(tags[kWtpt], white);
  // The white is a divisor in RmAdaptToD65, so zero or negative components are turned away here.
  if (have_white && (white[0] <= 0 || white[1] <= 0 || white[2] <= 0)) return kRmIccUnusable;
  Lut lut;
  // A scanner profile whose lookup table is absent or unreadable falls through to the matrix and
  // curves.
  if (device == Sig("scnr") && have_white && ReadLutLayout(tags[kA2B0], &lut)) {
    const int built = RmBuildGridLut(table, lut, pcs == Sig("Lab "), white);
    if (built != kRmIccOk) table->mode = kRmProfileNone;
    return built;
  }
  if (!have_white) return kRmIccUnusable;
  const int built = BuildMatrix(table, tags, white);
  if (built != kRmIccOk) table->mode = kRmProfileNone;
  return built;
}

int RmLoadIccProfile(RmProfileTable* table, const char* name) {
  if (!table || RmIsRefusedProfileName(name)) return kRmIccRefusedName;
  // Set before anything can fail, so that after an error RmApplyProfileLut copies pixels
  // unchanged.
  table->mode = kRmProfileNone;
  table->near_white_on = 0;
  const HANDLE file = CreateFileA(name, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
  if (file == INVALID_HANDLE_VALUE) return kRmIccCannotOpen;
  const DWORD size = GetFileSize(file, nullptr);
  int answer = kRmIccShortRead;
  if (size != INVALID_FILE_SIZE && size <= kRmIccMaxSize && size >= kHeaderSize + 4) {
    BYTE* bytes = static_cast<BYTE*>(RmAllocLocked(size));
    if (!bytes) {
      answer = kRmIccNoMemory;
    } else {
      if (RmReadFully(file, bytes, size) == size) answer = RmParseIccProfile(table, bytes, size);
      RmFreeLocked(bytes);
    }
  }
  CloseHandle(file);
  return answer;
}
