#include "devmodel/description_image.h"

#include <algorithm>
#include <atomic>
#include <cstring>
#include <limits>
#include <new>
#include <stdexcept>
#include <string_view>
#include <vector>

#include "common/qv_file.h"
#include "devmodel/dxd_tree.h"
#include "platform/layer.h"

#if defined(__x86_64__)
#include <immintrin.h>
#endif

namespace Qvpf {
namespace {

constexpr char kBuiltMagic[4] = {'B', 'D', 'X', 'D'};

// The node table is checked in chunks of nodes.  A chunk step checks what
// each node holds by itself: a terminator is all zero; an entry names
// strings below the string count, its value not 0; a first child lies after
// its owner and inside the table.  It also gives, in node order, for the
// entries with a block the node before their first child (where the run
// before it must end) and the terminators' own numbers.  Nodes [begin, begin
// + count) are checked; `words` is the node table, three 32-bit words a
// node.  False when a node fails.  (The AVX2 step leaves first children at
// or beyond the table's end to the pairing of IsTreeOfRuns, which refuses
// them too.)
struct ChunkOut {
  std::uint32_t* ends;  // room for count + 16
  std::uint32_t end_count;
  std::uint32_t* terminators;  // room for count + 16
  std::uint32_t terminator_count;
};
using ChunkStep = bool (*)(const std::uint32_t* words, std::uint32_t begin, std::uint32_t count,
                           std::uint32_t node_count, std::uint32_t string_count, ChunkOut& out);

bool CheckChunk(const std::uint32_t* words, std::uint32_t begin, std::uint32_t count, std::uint32_t node_count,
                std::uint32_t string_count, ChunkOut& out) {
  std::uint32_t bad = 0;
  for (std::uint32_t i = begin; i < begin + count; ++i) {
    const std::uint32_t names = words[3 * std::size_t{i}];  // key, value << 16
    const std::uint32_t hashes = words[3 * std::size_t{i} + 1];
    const std::uint32_t first_child = words[3 * std::size_t{i} + 2];
    if ((names & 0xFFFFu) == 0) {
      bad |= names | hashes | first_child;
      out.terminators[out.terminator_count++] = i;
    } else {
      bad |= ((names & 0xFFFFu) >= string_count) | ((names >> 16) - 1 >= string_count - 1);  // value 0 wraps around
      if (first_child != 0) {
        bad |= (first_child <= i) | (first_child >= node_count);
        out.ends[out.end_count++] = first_child - 1;
      }
    }
  }
  return bad == 0;
}

#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
#define QV_IMAGE_CHECK_AVX512 1  // and AVX2
// The same, sixteen nodes a step on processors with AVX-512.  The bounds are
// kept as running maxima and minima and tested once at the chunk's end:
//   - the 16-bit maxima of the names words: keys and values below the string
//     count;
//   - the minimum of names - 1: at least 0x10000 when every entry has a value
//     (a terminator's 0 wraps around to the top);
//   - the maximum of the first children: below the node count;
//   - the bits of the terminators and, for each node, min(first child - 1,
//     node) ^ node, which is 0 when the first child is 0 (it wraps around)
//     or lies after the node: all zero.
__attribute__((target("avx512f,avx512bw,popcnt"))) bool CheckChunkAvx512(const std::uint32_t* words,
                                                                         std::uint32_t begin, std::uint32_t count,
                                                                         std::uint32_t node_count,
                                                                         std::uint32_t string_count, ChunkOut& out) {
  // Sixteen nodes are three registers of words; each field is gathered from
  // the first two registers, then completed from the third.
  const __m512i names_01 = _mm512_setr_epi32(0, 3, 6, 9, 12, 15, 18, 21, 24, 27, 30, 0, 0, 0, 0, 0);
  const __m512i names_2 = _mm512_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 17, 20, 23, 26, 29);
  const __m512i hashes_01 = _mm512_setr_epi32(1, 4, 7, 10, 13, 16, 19, 22, 25, 28, 31, 0, 0, 0, 0, 0);
  const __m512i hashes_2 = _mm512_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 18, 21, 24, 27, 30);
  const __m512i children_01 = _mm512_setr_epi32(2, 5, 8, 11, 14, 17, 20, 23, 26, 29, 0, 0, 0, 0, 0, 0);
  const __m512i children_2 = _mm512_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 16, 19, 22, 25, 28, 31);
  const __m512i low = _mm512_set1_epi32(0xFFFF);
  const __m512i one = _mm512_set1_epi32(1);
  const __m512i step = _mm512_set1_epi32(16);
  // Unsigned minima and maxima over all lanes, written masked: GCC 12 warns
  // of an uninitialised register in the unmasked forms.
  constexpr __mmask16 kAll = 0xFFFF;
  __m512i index = _mm512_add_epi32(_mm512_set1_epi32(static_cast<int>(begin)),
                                   _mm512_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15));
  __m512i names_max = _mm512_setzero_si512();
  __m512i names_min = _mm512_set1_epi32(-1);
  __m512i children_max = _mm512_setzero_si512();
  __m512i wrong = _mm512_setzero_si512();
  // Locals, so that the stores of the lists are not taken to change them.
  std::uint32_t* __restrict ends_out = out.ends + out.end_count;
  std::uint32_t* __restrict terminators_out = out.terminators + out.terminator_count;
  std::uint32_t done = 0;
  for (; done + 16 <= count; done += 16) {
    const std::uint32_t* p = words + 3 * std::size_t{begin + done};
    const __m512i r0 = _mm512_loadu_si512(p);
    const __m512i r1 = _mm512_loadu_si512(p + 16);
    const __m512i r2 = _mm512_loadu_si512(p + 32);
    const __m512i names = _mm512_permutex2var_epi32(_mm512_permutex2var_epi32(r0, names_01, r1), names_2, r2);
    const __m512i hashes = _mm512_permutex2var_epi32(_mm512_permutex2var_epi32(r0, hashes_01, r1), hashes_2, r2);
    const __m512i children = _mm512_permutex2var_epi32(_mm512_permutex2var_epi32(r0, children_01, r1), children_2, r2);
    const __mmask16 terminator = _mm512_testn_epi32_mask(names, low);
    wrong = _mm512_mask_ternarylogic_epi32(wrong, terminator, _mm512_or_si512(names, hashes), children,
                                           0xFE);  // a | b | c
    names_max = _mm512_max_epu16(names_max, names);
    names_min = _mm512_maskz_min_epu32(kAll, names_min, _mm512_sub_epi32(names, one));
    children_max = _mm512_maskz_max_epu32(kAll, children_max, children);
    const __m512i before = _mm512_sub_epi32(children, one);
    wrong = _mm512_ternarylogic_epi32(wrong, _mm512_maskz_min_epu32(kAll, before, index), index, 0xF6);  // a | (b ^ c)
    const __mmask16 block = _mm512_test_epi32_mask(children, children);
    _mm512_storeu_si512(ends_out, _mm512_maskz_compress_epi32(block, before));
    ends_out += __builtin_popcount(block);
    _mm512_storeu_si512(terminators_out, _mm512_maskz_compress_epi32(terminator, index));
    terminators_out += __builtin_popcount(terminator);
    index = _mm512_add_epi32(index, step);
  }
  out.end_count = static_cast<std::uint32_t>(ends_out - out.ends);
  out.terminator_count = static_cast<std::uint32_t>(terminators_out - out.terminators);
  const bool bad = _mm512_test_epi32_mask(wrong, wrong) |
                   _mm512_cmpge_epu16_mask(names_max, _mm512_set1_epi16(static_cast<short>(string_count))) |
                   _mm512_cmplt_epu32_mask(names_min, _mm512_set1_epi32(0x10000)) |
                   _mm512_cmpge_epu32_mask(children_max, _mm512_set1_epi32(static_cast<int>(node_count)));
  return !bad && CheckChunk(words, begin + done, count - done, node_count, string_count, out);
}

