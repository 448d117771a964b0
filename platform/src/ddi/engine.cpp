// The engine's fall-backs as recorders, its memory, palettes, glyph sets
// and code-page conversions.
#include <algorithm>
#include <cstring>
#include <map>
#include <set>
#include <vector>

#include "ddi_internal.h"
#include "platform/codepage.h"
#include "platform/layer.h"
#include "platform/library.h"
#include "platform/winddi.h"

namespace plat::ddi {
namespace {

// Guarded by internal::Mutex(). The palette counter starts above zero so that no handle equals
// null, and the reset leaves it running, so handles from before a reset are not issued again.
struct EngineState {
  std::vector<EngCall> calls;
  std::map<std::string, BOOL> results;
  std::set<HPALETTE> palettes;
  std::set<void*> blocks;
  std::uintptr_t next_palette = 0x5000;
};

EngineState& Engine() {
  static auto* state = new EngineState;  // process-wide, never destroyed
  return *state;
}

ResetRegistration reset_engine("ddi.engine", ResetRank::kGraphics, [] {
  std::lock_guard<std::mutex> lock(internal::Mutex());
  EngineState& e = Engine();
  e.calls.clear();
  e.results.clear();
  e.palettes.clear();
  // Blocks still allocated stay valid (their owners free them later).
});

// Logs the call whatever its outcome, so a call set to fail still shows up in EngCalls(). A name
// without an entry in results succeeds. The mutex is not recursive, so callers must not hold it
// here.
BOOL Record(EngCall call) {
  std::lock_guard<std::mutex> lock(internal::Mutex());
  EngineState& e = Engine();
  auto it = e.results.find(call.name);
  const BOOL result = it == e.results.end() ? TRUE : it->second;
  e.calls.push_back(std::move(call));
  return result;
}

// Copies the value, so a recorded rectangle stays readable after the caller's own is gone. Null
// becomes an empty optional, which keeps an argument not passed apart from one that is all zeros.
template <class T>
std::optional<T> Opt(const T* p) {
  return p ? std::optional<T>(*p) : std::nullopt;
}

// Fills the fields the drawing calls share; the calling function puts the rest into rop4, mode and
// values. The name must match the text given to SetEngResult exactly, since Record looks the
// result up by it.
EngCall Make(const char* name, SURFOBJ* destination, SURFOBJ* source, SURFOBJ* mask, CLIPOBJ* clip, XLATEOBJ* xlate,
             BRUSHOBJ* brush, const RECTL* destination_rect, const RECTL* source_rect = nullptr,
             const POINTL* source_point = nullptr) {
  EngCall c;
  c.name = name;
  c.destination = destination;
  c.source = source;
  c.mask = mask;
  c.clip = clip;
  c.xlate = xlate;
  c.brush = brush;
  c.destination_rect = Opt(destination_rect);
  c.source_rect = Opt(source_rect);
  c.source_point = Opt(source_point);
  return c;
}

}  // namespace

// Returns a copy, so the caller can walk the list without the lock while other threads record more
// calls.
std::vector<EngCall> EngCalls() {
  std::lock_guard<std::mutex> lock(internal::Mutex());
  return Engine().calls;
}

void ClearEngCalls() {
  std::lock_guard<std::mutex> lock(internal::Mutex());
  Engine().calls.clear();
}

// The result holds for later calls of that name until it is set again or the layer is reset;
// ClearEngCalls leaves it in place.
void SetEngResult(const std::string& name, BOOL result) {
  std::lock_guard<std::mutex> lock(internal::Mutex());
  Engine().results[name] = result;
}

int LivePalettes() {
  std::lock_guard<std::mutex> lock(internal::Mutex());
  return static_cast<int>(Engine().palettes.size());
}

// This count carries over a reset, unlike that of the palettes, so a leak check has to compare it
// with an earlier count.
int LiveEngBlocks() {
  std::lock_guard<std::mutex> lock(internal::Mutex());
  return static_cast<int>(Engine().blocks.size());
}

}  // namespace plat::ddi

using namespace plat::ddi;

