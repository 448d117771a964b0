#include "devmodel/description_image.h"

#include <cstring>
#include <limits>
#include <algorithm>
#include <unordered_map>
#include <stdexcept>
#include <vector>

#include "common/qv_file.h"
#include "devmodel/dxd_tree.h"

namespace Qvpf {
namespace {

constexpr char kBuiltMagic[4] = {'B', 'D', 'X', 'D'};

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
    for (std::uint64_t i = 1; i < string_count; ++i) {
      if (offsets[i] >= pool_size) return false;
    }
  }

  // The runs, in the breadth-first layout the builder writes: every run
  // begins where the one before it ended, every entry with a block names the
  // start of a later run, and each run ends with a terminator inside the
  // table.  So the image is one tree whose walks all end.
  std::vector<DWORD> parents{0};
  std::uint64_t next_free = 1;
  for (std::size_t r = 0; r < parents.size(); ++r) {
    const DWORD parent = parents[r];
    if (parent != 0 && nodes[parent].first_child != next_free) return false;
    std::uint64_t i = next_free;
    for (;; ++i) {
      if (i >= node_count) return false;
      const DescriptionNode& n = nodes[i];
      if (n.key == 0) {
        if (n.value != 0 || n.key_hash != 0 || n.value_hash != 0 || n.first_child != 0) return false;
        break;
      }
      if (n.key >= string_count || n.value == 0 || n.value >= string_count) return false;
      if (n.first_child != 0) parents.push_back(static_cast<DWORD>(i));
    }
    next_free = i + 1;
  }
  return next_free == node_count;
}

}  // namespace

std::unique_ptr<DescriptionImage> DescriptionImage::Empty() {
  std::unique_ptr<DescriptionImage> image(new DescriptionImage);
  image->block_ = std::make_unique<std::byte[]>(kDescriptionHeaderSize);  // zeroed
  image->header_ = reinterpret_cast<DescriptionImageHeader*>(image->block_.get());
  image->header_->source_hash = kEmptyImageSourceHash;
  image->header_->total_size = kDescriptionHeaderSize;
  return image;
}

void DescriptionImage::Attach(std::unique_ptr<std::byte[]> block) {
  block_ = std::move(block);
  std::byte* base = block_.get();
  header_ = reinterpret_cast<DescriptionImageHeader*>(base);
  nodes_ = reinterpret_cast<DescriptionNode*>(base + header_->node_table_offset);
  string_offsets_ = reinterpret_cast<DWORD*>(base + header_->string_table_offset);
  pool_ = reinterpret_cast<const char*>(base + header_->pool_offset);
}

std::unique_ptr<DescriptionImage> DescriptionImage::FromBlock(std::unique_ptr<std::byte[]> block, std::size_t size) {
  if (!IsConsistentImage(block.get(), size)) return Empty();
  std::unique_ptr<DescriptionImage> image(new DescriptionImage);
  image->Attach(std::move(block));
  return image;
}

std::unique_ptr<DescriptionImage> DescriptionImage::FromBytes(const void* data, std::size_t size) {
  if (size <= kDescriptionHeaderSize || size > kMaxDescriptionImageSize) return Empty();
  // A fresh allocation is aligned for the tables, whatever `data` is.
  auto block = std::make_unique_for_overwrite<std::byte[]>(size);
  std::memcpy(block.get(), data, size);
  return FromBlock(std::move(block), size);
}

std::unique_ptr<DescriptionImage> LoadDescriptionImage(const std::u16string& path) {
  const DWORD size = GetFileSizeByName(path);
  if (size <= kDescriptionHeaderSize || size > kMaxDescriptionImageSize) return DescriptionImage::Empty();
  CQvFile file;
  if (!file.Open(path, CQvFile::kModeRead)) return DescriptionImage::Empty();
  // One allocation and one read; the image is checked in place.
  auto block = std::make_unique_for_overwrite<std::byte[]>(size);
  if (file.Read(block.get(), size) != size) return DescriptionImage::Empty();
  return DescriptionImage::FromBlock(std::move(block), size);
}