// OffsetsBelow (below), sixteen offsets at a time.
__attribute__((target("avx512f"))) bool OffsetsBelowAvx512(const DWORD* offsets, std::uint64_t count,
                                                           std::uint64_t pool_size) {
  const __m512i limit = _mm512_set1_epi32(static_cast<int>(std::min<std::uint64_t>(pool_size, 0xFFFFFFFFu)));
  __mmask16 outside = 0;
  std::uint64_t i = 1;
  for (; i + 16 <= count; i += 16) {
    outside = _kor_mask16(outside, _mm512_cmpge_epu32_mask(_mm512_loadu_si512(offsets + i), limit));
  }
  const auto rest = static_cast<__mmask16>((1u << (count - i)) - 1);
  outside =
      _kor_mask16(outside, _mm512_mask_cmpge_epu32_mask(rest, _mm512_maskz_loadu_epi32(rest, offsets + i), limit));
  return outside == 0;
}

// The same, eight nodes a step on processors with AVX2.  The step's 24 words
// (node j's fields at words 3j, 3j + 1 and 3j + 2) are read three times into
// three registers each, from the step's first word, one word further and two
// words further.  Node j's first word then lies in lane 3j mod 8 of register
// 3j / 8 of the first read, and its other two fields in the same lane and
// register of the other reads: two blends of each read (lanes 1, 4, 7 from
// the second register, 2 and 5 from the third) give one field of the eight
// nodes, node j in lane 3j mod 8 (kLaneOfNode).  The checks take each lane
// for itself; the lists are stored in node order.
constexpr unsigned kLaneOfNode[8] = {0, 3, 6, 1, 4, 7, 2, 5};