extern "C" {

BOOL EngBitBlt(SURFOBJ* psoTrg, SURFOBJ* psoSrc, SURFOBJ* psoMask, CLIPOBJ* pco, XLATEOBJ* pxlo, RECTL* prclTrg,
               POINTL* pptlSrc, POINTL* pptlMask, BRUSHOBJ* pbo, POINTL* pptlBrush, ROP4 rop4) {
  EngCall c = Make("EngBitBlt", psoTrg, psoSrc, psoMask, pco, pxlo, pbo, prclTrg, nullptr, pptlSrc);
  c.rop4 = rop4;
  // The mask origin comes first and the brush origin second, each only if passed: mask (1, 2) with
  // brush (3, 4) gives {1, 2, 3, 4}, and a brush alone gives {3, 4}.
  if (pptlMask) c.values = {pptlMask->x, pptlMask->y};
  if (pptlBrush) c.values.insert(c.values.end(), {pptlBrush->x, pptlBrush->y});
  return Record(std::move(c));
}

BOOL EngStretchBltROP(SURFOBJ* psoDest, SURFOBJ* psoSrc, SURFOBJ* psoMask, CLIPOBJ* pco, XLATEOBJ* pxlo,
                      COLORADJUSTMENT* /*pca*/, POINTL* pptlHTOrg, RECTL* prclDest, RECTL* prclSrc, POINTL* pptlMask,
                      ULONG iMode, BRUSHOBJ* pbo, ROP4 rop4) {
  // The mask origin is kept in source_point, because source_rect already tells where the source
  // pixels lie; values is left for the halftone origin.
  EngCall c = Make("EngStretchBltROP", psoDest, psoSrc, psoMask, pco, pxlo, pbo, prclDest, prclSrc, pptlMask);
  c.rop4 = rop4;
  c.mode = iMode;
  if (pptlHTOrg) c.values = {pptlHTOrg->x, pptlHTOrg->y};
  return Record(std::move(c));
}

BOOL EngAlphaBlend(SURFOBJ* psoDest, SURFOBJ* psoSrc, CLIPOBJ* pco, XLATEOBJ* pxlo, RECTL* prclDest, RECTL* prclSrc,
                   BLENDOBJ* pBlendObj) {
  EngCall c = Make("EngAlphaBlend", psoDest, psoSrc, nullptr, pco, pxlo, nullptr, prclDest, prclSrc);
  if (pBlendObj)
    c.values = {pBlendObj->BlendFunction.BlendOp, pBlendObj->BlendFunction.BlendFlags,
                pBlendObj->BlendFunction.SourceConstantAlpha, pBlendObj->BlendFunction.AlphaFormat};
  return Record(std::move(c));
}

BOOL EngTransparentBlt(SURFOBJ* psoDst, SURFOBJ* psoSrc, CLIPOBJ* pco, XLATEOBJ* pxlo, RECTL* prclDst, RECTL* prclSrc,
                       ULONG iTransColor, ULONG ulReserved) {
  EngCall c = Make("EngTransparentBlt", psoDst, psoSrc, nullptr, pco, pxlo, nullptr, prclDst, prclSrc);
  c.mode = iTransColor;
  c.values = {static_cast<LONG>(ulReserved)};
  return Record(std::move(c));
}

BOOL EngEraseSurface(SURFOBJ* pso, RECTL* prcl, ULONG iColor) {
  EngCall c = Make("EngEraseSurface", pso, nullptr, nullptr, nullptr, nullptr, nullptr, prcl);
  c.mode = iColor;
  const BOOL result = Record(std::move(c));
  // A result set to FALSE leaves the pixels alone, as a failed call would. Record has released the
  // mutex by now, so the fill below runs without it.
  if (!result || !pso || !prcl || pso->iType != STYPE_BITMAP) return result;
  // A bitmap's rectangle takes the colour, cut to the bitmap.
  const LONG left = std::max<LONG>(prcl->left, 0), top = std::max<LONG>(prcl->top, 0);
  // Right and bottom are exclusive. On a bitmap 8 pixels wide, a rectangle from -5 to 20 fills
  // columns 0 to 7; one that lies wholly outside makes a range empty and draws nothing.
  const LONG right = std::min<LONG>(prcl->right, pso->sizlBitmap.cx);
  const LONG bottom = std::min<LONG>(prcl->bottom, pso->sizlBitmap.cy);
  for (LONG y = top; y < bottom; ++y)
    for (LONG x = left; x < right; ++x) internal::PutPixel(*pso, x, y, iColor);
  return result;
}

BOOL EngPlgBlt(SURFOBJ* psoTrg, SURFOBJ* psoSrc, SURFOBJ* psoMsk, CLIPOBJ* pco, XLATEOBJ* pxlo,
               COLORADJUSTMENT* /*pca*/, POINTL* /*pptlBrushOrg*/, POINTFIX* pptfx, RECTL* prcl, POINTL* pptl,
               ULONG iMode) {
  EngCall c = Make("EngPlgBlt", psoTrg, psoSrc, psoMsk, pco, pxlo, nullptr, nullptr, prcl, pptl);
  c.mode = iMode;
  // Three corners fix the parallelogram and the fourth follows from them, so pptfx must point to
  // three points. They are stored as six raw fixed-point numbers, not as pixels.
  if (pptfx)
    for (int i = 0; i < 3; ++i) c.values.insert(c.values.end(), {pptfx[i].x, pptfx[i].y});
  return Record(std::move(c));
}

BOOL EngLineTo(SURFOBJ* pso, CLIPOBJ* pco, BRUSHOBJ* pbo, LONG x1, LONG y1, LONG x2, LONG y2, RECTL* prclBounds,
               MIX mix) {
  EngCall c = Make("EngLineTo", pso, nullptr, nullptr, pco, nullptr, pbo, prclBounds);
  c.mode = mix;
  c.values = {x1, y1, x2, y2};
  return Record(std::move(c));
}

BOOL EngGradientFill(SURFOBJ* psoDest, CLIPOBJ* pco, XLATEOBJ* pxlo, TRIVERTEX* pVertex, ULONG nVertex, PVOID /*pMesh*/,
                     ULONG nMesh, RECTL* prclExtents, POINTL* /*pptlDitherOrg*/, ULONG ulMode) {
  EngCall c = Make("EngGradientFill", psoDest, nullptr, nullptr, pco, pxlo, nullptr, prclExtents);
  c.mode = ulMode;
  // The two counts come first, then x and y of each vertex, so two vertices give six values.
  // Vertex colours and the mesh itself are not recorded.
  c.values = {static_cast<LONG>(nVertex), static_cast<LONG>(nMesh)};
  if (pVertex)
    for (ULONG i = 0; i < nVertex; ++i) c.values.insert(c.values.end(), {pVertex[i].x, pVertex[i].y});
  return Record(std::move(c));
}

// Remembers each block's address, which is how EngFreeMem tells its own blocks from foreign
// pointers. The contents are zeroed only with FL_ZERO_MEMORY.
PVOID EngAllocMem(ULONG flags, ULONG cj, ULONG /*tag*/) {
  if (cj == 0) return nullptr;
  void* block = (flags & FL_ZERO_MEMORY) ? std::calloc(1, cj) : std::malloc(cj);
  if (!block) return nullptr;
  std::lock_guard<std::mutex> lock(internal::Mutex());
  Engine().blocks.insert(block);
  return block;
}

void EngFreeMem(PVOID pv) {
  if (!pv) return;
  {
    std::lock_guard<std::mutex> lock(internal::Mutex());
    // The address is dropped before the memory is freed. In the other order, another thread's
    // EngAllocMem could receive the same address in between, and this erase would then remove the
    // new block's entry.
    if (!Engine().blocks.erase(pv)) return;  // not the engine's block
  }
  std::free(pv);
}

// The size is written only on success, so the caller's variable keeps its old value when null is
// returned. The bytes are no engine block, and EngFreeMem ignores them.
PVOID EngFindResource(HANDLE h, int iName, int iType, ULONG* pulSize) {
  auto module = static_cast<HMODULE>(h);
  HRSRC resource = FindResourceW(module, MAKEINTRESOURCEW(iName), MAKEINTRESOURCEW(iType));
  if (!resource) return nullptr;
  HGLOBAL data = LoadResource(module, resource);
  PVOID bytes = data ? LockResource(data) : nullptr;
  if (bytes && pulSize) *pulSize = SizeofResource(module, resource);
  return bytes;
}

// Puts header, runs and handles into one block from EngAllocMem, so a single EngFreeMem releases
// them all. A glyph's handle is its byte value, which is why the range must stay within 0 to 255.
FD_GLYPHSET* EngComputeGlyphSet(INT nCodePage, INT nFirstChar, INT cChars) {
  if (cChars <= 0 || nFirstChar < 0 || nFirstChar + cChars > 256) return nullptr;
  // Each byte's character in the code page; runs of consecutive characters.
  std::vector<std::pair<WCHAR, HGLYPH>> chars;
  for (INT i = 0; i < cChars; ++i) {
    const char byte = static_cast<char>(nFirstChar + i);
    WCHAR wc = 0;
    // A byte that does not convert to exactly one character is left out, so the set can hold fewer
    // glyphs than cChars.
    if (MultiByteToWideChar(static_cast<UINT>(nCodePage), 0, &byte, 1, &wc, 1) != 1) continue;
    chars.emplace_back(wc, static_cast<HGLYPH>(nFirstChar + i));
  }
  // Sorting orders by character and then by handle, so when two bytes map to the same character
  // the lower byte is the one that survives.
  std::sort(chars.begin(), chars.end());
  chars.erase(std::unique(chars.begin(), chars.end(), [](auto& a, auto& b) { return a.first == b.first; }),
              chars.end());
  std::vector<std::pair<std::size_t, std::size_t>> runs;  // first index, count
  for (std::size_t i = 0; i < chars.size(); ++i) {
    // Characters 0x41, 0x42, 0x43 and 0x61 give the runs (0, 3) and (3, 1). The index i - 1 is
    // valid because runs is empty only at the first character.
    if (!runs.empty() && chars[i].first == chars[i - 1].first + 1)
      ++runs.back().second;
    else
      runs.emplace_back(i, 1);
  }
  // The handle array starts right behind the runs. Room for one run is kept even when no character
  // converted, so the block never ends inside the structure's own array.
  const std::size_t header = offsetof(FD_GLYPHSET, awcrun) + std::max<std::size_t>(runs.size(), 1) * sizeof(WCRUN);
  const std::size_t size = header + chars.size() * sizeof(HGLYPH);
  auto* set = static_cast<FD_GLYPHSET*>(EngAllocMem(FL_ZERO_MEMORY, static_cast<ULONG>(size), 0));
  if (!set) return nullptr;
  set->cjThis = static_cast<ULONG>(size);
  set->flAccel = GS_8BIT_HANDLES;
  set->cGlyphsSupported = static_cast<ULONG>(chars.size());
  set->cRuns = static_cast<ULONG>(runs.size());
  auto* handles = reinterpret_cast<HGLYPH*>(reinterpret_cast<BYTE*>(set) + header);
  for (std::size_t r = 0; r < runs.size(); ++r) {
    WCRUN& run = set->awcrun[r];
    run.wcLow = chars[runs[r].first].first;
    run.cGlyphs = static_cast<USHORT>(runs[r].second);
    // Points into the same block, at the handle of the run's first character; handles and chars
    // share their indices, so the run's later glyphs follow in order.
    run.phg = handles + runs[r].first;
  }
  for (std::size_t i = 0; i < chars.size(); ++i) handles[i] = chars[i].second;
  return set;
}

// Only a handle comes into being: mode, colours and masks are not kept. An indexed palette with a
// colour count but no colours is refused.
HPALETTE EngCreatePalette(ULONG iMode, ULONG cColors, ULONG* pulColors, FLONG /*flRed*/, FLONG /*flGreen*/,
                          FLONG /*flBlue*/) {
  if (iMode == PAL_INDEXED && cColors && !pulColors) return nullptr;
  std::lock_guard<std::mutex> lock(internal::Mutex());
  EngineState& e = Engine();
  auto palette = reinterpret_cast<HPALETTE>(e.next_palette++);
  e.palettes.insert(palette);
  return palette;
}

// TRUE only for a live handle, so a second delete, or one after a reset, gives FALSE.
BOOL EngDeletePalette(HPALETTE hpal) {
  std::lock_guard<std::mutex> lock(internal::Mutex());
  return Engine().palettes.erase(hpal) ? TRUE : FALSE;
}

// Lengths are in bytes on both sides, so the source length is halved for the conversion and an odd
// last byte is ignored: 7 bytes are 3 characters.
void EngUnicodeToMultiByteN(LPSTR MultiByteString, ULONG MaxBytesInMultiByteString, ULONG* BytesInMultiByteString,
                            PWSTR UnicodeString, ULONG BytesInUnicodeString) {
  int n = 0;
  if (MultiByteString && UnicodeString && MaxBytesInMultiByteString)
    n = WideCharToMultiByte(CP_ACP, 0, UnicodeString, static_cast<int>(BytesInUnicodeString / sizeof(WCHAR)),
                            MultiByteString, static_cast<int>(MaxBytesInMultiByteString), nullptr, nullptr);
  // The count is written even when nothing was converted, and a negative result is raised to 0 so
  // that it cannot turn into a huge unsigned number.
  if (BytesInMultiByteString) *BytesInMultiByteString = static_cast<ULONG>(std::max(n, 0));
}

void EngMultiByteToUnicodeN(LPWSTR UnicodeString, ULONG MaxBytesInUnicodeString, ULONG* BytesInUnicodeString,
                            char* MultiByteString, ULONG BytesInMultiByteString) {
  int n = 0;
  if (UnicodeString && MultiByteString && MaxBytesInUnicodeString >= sizeof(WCHAR))
    n = MultiByteToWideChar(CP_ACP, 0, MultiByteString, static_cast<int>(BytesInMultiByteString), UnicodeString,
                            static_cast<int>(MaxBytesInUnicodeString / sizeof(WCHAR)));
  // The conversion counts characters while the caller expects bytes, so 3 characters are reported
  // as 6.
  if (BytesInUnicodeString) *BytesInUnicodeString = static_cast<ULONG>(std::max(n, 0)) * sizeof(WCHAR);
}

}  // extern "C"
