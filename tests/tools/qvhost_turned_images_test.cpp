// Images sent turned a quarter for the way the paper is fed, as a user
// prints them with qvhost.  The sample's trays list no paper classes of their
// own, so a tray's class is its record's key: Tray 1 (paper source 1) feeds
// class 1, Tray 2 (source 3) class 2, the automatic tray (source 7) none.  A
// page expects class 1 in portrait and 2 in landscape (exchanged for two
// pages a sheet); a page whose tray feeds the other class has its images of
// at least 65 pixels each way turned: SetPageRotation 90 before the image,
// its width and height exchanged, and 270 after it.  The images page draws
// two such images (256 x 128 pixels, the second scaled twice) and 64 x 64
// ones, which stay as they are.
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "support/ghostscript_util.h"
#include "support/pclxl/pclxl_decoder.h"
#include "qvhost_run.h"

namespace {

namespace pclxl = qvtest::pclxl;
using qvtest::Quote;
using qvtest::RunHost;

struct Job {
  std::filesystem::path drive, file;
  std::vector<std::uint8_t> bytes;
};

Job Print(const std::string& name, const std::string& print) {
  Job job;
  job.drive = std::filesystem::temp_directory_path() /
              ("qvhost-turn-" + name + "-" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()));
  std::filesystem::remove_all(job.drive);
  job.file = job.drive / "job.pxl";
  std::string log;
  EXPECT_TRUE(RunHost(job.drive.string(), "print " + print + " --output " + Quote(job.file.string()), &log)) << log;
  std::ifstream in(job.file, std::ios::binary);
  job.bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  return job;
}

int Int(const pclxl::Operation& op, std::uint16_t id) {
  const pclxl::Value* value = op.Find(id);
  return value ? static_cast<int>(value->Int()) : -1;
}

// The images of the stream as (source width, source height), and which of
// them are sent turned: a rotation of 90 right before the image and one of
// 270 right after its end.
struct Image {
  int width, height;
  bool turned;
};

std::vector<Image> Images(const pclxl::Decoded& decoded) {
  std::vector<Image> images;
  const std::vector<pclxl::Operation>& ops = decoded.operations;
  for (std::size_t i = 0; i < ops.size(); ++i) {
    if (ops[i].code != pclxl::op::kBeginImage) continue;
    auto rotation_at = [&ops](std::size_t k) {
      return k < ops.size() && ops[k].code == pclxl::op::kSetPageRotation ? Int(ops[k], pclxl::attr::kPageAngle) : -1;
    };
    // Before the image: the rotation, then its cursor and colour space.
    bool before = false;
    for (std::size_t k = i; k-- > 0 && k + 4 > i;)
      if (rotation_at(k) == 90) before = true;
    std::size_t end = i;
    while (end < ops.size() && ops[end].code != pclxl::op::kEndImage) ++end;
    images.push_back({Int(ops[i], pclxl::attr::kSourceWidth), Int(ops[i], pclxl::attr::kSourceHeight),
                      before && rotation_at(end + 1) == 270});
  }
  return images;
}

TEST(TurnedImages, ATrayFeedingTheOtherClassTurnsThePagesLargeImages) {
  const struct {
    const char* name;
    std::string print;
    bool turned;
  } cases[] = {
      {"LandscapeTray1", "--orientation landscape --set InputBin=Tray1", true},
      {"PortraitTray1", "--set InputBin=Tray1", false},
      {"PortraitTray2", "--set InputBin=Tray2", true},
      {"LandscapeTray2", "--orientation landscape --set InputBin=Tray2", false},
      {"LandscapeAuto", "--orientation landscape", false},
      {"TwoUpPortraitTray1", "--set PagesPerSheet=2 --set InputBin=Tray1", true},
  };
  for (const auto& c : cases) {
    const Job job = Print(c.name, c.print + " --pages images");
    const pclxl::Decoded decoded = pclxl::Decode(job.bytes);
    ASSERT_TRUE(decoded.ok) << c.name << ": " << decoded.error;
    const std::vector<Image> images = Images(decoded);
    ASSERT_GE(images.size(), 3u) << c.name;
    int turned = 0;
    for (const Image& image : images) {
      if (!image.turned) continue;
      ++turned;
      // Sent with its rows turned: 128 wide and 256 high.
      EXPECT_EQ(image.width, 128) << c.name;
      EXPECT_EQ(image.height, 256) << c.name;
    }
    EXPECT_EQ(turned, c.turned ? 2 : 0) << c.name;
    for (const Image& image : images) {
      if (!image.turned) {
        EXPECT_TRUE(image.width == 64 || (image.width == 256 && image.height == 128)) << c.name;
      }
    }
    std::filesystem::remove_all(job.drive);
  }
}

// The interpreter draws the turned images where the unturned ones are: the
// landscape page from Tray 1 renders, at the device's 600 dots an inch, the
// same picture as from the automatic tray, whose images are not turned.
TEST(TurnedImages, TheTurnedImagesRenderAsTheUnturnedOnes) {
  if (!std::filesystem::exists(QV_GPCL6)) GTEST_SKIP() << "no PCL XL interpreter at " << QV_GPCL6;
  const Job turned = Print("rendered-turned", "--orientation landscape --set InputBin=Tray1 --pages images");
  const Job plain = Print("rendered-plain", "--orientation landscape --pages images");
  qvtest::Ppm turned_page, plain_page;
  std::string log;
  ASSERT_TRUE(qvtest::RenderFirstPage(turned.file.string(), 600, &turned_page, &log)) << log;
  ASSERT_TRUE(qvtest::RenderFirstPage(plain.file.string(), 600, &plain_page, &log)) << log;
  ASSERT_EQ(turned_page.width, plain_page.width);
  ASSERT_EQ(turned_page.height, plain_page.height);
  std::size_t inked = 0, differing = 0;
  for (std::size_t i = 0; i + 2 < plain_page.pixels.size(); i += 3) {
    if (plain_page.pixels.compare(i, 3, "\xff\xff\xff") != 0) ++inked;
    if (plain_page.pixels.compare(i, 3, turned_page.pixels, i, 3) != 0) ++differing;
  }
  // The images page covers a good part of the sheet with its pictures.
  EXPECT_GT(inked, 100000u);
  EXPECT_EQ(differing, 0u);
  std::filesystem::remove_all(turned.drive);
  std::filesystem::remove_all(plain.drive);
}

}  // namespace