// AVX2 does not compress: the lanes kept are moved to the front, in node
// order, by a permutation looked up by their mask.
struct CompressTable {
  // By mask of lanes: the kept lanes' numbers in node order, then zeros.
  alignas(32) std::uint32_t lanes[256][8];
};
constexpr CompressTable MakeCompressTable() {
  CompressTable table{};
  for (unsigned mask = 0; mask < 256; ++mask) {
    unsigned kept = 0;
    for (unsigned lane : kLaneOfNode) {
      if (mask & (1u << lane)) table.lanes[mask][kept++] = lane;
    }
  }
  return table;
}
constexpr CompressTable kCompressTable = MakeCompressTable();

// Stores the lanes of `values` whose bit in `mask` is set, in node order, at
// `out` (writing all eight lanes); answers the end of those kept.
__attribute__((target("avx2,popcnt"))) inline std::uint32_t* StoreKeptAvx2(std::uint32_t* out, __m256i values,
                                                                           unsigned mask) {
  const __m256i lanes = _mm256_load_si256(reinterpret_cast<const __m256i*>(kCompressTable.lanes[mask]));
  _mm256_storeu_si256(reinterpret_cast<__m256i*>(out), _mm256_permutevar8x32_epi32(values, lanes));
  return out + __builtin_popcount(mask);
}

// One field of the eight nodes from `words` (the step's first word, or one or
// two words further), node j in lane 3j mod 8.
__attribute__((target("avx2"))) inline __m256i FieldAvx2(const std::uint32_t* words) {
  const auto* p = reinterpret_cast<const __m256i*>(words);
  const __m256i first = _mm256_blend_epi32(_mm256_loadu_si256(p), _mm256_loadu_si256(p + 1), 0x92);
  return _mm256_blend_epi32(first, _mm256_loadu_si256(p + 2), 0x24);
}

// The bounds that need no node order are kept as running maxima and minima
// and tested at the chunk's end:
//   - the 16-bit maxima of the names words: keys and values below the string
//     count;
//   - the 16-bit minima of the names words, all-zero nodes counted as
//     0xFFFFFFFF: no entry has a key or value 0.  So a node is a terminator
//     (key 0) exactly when it is all zero, and the terminators are taken as
//     the all-zero nodes;
//   - for each node with a first child, whether that child lies at or before
//     the node (a signed comparison: node numbers are below 2^31).  A first
//     child at or beyond the table's end is left to the pairing in
//     IsTreeOfRuns: the node before it is the table's last node or lies
//     beyond it, and the end of every entry's block pairs with a terminator
//     before the last one, so it never pairs.
// The reads of a step reach two words into the node after it, so the steps
// stop before the table's last node.
__attribute__((target("avx2,popcnt"))) bool CheckChunkAvx2(const std::uint32_t* words, std::uint32_t begin,
                                                           std::uint32_t count, std::uint32_t node_count,
                                                           std::uint32_t string_count, ChunkOut& out) {
  const __m256i zero = _mm256_setzero_si256();
  const __m256i one = _mm256_set1_epi32(1);
  const __m256i step = _mm256_set1_epi32(8);
  // Each lane's node: lane 3j mod 8 holds node j (the order is its own
  // inverse).
  __m256i index = _mm256_add_epi32(_mm256_set1_epi32(static_cast<int>(begin)), _mm256_setr_epi32(0, 3, 6, 1, 4, 7, 2, 5));
  __m256i names_max = zero;
  __m256i names_min = _mm256_set1_epi32(-1);
  __m256i wrong = zero;
  std::uint32_t* __restrict ends_out = out.ends + out.end_count;
  std::uint32_t* __restrict terminators_out = out.terminators + out.terminator_count;
  std::uint32_t done = 0;
  for (; done + 8 <= count && begin + done + 8 < node_count; done += 8) {
    const std::uint32_t* first = words + 3 * std::size_t{begin + done};
    const __m256i names = FieldAvx2(first);
    const __m256i hashes = FieldAvx2(first + 1);
    const __m256i children = FieldAvx2(first + 2);
    const __m256i terminator = _mm256_cmpeq_epi32(_mm256_or_si256(_mm256_or_si256(names, hashes), children), zero);
    names_max = _mm256_max_epu16(names_max, names);
    names_min = _mm256_min_epu16(names_min, _mm256_or_si256(names, terminator));
    const __m256i no_block = _mm256_cmpeq_epi32(children, zero);
    const __m256i before = _mm256_sub_epi32(children, one);
    wrong = _mm256_or_si256(wrong, _mm256_andnot_si256(no_block, _mm256_cmpgt_epi32(index, before)));
    const auto terminators = static_cast<unsigned>(_mm256_movemask_ps(_mm256_castsi256_ps(terminator)));
    const unsigned block = ~static_cast<unsigned>(_mm256_movemask_ps(_mm256_castsi256_ps(no_block))) & 0xFFu;
    // Long stretches of the table keep nothing, as the runs of a level whose
    // entries have no blocks, or a long run: the stores are skipped there.
    if (block != 0) ends_out = StoreKeptAvx2(ends_out, before, block);
    if (terminators != 0) terminators_out = StoreKeptAvx2(terminators_out, index, terminators);
    index = _mm256_add_epi32(index, step);
  }
  out.end_count = static_cast<std::uint32_t>(ends_out - out.ends);
  out.terminator_count = static_cast<std::uint32_t>(terminators_out - out.terminators);
  // Keys and values below the string count (at least 1): max(x, count - 1)
  // is count - 1.
  const __m256i last_string = _mm256_set1_epi16(static_cast<short>(string_count - 1));
  const __m256i strings_inside = _mm256_cmpeq_epi16(_mm256_max_epu16(names_max, last_string), last_string);
  const __m256i zero_names = _mm256_cmpeq_epi16(names_min, zero);
  const bool bad = !_mm256_testz_si256(wrong, wrong) || _mm256_movemask_epi8(strings_inside) != -1 ||
                   !_mm256_testz_si256(zero_names, zero_names);
  return !bad && CheckChunk(words, begin + done, count - done, node_count, string_count, out);
}

