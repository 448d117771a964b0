// libFuzzer target of the text description compiler: the lexer, blocks, the
// merge rules, #DEFINE and #INCLUDE.
//
// The input holds up to four files, separated by kPartSeparator lines: the
// main description "main.dxd", the file "inc.dxdi" that it (or any of them)
// may include, and two files merged into the tree after it, "layout.dxdt"
// and "rules.dxds", as the loader merges a driver's files.  What compiles is
// built into an image; the image must pass the loader's check and show the
// same tree.  The image is read back as a binary description file too.  The
// parser's one-pass statements give the same image, or the same error, as
// its byte-by-byte steps, and so do its runs found sixteen bytes at a time
// and byte by byte.
#include <cstdint>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "support/description_test_util.h"
#include "devmodel/description_image.h"
#include "devmodel/dxd_tree.h"
#include "fuzz_util.h"

namespace {

// The tree of the files and its image; the parse error in `error` instead.
struct Compiled {
  std::unique_ptr<Qvpf::CDxdTree> tree;
  std::unique_ptr<Qvpf::DescriptionImage> image;
  std::string error;
};

Compiled Compile(const std::vector<std::string>& parts, bool one_pass, bool vector_runs = true) {
  Qvpf::CDxdTree::SetOnePassStatements(one_pass);
  Qvpf::CDxdTree::SetVectorRuns(vector_runs);
  Compiled compiled;
  try {
    compiled.tree = std::make_unique<Qvpf::CDxdTree>(u"C:\\drv\\main.dxd");
    if (!parts[2].empty()) compiled.tree->AddDescriptionFile(u"C:\\drv\\layout.dxdt");
    if (!parts[3].empty()) compiled.tree->AddDescriptionFile(u"C:\\drv\\rules.dxds");
    compiled.image = Qvpf::BuildDescriptionImage(*compiled.tree);
  } catch (const std::invalid_argument& e) {
    compiled.error = e.what();
  }
  Qvpf::CDxdTree::SetOnePassStatements(true);
  Qvpf::CDxdTree::SetVectorRuns(true);
  return compiled;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  qvfuzz::ResetPlatform();
  const auto parts = qvfuzz::SplitParts(data, size, 4);
  qvtest::WriteWindowsFile(u"C:\\drv\\main.dxd", parts[0]);
  qvtest::WriteWindowsFile(u"C:\\drv\\inc.dxdi", parts[1]);
  qvtest::WriteWindowsFile(u"C:\\drv\\layout.dxdt", parts[2]);
  qvtest::WriteWindowsFile(u"C:\\drv\\rules.dxds", parts[3]);

  const Compiled compiled = Compile(parts, true);
  const Compiled stepped = Compile(parts, false);
  const Compiled bytewise = Compile(parts, true, false);
  if (compiled.error != stepped.error || compiled.error != bytewise.error) __builtin_trap();
  if (!compiled.error.empty()) return 0;  // a parse error: the loader reports it

  const std::string expected = qvtest::DumpTree(*compiled.tree);
  const std::string bytes = qvtest::ImageBytes(*compiled.image);
  if (qvtest::ImageBytes(*stepped.image) != bytes || qvtest::ImageBytes(*bytewise.image) != bytes) __builtin_trap();
  auto loaded = Qvpf::DescriptionImage::FromBytes(bytes.data(), bytes.size());
  // A built image passes the loader's check and holds the tree.
  if (loaded->IsEmpty()) __builtin_trap();
  if (qvtest::DumpImage(*loaded) != expected) __builtin_trap();
  // Given as a binary description file it is merged entry by entry (the merge
  // rules depend on the order of the statements, so the tree may differ).
  qvtest::WriteWindowsFile(u"C:\\drv\\compiled.dxdb", bytes);
  Qvpf::CDxdTree again(u"C:\\drv\\compiled.dxdb");
  return 0;
}
