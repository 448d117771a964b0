// libFuzzer target of the text description compiler: the lexer, blocks, the
// merge rules, #DEFINE and #INCLUDE.
//
// The input holds up to four files, separated by kPartSeparator lines: the
// main description "main.dxd", the file "inc.dxdi" that it (or any of them)
// may include, and two files merged into the tree after it, "layout.dxdt"
// and "rules.dxds", as the loader merges a driver's files.  What compiles is
// built into an image; the image must pass the loader's check and show the
// same tree.  The image is read back as a binary description file too.
#include <cstdint>
#include <stdexcept>
#include <string>

#include "support/description_test_util.h"
#include "devmodel/description_image.h"
#include "devmodel/dxd_tree.h"
#include "fuzz_util.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  qvfuzz::ResetPlatform();
  const auto parts = qvfuzz::SplitParts(data, size, 4);
  qvtest::WriteWindowsFile(u"C:\\drv\\main.dxd", parts[0]);
  qvtest::WriteWindowsFile(u"C:\\drv\\inc.dxdi", parts[1]);
  qvtest::WriteWindowsFile(u"C:\\drv\\layout.dxdt", parts[2]);
  qvtest::WriteWindowsFile(u"C:\\drv\\rules.dxds", parts[3]);

  std::unique_ptr<Qvpf::CDxdTree> tree;
  std::unique_ptr<Qvpf::DescriptionImage> image;
  try {
    tree = std::make_unique<Qvpf::CDxdTree>(u"C:\\drv\\main.dxd");
    if (!parts[2].empty()) tree->AddDescriptionFile(u"C:\\drv\\layout.dxdt");
    if (!parts[3].empty()) tree->AddDescriptionFile(u"C:\\drv\\rules.dxds");
    image = Qvpf::BuildDescriptionImage(*tree);
  } catch (const std::invalid_argument&) {
    return 0;  // a parse error: the loader reports it
  }

  const std::string expected = qvtest::DumpTree(*tree);
  const std::string bytes = qvtest::ImageBytes(*image);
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