// OffsetsBelow (below), eight offsets at a time.
__attribute__((target("avx2"))) bool OffsetsBelowAvx2(const DWORD* offsets, std::uint64_t count,
                                                      std::uint64_t pool_size) {
  const __m256i limit = _mm256_set1_epi32(static_cast<int>(std::min<std::uint64_t>(pool_size, 0xFFFFFFFFu)));
  __m256i outside = _mm256_setzero_si256();
  std::uint64_t i = 1;
  for (; i + 8 <= count; i += 8) {
    const __m256i v = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(offsets + i));
    outside = _mm256_or_si256(outside, _mm256_cmpeq_epi32(_mm256_max_epu32(v, limit), v));
  }
  DWORD rest = 0;
  for (; i < count; ++i) rest |= offsets[i] >= pool_size;
  return _mm256_testz_si256(outside, outside) && rest == 0;
}
#endif

// The widest node check this processor has.
enum class VectorWidth { kNone, kAvx2, kAvx512 };

VectorWidth WidestVectors() {
#ifdef QV_IMAGE_CHECK_AVX512
  if (__builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512bw") && __builtin_cpu_supports("popcnt"))
    return VectorWidth::kAvx512;
  if (__builtin_cpu_supports("avx2") && __builtin_cpu_supports("popcnt")) return VectorWidth::kAvx2;
#endif
  return VectorWidth::kNone;
}

std::atomic<bool> g_vector_check{true};
plat::ResetRegistration g_reset_vector_check("Qvpf.DescriptionImageVectorCheck", plat::ResetRank::kCaches,
                                             [] { g_vector_check.store(true); });

VectorWidth CurrentVectors() {
  static const VectorWidth widest = WidestVectors();
  return g_vector_check.load(std::memory_order_relaxed) ? widest : VectorWidth::kNone;
}

ChunkStep CurrentChunkStep() {
#ifdef QV_IMAGE_CHECK_AVX512
  switch (CurrentVectors()) {
    case VectorWidth::kAvx512:
      return &CheckChunkAvx512;
    case VectorWidth::kAvx2:
      return &CheckChunkAvx2;
    case VectorWidth::kNone:
      break;
  }
#endif
  return &CheckChunk;
}

// The runs, in the breadth-first layout the builder writes: the top-level
// run begins at node 1, every run begins where the one before it ended, and
// the j-th entry with a block (in node order) names the start of run j + 1,
// which lies after it.  So each run ends with a terminator inside the table,
// the last one at the table's end, and the runs form one tree whose walks
// all end.  Put another way: the nodes before the first children of the
// entries with a block, in node order, are the terminators, in node order,
// but the last one, which is the table's last node.  Each chunk's entries
// join those not yet paired, and its terminators pair with them in turn.
bool IsTreeOfRuns(const DescriptionNode* nodes, std::uint32_t node_count, std::uint32_t string_count) {
  const ChunkStep step = CurrentChunkStep();
  constexpr std::uint32_t kChunk = 2048;
  const auto* words = reinterpret_cast<const std::uint32_t*>(nodes);
  // The ends the entries name, from `paired` to `size` not yet paired; a
  // chunk step writes its own straight after them.
  std::unique_ptr<std::uint32_t[]> ends;
  std::size_t capacity = 0, size = 0, paired = 0;
  std::uint32_t terminators[kChunk + 16];
  bool ended = false;  // the last terminator was seen
  for (std::uint32_t begin = 1; begin < node_count; begin += kChunk) {
    const std::uint32_t count = std::min(kChunk, node_count - begin);
    if (size + count + 16 > capacity) {
      // Room for the chunk's ends, the paired ones dropped.
      const std::size_t left = size - paired;
      if (left + count + 16 > capacity / 2) {
        capacity = std::max<std::size_t>(2 * capacity, 2 * (left + kChunk + 16));
        auto larger = std::make_unique_for_overwrite<std::uint32_t[]>(capacity);
        std::copy(ends.get() + paired, ends.get() + size, larger.get());
        ends = std::move(larger);
      } else {
        std::copy(ends.get() + paired, ends.get() + size, ends.get());
      }
      size = left;
      paired = 0;
    }
    ChunkOut out{ends.get() + size, 0, terminators, 0};
    if (!step(words, begin, count, node_count, string_count, out)) return false;
    size += out.end_count;
    const std::size_t pairs = std::min<std::size_t>(out.terminator_count, size - paired);
    if (!std::equal(terminators, terminators + pairs, ends.get() + paired)) return false;
    paired += pairs;
    if (out.terminator_count > pairs) {
      // A terminator no entry's block follows ends the table.
      if (out.terminator_count - pairs > 1 || terminators[pairs] != node_count - 1) return false;
      ended = true;
    }
  }
  return ended && paired == size;
}

// Whether every string offset of `offsets`[1, count) lies below `pool_size`.
bool OffsetsBelow(const DWORD* offsets, std::uint64_t count, std::uint64_t pool_size) {
#ifdef QV_IMAGE_CHECK_AVX512
  switch (CurrentVectors()) {
    case VectorWidth::kAvx512:
      return OffsetsBelowAvx512(offsets, count, pool_size);
    case VectorWidth::kAvx2:
      return OffsetsBelowAvx2(offsets, count, pool_size);
    case VectorWidth::kNone:
      break;
  }
#endif
  DWORD outside = 0;
  for (std::uint64_t i = 1; i < count; ++i) outside |= offsets[i] >= pool_size;
  return outside == 0;
}

// Everything that readers of the image follow, checked before any of it is
// used.  `data` is 4-byte aligned and `size` bytes long.
bool IsConsistentImage(const std::byte* data, std::uint64_t size) {
  if (size < kDescriptionHeaderSize) return false;
  const auto& h = *reinterpret_cast<const DescriptionImageHeader*>(data);
  const std::uint64_t node_count = h.node_count;
  const std::uint64_t string_count = h.string_count;
  const std::uint64_t pool_size = h.pool_size;

  // The four parts follow each other without gaps and fill the file.
  if (h.header_size != kDescriptionHeaderSize) return false;
  if (h.node_table_offset != h.header_size) return false;
  if (h.string_table_offset != std::uint64_t{h.node_table_offset} + 12 * node_count) return false;
  if (h.pool_offset != std::uint64_t{h.string_table_offset} + 4 * string_count) return false;
  if (h.total_size != std::uint64_t{h.pool_offset} + pool_size) return false;
  if (size != h.total_size) return false;
  // Node 0 and the top-level run's terminator at least; offset entry 0.
  if (node_count < 2 || string_count < 1) return false;

  const auto* nodes = reinterpret_cast<const DescriptionNode*>(data + h.node_table_offset);
  const auto* offsets = reinterpret_cast<const DWORD*>(data + h.string_table_offset);
  const auto* pool = reinterpret_cast<const unsigned char*>(data + h.pool_offset);
  if (nodes[0].first_child != node_count) return false;
  if ((offsets[0] & 0xFFFFu) != string_count) return false;

  // Every string starts inside the pool, and the pool ends with a NUL, so
  // every string ends inside it.
  if (string_count > 1) {
    if (pool_size == 0 || pool[pool_size - 1] != 0) return false;
    if (!OffsetsBelow(offsets, string_count, pool_size)) return false;
  }
  // The node count fits 32 bits: the table lies inside a file of at most
  // kMaxDescriptionImageSize bytes.
  return IsTreeOfRuns(nodes, static_cast<std::uint32_t>(node_count), static_cast<std::uint32_t>(string_count));
}

// The eight bytes of `text` from `offset` on as a number, the first byte the
// most significant, with zeros past the text's end.
std::uint64_t WordAt(std::string_view text, std::size_t offset) {
  std::uint64_t word = 0;
  if (offset < text.size()) std::memcpy(&word, text.data() + offset, std::min<std::size_t>(8, text.size() - offset));
  return __builtin_bswap64(word);  // the host is little-endian
}

// A text to be sorted: the word of its bytes that the sort is at, and its
// place in the list of texts.
struct SortItem {
  std::uint64_t word;
  std::uint32_t text;
};

// Sorts `items`[0, n) by their words (ties in any order): byte by byte from
// the least significant, only the bytes in which the words differ; a few
// items by comparison.  `scratch` has room for n items.
void SortByWord(SortItem* items, std::size_t n, SortItem* scratch) {
  if (n < 64) {
    std::sort(items, items + n, [](const SortItem& a, const SortItem& b) { return a.word < b.word; });
    return;
  }
  std::uint64_t any = 0, all = ~std::uint64_t{0};
  for (std::size_t i = 0; i < n; ++i) {
    any |= items[i].word;
    all &= items[i].word;
  }
  const std::uint64_t differ = any ^ all;
  SortItem* from = items;
  SortItem* to = scratch;
  for (int shift = 0; shift < 64; shift += 8) {
    if (((differ >> shift) & 0xFF) == 0) continue;
    std::uint32_t at[256] = {};
    for (std::size_t i = 0; i < n; ++i) ++at[(from[i].word >> shift) & 0xFF];
    std::uint32_t sum = 0;
    for (std::uint32_t& count : at) {
      const std::uint32_t here = count;
      count = sum;
      sum += here;
    }
    for (std::size_t i = 0; i < n; ++i) to[at[(from[i].word >> shift) & 0xFF]++] = from[i];
    std::swap(from, to);
  }
  if (from != items) std::copy(from, from + n, items);
}

// The places in `texts` in the ascending byte order of the texts
// (std::string_view compares bytes as unsigned; a prefix sorts first).  The texts are sorted by their first
// eight bytes as a number (a text's end counts as zeros, below every byte),
// then each run of equal words by the next eight bytes, and so on; a short
// run is sorted by comparing its texts.  A run goes on by words only while
// every text of it fills the word: their bytes so far are then the same,
// and a text that ended early (or holds a NUL there) is compared instead.
std::vector<std::uint32_t> SortTexts(const std::vector<std::string_view>& texts) {
  struct Range {
    std::size_t begin, end, offset;
  };
  std::vector<SortItem> items(texts.size());
  for (std::size_t i = 0; i < texts.size(); ++i) items[i].text = static_cast<std::uint32_t>(i);
  std::vector<SortItem> scratch(items.size());
  auto by_text = [&texts](const SortItem& a, const SortItem& b) { return texts[a.text] < texts[b.text]; };
  std::vector<Range> ranges{{0, items.size(), 0}};
  while (!ranges.empty()) {
    const Range range = ranges.back();
    ranges.pop_back();
    SortItem* const first = items.data() + range.begin;
    SortItem* const last = items.data() + range.end;
    if (last - first < 32) {
      std::sort(first, last, by_text);
      continue;
    }
    for (SortItem* item = first; item != last; ++item) item->word = WordAt(texts[item->text], range.offset);
    SortByWord(first, static_cast<std::size_t>(last - first), scratch.data());
    for (SortItem* run = first; run != last;) {
      SortItem* run_end = run + 1;
      std::size_t shortest = texts[run->text].size();
      for (; run_end != last && run_end->word == run->word; ++run_end) {
        shortest = std::min(shortest, texts[run_end->text].size());
      }
      if (run_end - run > 1) {
        if (shortest >= range.offset + 8) {
          ranges.push_back({static_cast<std::size_t>(run - items.data()),
                            static_cast<std::size_t>(run_end - items.data()), range.offset + 8});
        } else {
          std::sort(run, run_end, by_text);
        }
      }
      run = run_end;
    }
  }
  std::vector<std::uint32_t> order(items.size());
  for (std::size_t i = 0; i < items.size(); ++i) order[i] = items[i].text;
  return order;
}

}  // namespace

