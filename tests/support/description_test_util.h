// Helpers of the description tests: files on the platform layer's drive and
// readable dumps of parse trees and images.
#pragma once

#include <fstream>
#include <string>

#include "devmodel/description_image.h"
#include "devmodel/dxd_tree.h"
#include "platform/layer.h"
#include "platform/paths.h"

namespace qvtest {

// Writes `bytes` to the Windows path (its folder is made).
inline void WriteWindowsFile(const std::u16string& windows_path, const std::string& bytes) {
  std::string posix = plat::MapPath(windows_path);
  plat::MakeDirectories(posix.substr(0, posix.rfind('/')));
  std::ofstream(posix, std::ios::binary | std::ios::trunc) << bytes;
}

inline std::string ReadWindowsFile(const std::u16string& windows_path) {
  std::ifstream in(plat::MapPath(windows_path), std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// One line per entry ("key value"), blocks indented by two blanks and
// enclosed in "{" and "}", so that an empty block shows as well.
inline void DumpList(const Qvpf::CParseNode* first_entry, int depth, std::string& out) {
  for (const Qvpf::CParseNode* n = first_entry; n; n = n->GetNextSibling()) {
    out += std::string(2 * depth, ' ') + n->GetKey() + " " + n->GetValue() + "\n";
    if (const Qvpf::CParseNode* placeholder = n->GetFirstChild()) {
      out += std::string(2 * depth, ' ') + "{\n";
      DumpList(placeholder->GetNextSibling(), depth + 1, out);
      out += std::string(2 * depth, ' ') + "}\n";
    }
  }
}

inline std::string DumpTree(const Qvpf::CDxdTree& tree) {
  std::string out;
  DumpList(tree.GetRoot()->GetNextSibling(), 0, out);
  return out;
}

inline void DumpRun(const Qvpf::DescriptionImage& image, DWORD start, int depth, std::string& out) {
  for (DWORD i = start;; ++i) {
    const Qvpf::DescriptionNode* n = image.Node(i);
    if (!n || n->key == 0) return;
    out += std::string(2 * depth, ' ') + image.String(n->key) + " " + image.String(n->value) + "\n";
    if (n->first_child != 0) {
      out += std::string(2 * depth, ' ') + "{\n";
      DumpRun(image, n->first_child, depth + 1, out);
      out += std::string(2 * depth, ' ') + "}\n";
    }
  }
}

inline std::string DumpImage(const Qvpf::DescriptionImage& image) {
  std::string out;
  if (!image.IsEmpty()) DumpRun(image, 1, 0, out);
  return out;
}

// A description of `count` statements made by `statement()`, each followed
// by an opening brace with a chance of one in `open_one_in` (`pick(n)` gives
// a number below n), else by a closing one with a chance of one in three
// while a block is open; the blocks left open are closed at the end.
template <class Pick, class Statement>
std::string RandomBlocks(int count, Pick&& pick, Statement&& statement, unsigned open_one_in) {
  std::string text;
  int depth = 0;
  for (int i = 0; i < count; ++i) {
    text += statement();
    if (pick(open_one_in) == 0) {
      text += "{\n";
      ++depth;
    } else if (depth > 0 && pick(3) == 0) {
      text += "}\n";
      --depth;
    }
  }
  while (depth-- > 0) text += "}\n";
  return text;
}

// The image's bytes as a cache writer puts them into a file.
inline std::string ImageBytes(const Qvpf::DescriptionImage& image) {
  return std::string(reinterpret_cast<const char*>(image.HeaderBytes()), image.Header().total_size);
}

}  // namespace qvtest
