// The binary description image: the compiled form of a device description.
//
// One block, little-endian, laid out as
//
//   header (44 bytes) | node table (12 bytes a node) | string offsets (4 bytes a string) | string pool
//
// Every entry of the description is a node naming its key and value by
// string number.  The entries of one sibling list (a run) take consecutive
// node numbers and end with an all-zero terminator node; the top-level run
// begins at node 1 and the runs are laid out breadth first.  Node 0 is no
// entry: its first-child field holds the node count.  Strings are numbered
// from 1 in ascending byte order, each stored once in the pool with a NUL;
// entry 0 of the offset table holds the string count.
//
// The same bytes are the cache file (magic "CDXD" and the source hash of the
// description files) and may be given as a binary description file.  Both
// come from outside, so a loaded image is checked completely before any of
// it is followed (see LoadDescriptionImage).
#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "common/hash.h"  // DescriptionTextHash, the hash of the key and value fields
#include "platform/wintypes.h"

namespace Qvpf {

class CDxdTree;

static_assert(std::endian::native == std::endian::little, "the image is read in place as little-endian");

struct DescriptionImageHeader {
  WORD binary_marker;  // 0: a text description never starts with a NUL
  WORD reserved1;
  char magic[4];      // "BDXD" built in memory, "CDXD" in a cache file
  DWORD source_hash;  // 0 built, the sources' hash in a cache, 0xFFFFFFFF in the empty image
  WORD version;       // 1
  WORD header_size;   // 44
  DWORD total_size;
  DWORD node_count;   // node 0 included
  WORD string_count;  // strings + 1 (entry 0 of the offset table)
  WORD reserved2;
  DWORD pool_size;
  DWORD node_table_offset;
  DWORD string_table_offset;
  DWORD pool_offset;
};
static_assert(sizeof(DescriptionImageHeader) == 44);
static_assert(offsetof(DescriptionImageHeader, source_hash) == 8);
static_assert(offsetof(DescriptionImageHeader, node_count) == 20);
static_assert(offsetof(DescriptionImageHeader, pool_offset) == 40);

struct DescriptionNode {
  WORD key;    // string number; 0 marks a terminator
  WORD value;  // string number
  WORD key_hash;
  WORD value_hash;
  DWORD first_child;  // first node of the child run; 0 without a block
};
static_assert(sizeof(DescriptionNode) == 12);

inline constexpr DWORD kDescriptionHeaderSize = 44;
inline constexpr WORD kDescriptionImageVersion = 1;
inline constexpr DWORD kEmptyImageSourceHash = 0xFFFFFFFFu;
// String numbers are 16-bit and entry 0 holds the count.
inline constexpr std::size_t kMaxDescriptionStrings = 65534;
// Larger files are not taken for images: a real description compiles to a
// few megabytes, and a cache file is outside input.
inline constexpr std::uint64_t kMaxDescriptionImageSize = 256ull * 1024 * 1024;

// The one allocation of an image.  A cache file is read into it in one
// piece, so it starts where such reads are fastest (kReadBufferAlignment).
struct ImageBlockDelete {
  void operator()(std::byte* block) const;
};
using ImageBlock = std::unique_ptr<std::byte[], ImageBlockDelete>;
// A block of `size` bytes, not initialised.
ImageBlock NewImageBlock(std::size_t size);

// An image in memory: one allocation holding all four parts.  The empty image
// has only a header (source hash 0xFFFFFFFF, total size 44) and no tables.
class DescriptionImage {
 public:
  DescriptionImage(const DescriptionImage&) = delete;
  DescriptionImage& operator=(const DescriptionImage&) = delete;

  // The empty image.
  static std::unique_ptr<DescriptionImage> Empty();
  // Checks the bytes completely (see LoadDescriptionImage) and gives the
  // image over a copy of them, or the empty image.
  static std::unique_ptr<DescriptionImage> FromBytes(const void* data, std::size_t size);
  // The check runs on several nodes at once where the processor can (the
  // results are the same).  Tests turn that off to compare both ways.
  static void SetVectorCheck(bool allowed);

  bool IsEmpty() const { return nodes_ == nullptr; }

  DescriptionImageHeader& Header() { return *header_; }
  const DescriptionImageHeader& Header() const { return *header_; }
  DWORD NodeCount() const { return nodes_ ? header_->node_count : 0; }
  DWORD StringCount() const { return nodes_ ? header_->string_count : 0; }
  // Node `n`, or null beyond the table.
  const DescriptionNode* Node(DWORD n) const { return n < NodeCount() ? &nodes_[n] : nullptr; }
  // String `n` (1 to string count - 1), or null for 0 and beyond the table.
  const char* String(DWORD n) const { return (n != 0 && n < StringCount()) ? pool_ + string_offsets_[n] : nullptr; }

  // The four parts, as the cache writer puts them into a file.
  const std::byte* HeaderBytes() const { return block_.get(); }
  const std::byte* NodeTableBytes() const { return reinterpret_cast<const std::byte*>(nodes_); }
  const std::byte* StringTableBytes() const { return reinterpret_cast<const std::byte*>(string_offsets_); }
  const std::byte* PoolBytes() const { return reinterpret_cast<const std::byte*>(pool_); }

 private:
  friend std::unique_ptr<DescriptionImage> BuildDescriptionImage(const CDxdTree& tree);
  friend std::unique_ptr<DescriptionImage> LoadDescriptionImage(const std::u16string& path);
  DescriptionImage() = default;
  // Checks a block of `size` bytes and takes it over, or gives the empty image.
  static std::unique_ptr<DescriptionImage> FromBlock(ImageBlock block, std::size_t size);
  // Takes over a block of `size` bytes whose header is already checked.
  void Attach(ImageBlock block);

  ImageBlock block_;
  DescriptionImageHeader* header_ = nullptr;
  DescriptionNode* nodes_ = nullptr;
  DWORD* string_offsets_ = nullptr;
  const char* pool_ = nullptr;
};

// Compiles a parse tree (the tree is only read).  A description with more
// distinct strings than 16-bit numbers hold, or bigger than 4 GB, throws
// std::invalid_argument like a parse error.
std::unique_ptr<DescriptionImage> BuildDescriptionImage(const CDxdTree& tree);

// Reads an image file.  A missing, short, unreadable, oversized or
// inconsistent file gives the empty image.  Besides the header's offsets and
// sizes (in 64-bit arithmetic) and the two count fields, everything that
// lookups later follow is checked: every string offset lies inside the pool,
// which ends with a NUL; every entry names strings below the string count;
// terminators are all zero; every first-child number begins the next run of
// the breadth-first layout, so each run ends inside the table and the runs
// form a tree.
std::unique_ptr<DescriptionImage> LoadDescriptionImage(const std::u16string& path);

// Frees an image (kept for the callers that release images explicitly).
inline void DeleteDescriptionImage(std::unique_ptr<DescriptionImage> image) { image.reset(); }

}  // namespace Qvpf