namespace {
constexpr std::align_val_t kImageBlockAlignment{kReadBufferAlignment};
}  // namespace

void ImageBlockDelete::operator()(std::byte* block) const { ::operator delete[](block, kImageBlockAlignment); }

ImageBlock NewImageBlock(std::size_t size) {
  return ImageBlock(static_cast<std::byte*>(::operator new[](size, kImageBlockAlignment)));
}

void DescriptionImage::SetVectorCheck(bool allowed) { g_vector_check.store(allowed, std::memory_order_relaxed); }

std::unique_ptr<DescriptionImage> DescriptionImage::Empty() {
  std::unique_ptr<DescriptionImage> image(new DescriptionImage);
  image->block_ = NewImageBlock(kDescriptionHeaderSize);
  std::memset(image->block_.get(), 0, kDescriptionHeaderSize);
  image->header_ = reinterpret_cast<DescriptionImageHeader*>(image->block_.get());
  image->header_->source_hash = kEmptyImageSourceHash;
  image->header_->total_size = kDescriptionHeaderSize;
  return image;
}

void DescriptionImage::Attach(ImageBlock block) {
  block_ = std::move(block);
  std::byte* base = block_.get();
  header_ = reinterpret_cast<DescriptionImageHeader*>(base);
  nodes_ = reinterpret_cast<DescriptionNode*>(base + header_->node_table_offset);
  string_offsets_ = reinterpret_cast<DWORD*>(base + header_->string_table_offset);
  pool_ = reinterpret_cast<const char*>(base + header_->pool_offset);
}

