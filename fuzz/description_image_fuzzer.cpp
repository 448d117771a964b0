// libFuzzer target of binary description images and cache files, from bytes.
//
// The input is an image, checked with and without vectors alike.  Whatever
// the check accepts is walked by every reader; read as a binary description
// file it is merged into a tree, and the image rebuilt from that tree must
// pass the check again.  Given as the cache file of a printer's description
// (with the source hash the loader expects), the loader takes it exactly when
// the check accepts it.
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <stdexcept>
#include <string>

#include "support/description_test_util.h"
#include "description_walk.h"
#include "devmodel/description_image.h"
#include "devmodel/dxd_loader.h"
#include "devmodel/dxd_tree.h"
#include "fuzz_util.h"

namespace {

void CheckRebuild(const std::string& bytes) {
  qvtest::WriteWindowsFile(u"C:\\drv\\image.dxdb", bytes);
  std::unique_ptr<Qvpf::CDxdTree> tree;
  try {
    tree = std::make_unique<Qvpf::CDxdTree>(u"C:\\drv\\image.dxdb");
  } catch (const std::invalid_argument&) {
    return;  // not an image: read as text, which may fail
  }
  std::unique_ptr<Qvpf::DescriptionImage> rebuilt;
  try {
    rebuilt = Qvpf::BuildDescriptionImage(*tree);
  } catch (const std::invalid_argument&) {
    return;
  }
  const std::string again = qvtest::ImageBytes(*rebuilt);
  auto loaded = Qvpf::DescriptionImage::FromBytes(again.data(), again.size());
  if (loaded->IsEmpty()) __builtin_trap();
  if (qvtest::DumpImage(*loaded) != qvtest::DumpTree(*tree)) __builtin_trap();
}

void CheckCache(std::string bytes) {
  qvfuzz::FuzzPrinter printer({{u"main.dxd", "*Seed: 1\n"}});
  if (!printer.get()) {
    std::fprintf(stderr, "the printer of the cache check: %s\n", printer.error().c_str());
    std::abort();
  }
  Qvpf::CDXDSingleton* loader = Qvpf::CDXDSingleton::GetInstance();
  Qvpf::CDxdFileInfo files(printer.get());
  const DWORD hash = loader->ComputeSourceHash(files, u"");
  if (bytes.size() >= 12) std::memcpy(bytes.data() + 8, &hash, 4);
  const bool accepted = !Qvpf::DescriptionImage::FromBytes(bytes.data(), bytes.size())->IsEmpty();
  qvtest::WriteWindowsFile(files.GetCachePath(0), bytes);
  Qvpf::CDeviceDescription_PlugIn* description = loader->GetDescription(printer.get());
  const auto record = loader->GetLoadRecord(description);
  if (!record || record->from_cache != accepted) __builtin_trap();
  qvfuzz::WalkDescription(*static_cast<Qvpf::CDeviceDescription_PlugIn_bin*>(description), 64);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  qvfuzz::ResetPlatform();
  const std::string bytes(reinterpret_cast<const char*>(data), size);
  auto image = Qvpf::DescriptionImage::FromBytes(bytes.data(), bytes.size());
  const bool accepted = !image->IsEmpty();

  // The check without vectors answers alike.
  Qvpf::DescriptionImage::SetVectorCheck(false);
  const bool plain = !Qvpf::DescriptionImage::FromBytes(bytes.data(), bytes.size())->IsEmpty();
  Qvpf::DescriptionImage::SetVectorCheck(true);
  if (plain != accepted) __builtin_trap();

  // The file reader checks alike.
  qvtest::WriteWindowsFile(u"C:\\drv\\image.dxdc", bytes);
  if (Qvpf::LoadDescriptionImage(u"C:\\drv\\image.dxdc")->IsEmpty() == accepted) __builtin_trap();

  if (accepted) {
    Qvpf::CDeviceDescription_PlugIn_bin description(std::move(image));
    qvfuzz::WalkDescription(description);
  }
  CheckRebuild(bytes);
  CheckCache(bytes);
  return 0;
}