std::unique_ptr<DescriptionImage> BuildDescriptionImage(const CDxdTree& tree) {
  // Number the nodes breadth first: each run is the entries of one list (its
  // placeholder skipped) and a terminator; a list's child runs follow in the
  // order of their owners.
  struct Run {
    DWORD owner;              // node whose block this is (0: the top level)
    const CParseNode* first;  // first entry, null for an empty block
  };
  std::vector<const CParseNode*> entries{nullptr};  // by node number; null: node 0 and terminators
  std::vector<DWORD> first_child{0};
  std::vector<Run> runs{{0, tree.GetRoot() ? tree.GetRoot()->GetNextSibling() : nullptr}};
  for (std::size_t r = 0; r < runs.size(); ++r) {
    const Run run = runs[r];
    if (run.owner != 0) first_child[run.owner] = static_cast<DWORD>(entries.size());
    for (const CParseNode* n = run.first; n; n = n->GetNextSibling()) {
      const auto number = static_cast<DWORD>(entries.size());
      entries.push_back(n);
      first_child.push_back(0);
      if (const CParseNode* placeholder = n->GetFirstChild()) runs.push_back({number, placeholder->GetNextSibling()});
    }
    entries.push_back(nullptr);
    first_child.push_back(0);
    if (entries.size() > std::numeric_limits<DWORD>::max() / 12) {
      throw std::invalid_argument("the description has too many entries");
    }
  }
  const auto node_count = static_cast<DWORD>(entries.size());

  // Strings: every key and value once, numbered from 1 in ascending byte
  // order (std::string_view compares bytes as unsigned).
  std::unordered_map<std::string_view, DWORD> index;
  std::vector<std::string_view> texts;
  for (const CParseNode* n : entries) {
    if (!n) continue;
    for (const std::string* text : {&n->GetKey(), &n->GetValue()}) {
      if (index.emplace(*text, 0).second) texts.push_back(*text);
    }
  }
  if (texts.size() > kMaxDescriptionStrings) {
    throw std::invalid_argument("the description has more than 65534 distinct texts");
  }
  std::sort(texts.begin(), texts.end());
  const auto string_count = static_cast<DWORD>(texts.size() + 1);
  std::uint64_t pool_size = 0;
  for (std::size_t i = 0; i < texts.size(); ++i) {
    index[texts[i]] = static_cast<DWORD>(i + 1);
    pool_size += texts[i].size() + 1;
  }

  const std::uint64_t node_table_offset = kDescriptionHeaderSize;
  const std::uint64_t string_table_offset = node_table_offset + 12ull * node_count;
  const std::uint64_t pool_offset = string_table_offset + 4ull * string_count;
  const std::uint64_t total_size = pool_offset + pool_size;
  if (total_size > std::numeric_limits<DWORD>::max()) throw std::invalid_argument("the description is too large");

  auto block = std::make_unique<std::byte[]>(total_size);  // zeroed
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
  for (std::size_t i = 0; i < texts.size(); ++i) {
    const std::string_view text = texts[i];
    offsets[i + 1] = at;
    std::memcpy(pool + at, text.data(), text.size());
    at += static_cast<DWORD>(text.size() + 1);  // the NUL is already there
    hashes[i + 1] = DescriptionTextHash(text);
  }

  auto* nodes = reinterpret_cast<DescriptionNode*>(block.get() + node_table_offset);
  nodes[0].first_child = node_count;
  for (DWORD i = 1; i < node_count; ++i) {
    const CParseNode* n = entries[i];
    if (!n) continue;  // terminator: all zero
    DescriptionNode& node = nodes[i];
    node.key = static_cast<WORD>(index.find(n->GetKey())->second);
    node.value = static_cast<WORD>(index.find(n->GetValue())->second);
    node.key_hash = hashes[node.key];
    node.value_hash = hashes[node.value];
    node.first_child = first_child[i];
  }

  std::unique_ptr<DescriptionImage> image(new DescriptionImage);
  image->Attach(std::move(block));
  return image;
}

}  // namespace Qvpf