std::unique_ptr<DescriptionImage> DescriptionImage::FromBlock(ImageBlock block, std::size_t size) {
  if (!IsConsistentImage(block.get(), size)) return Empty();
  std::unique_ptr<DescriptionImage> image(new DescriptionImage);
  image->Attach(std::move(block));
  return image;
}

std::unique_ptr<DescriptionImage> DescriptionImage::FromBytes(const void* data, std::size_t size) {
  if (size <= kDescriptionHeaderSize || size > kMaxDescriptionImageSize) return Empty();
  // A fresh allocation is aligned for the tables, whatever `data` is.
  auto block = NewImageBlock(size);
  std::memcpy(block.get(), data, size);
  return FromBlock(std::move(block), size);
}

std::unique_ptr<DescriptionImage> LoadDescriptionImage(const std::u16string& path) {
  // The size of the file opened, as a look-up by name gives it (the low 32
  // bits), without finding the file twice.
  CQvFile file;
  if (!file.Open(path, CQvFile::kModeRead)) return DescriptionImage::Empty();
  LARGE_INTEGER file_size{};
  if (!GetFileSizeEx(file.Handle(), &file_size)) return DescriptionImage::Empty();
  const auto size = static_cast<DWORD>(file_size.QuadPart & 0xFFFFFFFF);
  if (size <= kDescriptionHeaderSize || size > kMaxDescriptionImageSize) return DescriptionImage::Empty();
  // One allocation and one read; the image is checked in place.
  auto block = NewImageBlock(size);
  if (file.Read(block.get(), size) != size) return DescriptionImage::Empty();
  return DescriptionImage::FromBlock(std::move(block), size);
}

std::unique_ptr<DescriptionImage> BuildDescriptionImage(const CDxdTree& tree) {
  using Text = CParseNode::Text;
  // Number the nodes breadth first: each run is the entries of one list (its
  // placeholder skipped) and a terminator; a list's child runs follow in the
  // order of their owners.  So the runs of one depth follow each other in
  // the order a depth-first walk meets them, and the depths follow each
  // other: one depth-first walk (through the nodes mostly in the order they
  // were made) lays out the runs of each depth, and a node's number is its
  // place in its depth plus the nodes of the depths above.  Each node's texts
  // (by their numbers in the tree) and first child (its place in the next
  // depth, plus one) are noted on the way, and the texts the entries hold
  // are collected, each once.
  constexpr std::uint32_t kTerminator = 0xFFFFFFFFu;  // no text has this number
  struct Entry {
    std::uint32_t key = kTerminator;  // text numbers of the tree
    std::uint32_t value = 0;
    DWORD first_child = 0;  // place in the next depth + 1; 0: none
  };
  std::vector<std::vector<Entry>> depths(1);
  std::vector<DWORD> number(tree.TextCount(), 0);  // by text: its string number, 0 while unused
  std::vector<const Text*> used;
  auto use = [&](const Text* text) {
    if (number[text->id] == 0) {
      number[text->id] = 1;
      used.push_back(text);
    }
    return text->id;
  };
  // The next entry of each list the walk is in, but the deepest one's.
  std::vector<const CParseNode*> resume;
  std::size_t depth = 0;
  std::size_t node_total = 1;  // node 0
  for (const CParseNode* n = tree.root_ ? tree.root_->next_ : nullptr;;) {
    if (!n) {
      depths[depth].emplace_back();  // the run's terminator
      if (++node_total > std::numeric_limits<DWORD>::max() / 12) {
        throw std::invalid_argument("the description's image would be larger than 4 GB");
      }
      if (depth == 0) break;
      --depth;
      n = resume.back();
      resume.pop_back();
      continue;
    }
    ++node_total;
    Entry entry{use(n->key_), use(n->value_), 0};
    if (const CParseNode* placeholder = n->first_child_) {
      if (depths.size() == depth + 1) depths.emplace_back();
      entry.first_child = static_cast<DWORD>(depths[depth + 1].size() + 1);
      depths[depth].push_back(entry);
      resume.push_back(n->next_);
      ++depth;
      n = placeholder->next_;
    } else {
      depths[depth].push_back(entry);
      n = n->next_;
    }
  }
  const auto node_count = static_cast<DWORD>(node_total);

  // Strings: every key and value once, numbered from 1 in ascending byte
  // order.
  if (used.size() > kMaxDescriptionStrings) {
    throw std::invalid_argument("the description has more than 65534 distinct texts");
  }
  std::vector<std::string_view> texts(used.size());
  for (std::size_t i = 0; i < used.size(); ++i) texts[i] = used[i]->text;
  const std::vector<std::uint32_t> order = SortTexts(texts);
  const auto string_count = static_cast<DWORD>(order.size() + 1);
  std::uint64_t pool_size = 0;
  for (std::size_t i = 0; i < order.size(); ++i) {
    number[used[order[i]]->id] = static_cast<DWORD>(i + 1);
    pool_size += texts[order[i]].size() + 1;
  }

  const std::uint64_t node_table_offset = kDescriptionHeaderSize;
  const std::uint64_t string_table_offset = node_table_offset + 12ull * node_count;
  const std::uint64_t pool_offset = string_table_offset + 4ull * string_count;
  const std::uint64_t total_size = pool_offset + pool_size;
  if (total_size > std::numeric_limits<DWORD>::max())
    throw std::invalid_argument("the description's image would be larger than 4 GB");

  auto block = NewImageBlock(total_size);
  std::memset(block.get(), 0, total_size);
  auto& h = *reinterpret_cast<DescriptionImageHeader*>(block.get());
  std::memcpy(h.magic, kBuiltMagic, sizeof(h.magic));
  h.version = kDescriptionImageVersion;
  h.header_size = kDescriptionHeaderSize;
  h.total_size = static_cast<DWORD>(total_size);
  h.node_count = node_count;
  h.string_count = static_cast<WORD>(string_count);
  h.pool_size = static_cast<DWORD>(pool_size);
  h.node_table_offset = static_cast<DWORD>(node_table_offset);
  h.string_table_offset = static_cast<DWORD>(string_table_offset);
  h.pool_offset = static_cast<DWORD>(pool_offset);

  auto* offsets = reinterpret_cast<DWORD*>(block.get() + string_table_offset);
  auto* pool = reinterpret_cast<char*>(block.get() + pool_offset);
  std::vector<WORD> hashes(string_count, 0);
  offsets[0] = string_count;
  DWORD at = 0;
  for (std::size_t i = 0; i < order.size(); ++i) {
    const std::string_view text = texts[order[i]];
    offsets[i + 1] = at;
    std::memcpy(pool + at, text.data(), text.size());
    at += static_cast<DWORD>(text.size() + 1);  // the NUL is already there
    hashes[i + 1] = DescriptionTextHash(text);
  }

  auto* nodes = reinterpret_cast<DescriptionNode*>(block.get() + node_table_offset);
  nodes[0].first_child = node_count;
  DWORD base = 1;  // the number of the depth's first node
  for (std::size_t d = 0; d < depths.size(); ++d) {
    const DWORD next_base = base + static_cast<DWORD>(depths[d].size());
    for (std::size_t i = 0; i < depths[d].size(); ++i) {
      const Entry& entry = depths[d][i];
      if (entry.key == kTerminator) continue;  // all zero
      DescriptionNode& node = nodes[base + i];
      node.key = static_cast<WORD>(number[entry.key]);
      node.value = static_cast<WORD>(number[entry.value]);
      node.key_hash = hashes[node.key];
      node.value_hash = hashes[node.value];
      node.first_child = entry.first_child != 0 ? next_base + entry.first_child - 1 : 0;
    }
    base = next_base;
  }

  std::unique_ptr<DescriptionImage> image(new DescriptionImage);
  image->Attach(std::move(block));
  return image;
}

}  // namespace Qvpf
