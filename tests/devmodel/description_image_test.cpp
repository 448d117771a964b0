#include "devmodel/description_image.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <map>
#include <random>
#include <set>
#include <stdexcept>
#include <string>
#include <vector>

#include "common/hash.h"
#include "devmodel/device_description.h"
#include "devmodel/dxd_tree.h"
#include "platform/paths.h"
#include "support/description_test_util.h"

namespace {

using qvtest::ImageBytes;
using qvtest::WriteWindowsFile;

const std::u16string kText = u"C:\\drv\\d.dxdt";
const std::u16string kImage = u"C:\\drv\\d.dxdc";

std::unique_ptr<Qvpf::DescriptionImage> Build(const std::string& text) {
  WriteWindowsFile(kText, text);
  Qvpf::CDxdTree tree(kText);
  return Qvpf::BuildDescriptionImage(tree);
}

std::string Str(const Qvpf::DescriptionImage& image, WORD n) { return image.String(n) ? image.String(n) : "(null)"; }

TEST(DescriptionImage, EmptyDescription) {
  auto image = Build("*% nothing but a comment\n");
  const auto& h = image->Header();
  EXPECT_EQ(h.binary_marker, 0);
  EXPECT_EQ(std::string(h.magic, 4), "BDXD");
  EXPECT_EQ(h.source_hash, 0u);
  EXPECT_EQ(h.version, 1);
  EXPECT_EQ(h.header_size, 44);
  EXPECT_EQ(h.node_count, 2u);
  EXPECT_EQ(h.string_count, 1);
  EXPECT_EQ(h.pool_size, 0u);
  EXPECT_EQ(h.total_size, 72u);
  EXPECT_EQ(h.node_table_offset, 44u);
  EXPECT_EQ(h.string_table_offset, 68u);
  EXPECT_EQ(h.pool_offset, 72u);
  EXPECT_EQ(image->Node(0)->first_child, 2u);
  EXPECT_EQ(image->Node(1)->key, 0);
}

TEST(DescriptionImage, RunsAreLaidOutBreadthFirst) {
  auto image = Build("*A: 1\n{\n*C: 3\n}\n*B: 2\n");
  ASSERT_EQ(image->NodeCount(), 6u);
  EXPECT_EQ(image->Node(0)->first_child, 6u);
  EXPECT_EQ(Str(*image, image->Node(1)->key), "*A:");
  EXPECT_EQ(image->Node(1)->first_child, 4u);
  EXPECT_EQ(Str(*image, image->Node(2)->key), "*B:");
  EXPECT_EQ(image->Node(2)->first_child, 0u);
  EXPECT_EQ(image->Node(3)->key, 0);  // top-level terminator
  EXPECT_EQ(Str(*image, image->Node(4)->key), "*C:");
  EXPECT_EQ(image->Node(5)->key, 0);  // the block's terminator
  for (DWORD t : {3u, 5u}) {
    const auto* n = image->Node(t);
    EXPECT_EQ(n->value | n->key_hash | n->value_hash | n->first_child, 0u);
  }
}

TEST(DescriptionImage, EmptyValueAndEmptyBlock) {
  auto image = Build("*K: \"\"\n{}\n");
  ASSERT_EQ(image->StringCount(), 3u);
  EXPECT_EQ(Str(*image, 1), "");
  EXPECT_EQ(Str(*image, 2), "*K:");
  const auto* entry = image->Node(1);
  EXPECT_EQ(entry->value, 1);
  EXPECT_EQ(entry->value_hash, 0);
  EXPECT_EQ(entry->key_hash, Qvpf::DescriptionTextHash("*K:"));
  // The empty block is a run holding only a terminator.
  ASSERT_NE(entry->first_child, 0u);
  EXPECT_EQ(image->Node(entry->first_child)->key, 0);
}

TEST(DescriptionImage, StringsInAscendingByteOrder) {
  auto image = Build("B: A\nAB: \"\xE9\"\n");
  ASSERT_EQ(image->StringCount(), 5u);
  // Byte order: a prefix first, bytes compared unsigned.
  EXPECT_EQ(Str(*image, 1), "A");
  EXPECT_EQ(Str(*image, 2), "AB:");
  EXPECT_EQ(Str(*image, 3), "B:");
  EXPECT_EQ(Str(*image, 4), "\xE9");
  EXPECT_EQ(image->Header().pool_size, 2u + 4 + 3 + 2);

  auto three = Build("*K: B\n*L: A\n*M: AB\n");
  EXPECT_EQ(Str(*three, 1), "*K:");
  EXPECT_EQ(Str(*three, 4), "A");
  EXPECT_EQ(Str(*three, 5), "AB");
  EXPECT_EQ(Str(*three, 6), "B");
}

TEST(DescriptionImage, StringsOfLongSharedPrefixesInAscendingByteOrder) {
  // Texts alike in their first 8, 16 or 24 bytes and apart at every place
  // after, prefixes of each other, and of bytes above 0x7F: the pool holds
  // them as std::string orders them (bytes unsigned, a prefix first).
  const std::string stems[] = {"RESDLL.StringRes.", "RESDLL.Str", "RESDLL.S", "RESDLL.StringRes.1000.Long.Tail"};
  const std::string ends[] = {"", "0", "1", "9", "10", "01", "\xE9", "\x7F", "A", "AB", "ABCDEFGHIJ", "ABCDEFGHI"};
  std::string text;
  std::set<std::string> expected{"*Option:"};
  for (const auto& stem : stems) {
    for (const auto& end : ends) {
      text += "*Option: \"" + stem + end + "\"\n";  // options of other values are all kept
      expected.insert(stem + end);
    }
  }
  auto image = Build(text);
  ASSERT_EQ(image->StringCount(), expected.size() + 1);
  DWORD n = 1;
  for (const auto& want : expected) EXPECT_EQ(Str(*image, n++), want);
}

TEST(DescriptionImage, TooManyStringsFailLikeAParseError) {
  // `features` features of 100 options each: the option values and the
  // feature names are the distinct texts, besides the two keywords.
  auto text_with = [](int features) {
    std::string text;
    for (int f = 0; f < features; ++f) {
      text += "*Feature: F" + std::to_string(f) + "\n{\n";
      for (int o = 0; o < 100; ++o) text += "*Option: O" + std::to_string(f * 100 + o) + "\n";
      text += "}\n";
    }
    return text;
  };
  // 2 + 648 + 64800 = 65450 texts fit; 2 + 649 + 64900 = 65551 do not.
  WriteWindowsFile(kText, text_with(648));
  Qvpf::CDxdTree fits(kText);
  EXPECT_EQ(Qvpf::BuildDescriptionImage(fits)->StringCount(), 65451u);
  WriteWindowsFile(kText, text_with(649));
  Qvpf::CDxdTree tree(kText);
  EXPECT_THROW(Qvpf::BuildDescriptionImage(tree), std::invalid_argument);
}

// The image of a tree laid out the plain way, from the tree's public walk:
// the runs numbered breadth first with a queue, the texts the entries hold
// sorted by std::string (bytes unsigned, a prefix first), every part written
// field by field.
std::string PlainImageBytes(const Qvpf::CDxdTree& tree) {
  struct Run {
    std::size_t owner;  // node of the block; 0 for the top level
    const Qvpf::CParseNode* first;
  };
  struct Node {
    std::string key, value;
    std::size_t first_child = 0;
    bool terminator = true;
  };
  std::vector<Node> nodes(1);
  std::vector<Run> runs{{0, tree.GetRoot()->GetNextSibling()}};
  std::map<std::string, DWORD> strings;
  for (std::size_t r = 0; r < runs.size(); ++r) {
    if (runs[r].owner != 0) nodes[runs[r].owner].first_child = nodes.size();
    for (const Qvpf::CParseNode* n = runs[r].first; n; n = n->GetNextSibling()) {
      if (n->GetFirstChild()) runs.push_back({nodes.size(), n->GetFirstChild()->GetNextSibling()});
      nodes.push_back({n->GetKey(), n->GetValue(), 0, false});
      strings[n->GetKey()] = 0;
      strings[n->GetValue()] = 0;
    }
    nodes.emplace_back();
  }
  std::string pool;
  std::vector<DWORD> offsets{static_cast<DWORD>(strings.size() + 1)};
  for (auto& [text, number] : strings) {
    number = static_cast<DWORD>(offsets.size());
    offsets.push_back(static_cast<DWORD>(pool.size()));
    pool += text;
    pool += '\0';
  }
  auto put = [](std::string& out, std::uint64_t value, int bytes) {
    for (int i = 0; i < bytes; ++i) out += static_cast<char>((value >> (8 * i)) & 0xFF);
  };
  const std::uint64_t string_table = 44 + 12 * nodes.size();
  const std::uint64_t pool_offset = string_table + 4 * offsets.size();
  std::string out;
  put(out, 0, 4);
  out += "BDXD";
  put(out, 0, 4);                               // source hash
  put(out, 1, 2);                               // version
  put(out, 44, 2);                              // header size
  put(out, pool_offset + pool.size(), 4);       // total size
  put(out, nodes.size(), 4);                    // node count
  put(out, offsets.size(), 2);                  // string count
  put(out, 0, 2);
  put(out, pool.size(), 4);
  put(out, 44, 4);
  put(out, string_table, 4);
  put(out, pool_offset, 4);
  put(out, 0, 8);  // node 0: no texts; its first child is the node count
  put(out, nodes.size(), 4);
  for (std::size_t i = 1; i < nodes.size(); ++i) {
    const Node& node = nodes[i];
    if (node.terminator) {
      out.append(12, '\0');
      continue;
    }
    put(out, strings.at(node.key), 2);
    put(out, strings.at(node.value), 2);
    put(out, Qvpf::DescriptionTextHash(node.key), 2);
    put(out, Qvpf::DescriptionTextHash(node.value), 2);
    put(out, node.first_child, 4);
  }
  for (DWORD offset : offsets) put(out, offset, 4);
  return out + pool;
}

// Where two images first differ (in size, the shorter one's size); npos when
// they are the same.
std::size_t FirstDifference(const std::string& a, const std::string& b) {
  const auto [in_a, in_b] = std::mismatch(a.begin(), a.end(), b.begin(), b.end());
  return in_a == a.end() && in_b == b.end() ? std::string::npos : static_cast<std::size_t>(in_a - a.begin());
}

// A tree whose blocks a test opens and leaves itself.
struct SteppedTree : Qvpf::CDxdTree {
  using CDxdTree::CDxdTree;
  using CDxdTree::Ascend;
  using CDxdTree::Descend;
};

TEST(DescriptionImage, TheBuilderLaysOutTreesAsThePlainWay) {
  // Random trees over texts alike in their first 8, 16 or 24 bytes (in
  // groups of every size, so that the sort takes every way it has), of
  // every length around those, with bytes above 0x7F, prefixes of each other
  // and NULs (which the parser never keeps, but an entry may hold); blocks
  // nested deep, merged and replaced, so that some texts are left unused.
  std::mt19937 random(5);
  auto pick = [&](std::size_t n) { return std::uniform_int_distribution<std::size_t>(0, n - 1)(random); };
  const std::string stems[] = {"",         "RESDLL.S", "RESDLL.StringRes", "RESDLL.StringRes.1000.L", "RESDLL.L",
                               "SP_CNST_", "*Option:", "*Feature:",        "\xE9\xE9\xE9\xE9\xE9\xE9\xE9"};
  const std::string tails[] = {"", "0", "1", "A", "AB", "\x7F", "\xFF", std::string("\0", 1), std::string("a\0", 2),
                               "1234567", "12345678", "123456789", "abcdefghijklmnopq"};
  for (int round = 0; round < 40; ++round) {
    // Few texts in the early rounds, many (above the sort's small runs) later.
    const std::size_t distinct = round < 10 ? 1 + pick(40) : 200 + pick(3000);
    std::vector<std::string> texts;
    for (std::size_t i = 0; i < distinct; ++i) {
      std::string text = stems[pick(9)] + tails[pick(13)];
      if (pick(2)) text += std::to_string(pick(round < 20 ? 10 : 100000));
      if (pick(4) == 0) text += tails[pick(13)];
      // Or bytes of a few kinds, so that many texts part at any place.
      if (pick(2)) text = stems[pick(9)];
      for (std::size_t n = pick(25); n > 0; --n) text += "ab\xFF"[pick(3)];
      texts.push_back(text);
    }
    const std::string keys[] = {"*Feature:", "*Option:", "*K:", "*Tab:", "*Name:"};
    WriteWindowsFile(kText, "");
    SteppedTree tree(kText);
    int depth = 0;
    const int statements = 20 + static_cast<int>(pick(round < 20 ? 200 : 6000));
    for (int i = 0; i < statements; ++i) {
      const std::size_t what = pick(10);
      if (what == 0) {
        tree.Descend();
        ++depth;
      } else if (what == 1 && depth > 0) {
        tree.Ascend();
        --depth;
      } else if (what == 2) {
        tree.AddEntry(texts[pick(texts.size())], texts[pick(texts.size())]);
      } else {
        tree.AddEntry(keys[pick(5)], texts[pick(texts.size())]);
      }
    }
    ASSERT_EQ(FirstDifference(ImageBytes(*Qvpf::BuildDescriptionImage(tree)), PlainImageBytes(tree)),
              std::string::npos)
        << "round " << round;
  }
}

TEST(DescriptionImage, TheSampleIsLaidOutAsThePlainWay) {
  const std::string folder = std::string(QV_SOURCE_DIR) + "/samples/qv-sample/";
  Qvpf::CDxdTree tree(plat::UnmapPath(folder + "qvsample.dxd"));
  tree.AddDescriptionFile(plat::UnmapPath(folder + "qvsample_layout.dxdt"));
  tree.AddDescriptionFile(plat::UnmapPath(folder + "qvsample_rules.dxds"));
  const std::string bytes = ImageBytes(*Qvpf::BuildDescriptionImage(tree));
  EXPECT_GT(bytes.size(), 100000u);
  EXPECT_EQ(FirstDifference(bytes, PlainImageBytes(tree)), std::string::npos);
}

TEST(DescriptionImage, LoadsWhatWasBuilt) {
  auto built = Build("*Feature: F\n{\n*Option: A\n*Option: B\n}\n*RegSubKey: QV\\S\n");
  WriteWindowsFile(kImage, ImageBytes(*built));
  auto loaded = Qvpf::LoadDescriptionImage(kImage);
  ASSERT_FALSE(loaded->IsEmpty());
  EXPECT_EQ(ImageBytes(*loaded), ImageBytes(*built));
  EXPECT_EQ(qvtest::DumpImage(*loaded), "*Feature: F\n{\n  *Option: A\n  *Option: B\n}\n*RegSubKey: QV\\S\n");
}

TEST(DescriptionImage, EveryImageStartsOnAPage) {
  // A file read into a block 16 bytes past a page boundary, where the
  // allocator puts a fresh large block, is copied several times slower on
  // some processors.  Small and large images, built, loaded and copied from
  // bytes that start anywhere, and the empty image, all start on a page.
  std::mt19937 random(64);
  auto pick = [&](unsigned below) { return std::uniform_int_distribution<unsigned>(0, below - 1)(random); };
  const std::string large = qvtest::RandomBlocks(
      200000, pick, [&] { return "*K" + std::to_string(pick(9)) + ": v" + std::to_string(pick(11)) + "\n"; }, 3);
  for (const std::string& text : {std::string("*A: 1\n"), large}) {
    auto built = Build(text);
    const std::string bytes = ImageBytes(*built);
    WriteWindowsFile(kImage, bytes);
    auto loaded = Qvpf::LoadDescriptionImage(kImage);
    ASSERT_FALSE(loaded->IsEmpty());
    std::string shifted = "123" + bytes;
    auto copied = Qvpf::DescriptionImage::FromBytes(shifted.data() + 3, bytes.size());
    ASSERT_FALSE(copied->IsEmpty());
    for (const auto* image : {built.get(), loaded.get(), copied.get()}) {
      EXPECT_EQ(reinterpret_cast<std::uintptr_t>(image->HeaderBytes()) % 4096, 0u) << bytes.size() << " bytes";
    }
  }
  EXPECT_EQ(reinterpret_cast<std::uintptr_t>(Qvpf::DescriptionImage::Empty()->HeaderBytes()) % 4096, 0u);
}

void ExpectEmpty(const Qvpf::DescriptionImage& image) {
  EXPECT_TRUE(image.IsEmpty());
  EXPECT_EQ(image.Header().source_hash, 0xFFFFFFFFu);
  EXPECT_EQ(image.Header().total_size, 44u);
  EXPECT_EQ(image.NodeCount(), 0u);
  EXPECT_EQ(image.Node(0), nullptr);
  EXPECT_EQ(image.String(1), nullptr);
}

TEST(DescriptionImage, InconsistentFilesGiveTheEmptyImage) {
  ExpectEmpty(*Qvpf::LoadDescriptionImage(u"C:\\drv\\missing.dxdc"));

  const std::string good = ImageBytes(*Build("*A: 1\n{\n*C: 3\n}\n*B: 2\n"));
  auto patched = [&](std::size_t offset, DWORD value, std::size_t width = 4) {
    std::string bytes = good;
    std::memcpy(bytes.data() + offset, &value, width);
    return bytes;
  };
  const DWORD nodes = 44, strings = 44 + 12 * 6;
  struct Case {
    const char* name;
    std::string bytes;
  } cases[] = {
      {"44 bytes", good.substr(0, 44)},
      {"one byte short", good.substr(0, good.size() - 1)},
      {"one byte more", good + std::string(1, '\0')},
      {"total size", patched(16, static_cast<DWORD>(good.size() + 1))},
      {"header size", patched(14, 48, 2)},
      {"node table offset", patched(32, 48)},
      {"string table offset", patched(36, strings + 4)},
      {"node count", patched(20, 7)},
      {"node 0 first child", patched(nodes + 8, 5)},
      {"string count entry", patched(strings, 9)},
      {"key number beyond the strings", patched(nodes + 12, 0x00FF, 2)},
      {"value number 0", patched(nodes + 12 + 2, 0, 2)},
      {"string offset beyond the pool", patched(strings + 8, 1000)},
      {"first child into the same run", patched(nodes + 12 + 8, 2)},
      {"first child beyond the table", patched(nodes + 12 + 8, 600)},
      {"second owner of a run", patched(nodes + 24 + 8, 4)},
      {"terminator not zero", patched(nodes + 36 + 8, 4)},
      {"pool without final NUL", patched(static_cast<DWORD>(good.size() - 1), 'x', 1)},
  };
  for (const auto& c : cases) {
    WriteWindowsFile(kImage, c.bytes);
    SCOPED_TRACE(c.name);
    ExpectEmpty(*Qvpf::LoadDescriptionImage(kImage));
    ExpectEmpty(*Qvpf::DescriptionImage::FromBytes(c.bytes.data(), c.bytes.size()));
  }
}

TEST(DescriptionImage, EveryStringOffsetIsCheckedAgainstThePool) {
  struct Restore {
    ~Restore() { Qvpf::DescriptionImage::SetVectorCheck(true); }
  } restore;
  // 20 entries of distinct keys and values: 40 strings, numbered 1 to 40,
  // so that the offsets fill two steps of sixteen and a part of a third.
  std::string text;
  for (int i = 0; i < 20; ++i) text += "*K" + std::to_string(i) + ": v" + std::to_string(i) + "\n";
  const std::string good = ImageBytes(*Build(text));
  DWORD node_count = 0, pool = 0;
  WORD strings = 0;
  std::memcpy(&node_count, good.data() + 20, 4);
  std::memcpy(&strings, good.data() + 24, 2);
  std::memcpy(&pool, good.data() + 28, 4);
  ASSERT_EQ(strings, 41);
  const std::size_t offsets = 44 + 12 * std::size_t{node_count};
  for (WORD n : {1, 15, 16, 17, 31, 32, 33, 40}) {
    // At the pool's last byte (its final NUL, an empty string) the offset is
    // inside; one further it is not.
    for (DWORD offset : {pool - 1, pool, 0xFFFFFFFFu}) {
      std::string bytes = good;
      std::memcpy(bytes.data() + offsets + 4 * n, &offset, 4);
      for (bool vectors : {true, false}) {
        Qvpf::DescriptionImage::SetVectorCheck(vectors);
        EXPECT_EQ(Qvpf::DescriptionImage::FromBytes(bytes.data(), bytes.size())->IsEmpty(), offset != pool - 1)
            << "string " << n << " at " << offset << (vectors ? " with" : " without") << " vectors";
      }
    }
  }
}

// Everything a reader can reach of an image, through every reader there is.
void Exercise(std::unique_ptr<Qvpf::DescriptionImage> image) {
  const DWORD node_count = image->NodeCount();
  (void)qvtest::DumpImage(*image);
  {
    WriteWindowsFile(kText, "*Seed: 1\n");
    Qvpf::CDxdTree tree(kText);
    tree.ImportImage(*image, 0);
    (void)Qvpf::BuildDescriptionImage(tree);
  }
  Qvpf::CDeviceDescription_PlugIn_bin description(std::move(image));
  const char* keys[] = {"*Feature:", "*Option:", "*Name:", "*", "*K:"};
  for (DWORD n = 0; n < node_count + 3; ++n) {
    Qvpf::NodeHandle h;
    h.node = n;
    for (const char* key : keys) {
      std::vector<Qvpf::NodeHandle> found;
      description.FindChild(&h, key, found);
      std::vector<std::string> texts;
      description.FindChildByText(&h, texts, key, true);
      const char* const* list = nullptr;
      DWORD count = 0;
      description.FindCached(&h, &list, &count, key, n % 2 == 0);
      for (DWORD i = 0; i < count; ++i) (void)std::strlen(list[i]);
      Qvpf::NodeHandle out;
      description.FindByKey(&h, &out, key, 0);
      description.FindByKeyValue(&h, &out, key, "A");
      const char* value = nullptr;
      DWORD length = 0;
      if (description.GetChildValue(&h, &value, &length, key, 0) == S_OK) {
        EXPECT_EQ(std::strlen(value) + 1, length);
      }
    }
    if (const char* v = description.GetNodeValue(&h)) (void)std::strlen(v);
    Qvpf::NodeHandle child;
    description.GetFirstChild(&h, &child);
  }
}

TEST(DescriptionImage, DamagedImagesNeverReadOutOfBounds) {
  const std::string good = ImageBytes(*Build(
      "*RegSubKey: QV\\Sample\n*Feature: F\n{\n*Name: \"Eff\"\n*Option: A\n{\n*Name: a\n}\n*Option: B\n{\n}\n}\n"
      "*Feature: G\n{\n*Option: A\n*Option: X\n{\n*K: deep\n{\n*K: deeper\n}\n}\n}\n*Tab: T\n{\n*CheckBox: C\n}\n"));
  DWORD node_count = 0;
  std::memcpy(&node_count, good.data() + 20, 4);

  // Every truncation.
  for (std::size_t n = 0; n < good.size(); ++n) {
    ExpectEmpty(*Qvpf::DescriptionImage::FromBytes(good.data(), n));
  }

  std::mt19937 random(20240611);
  auto pick = [&](std::uint64_t below) { return std::uniform_int_distribution<std::uint64_t>(0, below - 1)(random); };
  int accepted = 0;
  for (int round = 0; round < 3000; ++round) {
    std::string bytes = good;
    switch (round % 5) {
      case 0:  // bit flips
        for (int k = 1 + static_cast<int>(pick(4)); k > 0; --k)
          bytes[pick(bytes.size())] ^= static_cast<char>(1 << pick(8));
        break;
      case 1: {  // cross-links: a first child pointing anywhere
        DWORD target = static_cast<DWORD>(pick(node_count + 4));
        std::memcpy(bytes.data() + 44 + 12 * pick(node_count) + 8, &target, 4);
        break;
      }
      case 2: {  // string numbers and offsets anywhere
        WORD number = static_cast<WORD>(pick(0x10000));
        std::memcpy(bytes.data() + 44 + 12 * pick(node_count) + 2 * pick(2), &number, 2);
        DWORD offset = static_cast<DWORD>(pick(0x200));
        std::memcpy(bytes.data() + 44 + 12 * node_count + 4 * pick(8), &offset, 4);
        break;
      }
      case 3: {  // a header field
        DWORD value = static_cast<DWORD>(random());
        std::memcpy(bytes.data() + 4 * (1 + pick(10)), &value, pick(2) ? 4 : 2);
        break;
      }
      case 4:  // a byte anywhere, then cut or padded
        bytes[pick(bytes.size())] = static_cast<char>(random());
        if (pick(2)) bytes.resize(45 + pick(bytes.size()));
        break;
    }
    auto image = Qvpf::DescriptionImage::FromBytes(bytes.data(), bytes.size());
    if (!image->IsEmpty()) ++accepted;
    Exercise(std::move(image));
    if (round % 250 == 0) {
      // Through a file too, as a cache and as a binary description file.
      WriteWindowsFile(kImage, bytes);
      Exercise(Qvpf::LoadDescriptionImage(kImage));
      WriteWindowsFile(u"C:\\drv\\damaged.dxdb", bytes);
      try {
        Qvpf::CDxdTree tree(u"C:\\drv\\damaged.dxdb");
      } catch (const std::invalid_argument&) {
        // Too short for an image or not beginning with NULs: read as text, which may fail.
      }
    }
  }
  // Damage inside the strings' text keeps an image valid: the loop saw both kinds.
  EXPECT_GT(accepted, 0);
  EXPECT_LT(accepted, 3000);
}

// The runs of the breadth-first layout followed one by one, as a reader of
// the image walks them: what the loader must accept, whichever way it checks.
bool PlainWalkAccepts(const std::string& bytes) {
  if (bytes.size() <= 44) return false;
  auto field = [&](std::size_t offset, std::size_t width) {
    DWORD value = 0;
    std::memcpy(&value, bytes.data() + offset, width);
    return std::uint64_t{value};
  };
  const std::uint64_t nodes = field(20, 4), strings = field(24, 2), pool = field(28, 4);
  if (field(14, 2) != 44 || field(32, 4) != 44 || field(36, 4) != 44 + 12 * nodes ||
      field(40, 4) != 44 + 12 * nodes + 4 * strings || field(16, 4) != 44 + 12 * nodes + 4 * strings + pool ||
      bytes.size() != field(16, 4) || nodes < 2 || strings < 1) {
    return false;
  }
  auto node = [&](std::uint64_t n, int part) { return field(44 + 12 * n + 2 * part, part == 4 ? 4 : 2); };
  const std::uint64_t offsets = 44 + 12 * nodes;
  if (node(0, 4) != nodes || (field(offsets, 4) & 0xFFFF) != strings) return false;
  if (strings > 1 && (pool == 0 || bytes.back() != 0)) return false;
  for (std::uint64_t i = 1; i < strings; ++i) {
    if (field(offsets + 4 * i, 4) >= pool) return false;
  }
  std::vector<std::uint64_t> owners{0};
  std::uint64_t next = 1;
  for (std::size_t r = 0; r < owners.size(); ++r) {
    if (owners[r] != 0 && node(owners[r], 4) != next) return false;
    for (;; ++next) {
      if (next >= nodes) return false;
      if (node(next, 0) == 0) {
        if (node(next, 1) || node(next, 2) || node(next, 3) || node(next, 4)) return false;
        break;
      }
      if (node(next, 0) >= strings || node(next, 1) == 0 || node(next, 1) >= strings) return false;
      if (node(next, 4) != 0) owners.push_back(next);
    }
    ++next;
  }
  return next == nodes;
}

// Whether the plain walk, the loader's vector check and its plain check each
// give `valid` for `bytes`.
void ExpectEveryCheckGives(const std::string& bytes, bool valid) {
  EXPECT_EQ(PlainWalkAccepts(bytes), valid);
  for (bool vectors : {true, false}) {
    Qvpf::DescriptionImage::SetVectorCheck(vectors);
    EXPECT_EQ(!Qvpf::DescriptionImage::FromBytes(bytes.data(), bytes.size())->IsEmpty(), valid) << vectors;
  }
}

TEST(DescriptionImage, TheCheckAcceptsWhatAPlainWalkAccepts) {
  // Images of every shape, long enough for the check's steps of many nodes,
  // damaged where the run structure lives: first children moved by one or
  // anywhere, nodes swapped, copied or cleared into terminators.
  std::mt19937 random(4711);
  auto pick = [&](std::uint64_t below) { return std::uniform_int_distribution<std::uint64_t>(0, below - 1)(random); };
  std::vector<std::string> images;
  for (int shape = 0; shape < 4; ++shape) {
    const std::string text = qvtest::RandomBlocks(
        30 + 700 * shape, pick, [&] { return "*K" + std::to_string(pick(5)) + ": v" + std::to_string(pick(7)) + "\n"; },
        3);
    images.push_back(ImageBytes(*Build(text)));
  }
  struct Restore {
    ~Restore() { Qvpf::DescriptionImage::SetVectorCheck(true); }
  } restore;
  int accepted = 0;
  for (int round = 0; round < 1500; ++round) {
    std::string bytes = images[pick(images.size())];
    DWORD nodes = 0;
    std::memcpy(&nodes, bytes.data() + 20, 4);
    auto at = [&](std::uint64_t n) { return bytes.data() + 44 + 12 * n; };
    for (int edit = 1 + static_cast<int>(pick(2)); edit > 0; --edit) {
      const std::uint64_t a = 1 + pick(nodes - 1), b = 1 + pick(nodes - 1);
      DWORD child = 0;
      std::memcpy(&child, at(a) + 8, 4);
      switch (pick(6)) {
        case 0:
          if (child != 0) child += pick(2) ? 1 : -1;
          std::memcpy(at(a) + 8, &child, 4);
          break;
        case 1:
          child = static_cast<DWORD>(pick(nodes + 2));
          std::memcpy(at(a) + 8, &child, 4);
          break;
        case 2:
          std::swap_ranges(at(a), at(a) + 12, at(b));
          break;
        case 3:
          std::memmove(at(b), at(a), 12);
          break;
        case 4:
          std::memset(at(a), 0, 12);
          break;
        default:
          bytes[44 + pick(12 * nodes)] ^= static_cast<char>(1 << pick(8));
          break;
      }
    }
    const bool expected = PlainWalkAccepts(bytes);
    accepted += expected;
    for (bool vectors : {true, false}) {
      Qvpf::DescriptionImage::SetVectorCheck(vectors);
      ASSERT_EQ(!Qvpf::DescriptionImage::FromBytes(bytes.data(), bytes.size())->IsEmpty(), expected)
          << "round " << round << (vectors ? " with" : " without") << " vectors";
    }
  }
  // Both answers came up often.
  EXPECT_GT(accepted, 100);
  EXPECT_LT(accepted, 1400);
}

TEST(DescriptionImage, TheLoaderChecksLargeFiles) {
  // An image of more than 512 KB, damaged in its first, middle and last
  // nodes, in the nodes around 256 KB, in the string table and in the pool:
  // loaded from the file it is taken exactly when the plain walk accepts it,
  // and taken whole.
  std::mt19937 random(815);
  auto pick = [&](std::uint64_t below) { return std::uniform_int_distribution<std::uint64_t>(0, below - 1)(random); };
  const std::string text = qvtest::RandomBlocks(
      60000, pick, [&] { return "*K" + std::to_string(pick(5)) + ": v" + std::to_string(pick(7)) + "\n"; }, 3);
  const std::string good = ImageBytes(*Build(text));
  ASSERT_GT(good.size(), 2u * 256 * 1024);
  DWORD nodes = 0, strings_at = 0, pool_at = 0;
  std::memcpy(&nodes, good.data() + 20, 4);
  std::memcpy(&strings_at, good.data() + 36, 4);
  std::memcpy(&pool_at, good.data() + 40, 4);
  struct Restore {
    ~Restore() { Qvpf::DescriptionImage::SetVectorCheck(true); }
  } restore;
  auto expect_load = [&](const std::string& bytes, const std::string& what) -> bool {
    SCOPED_TRACE(what);
    const bool expected = PlainWalkAccepts(bytes);
    WriteWindowsFile(kImage, bytes);
    for (bool vectors : {true, false}) {
      Qvpf::DescriptionImage::SetVectorCheck(vectors);
      auto loaded = Qvpf::LoadDescriptionImage(kImage);
      EXPECT_EQ(!loaded->IsEmpty(), expected) << (vectors ? "with" : "without") << " vectors";
      if (expected && !loaded->IsEmpty()) {
        EXPECT_EQ(ImageBytes(*loaded), bytes);
      }
    }
    return expected;
  };
  EXPECT_TRUE(expect_load(good, "undamaged"));

  // The nodes around 256 KB: the one it cuts and two on each side.
  const DWORD cut = (256 * 1024 - 44) / 12;
  std::vector<DWORD> at = {1, 2, 3, cut - 2, cut - 1, cut, cut + 1, cut + 2, nodes / 2, nodes - 2, nodes - 1};
  int refused = 0;
  for (DWORD n : at) {
    const std::size_t node = 44 + 12 * std::size_t{n};
    DWORD child = 0;
    std::memcpy(&child, good.data() + node + 8, 4);
    std::string cleared = good;
    std::memset(cleared.data() + node, 0, 12);
    refused += !expect_load(cleared, "node " + std::to_string(n) + " cleared");
    std::string moved = good;
    const DWORD other = child + 1;
    std::memcpy(moved.data() + node + 8, &other, 4);
    refused += !expect_load(moved, "node " + std::to_string(n) + " first child moved");
    std::string key = good;
    key[node] = static_cast<char>(0xFF);
    key[node + 1] = static_cast<char>(0xFF);
    refused += !expect_load(key, "node " + std::to_string(n) + " key beyond the strings");
    std::string hash = good;
    hash[node + 5] ^= 0x40;
    EXPECT_EQ(expect_load(hash, "node " + std::to_string(n) + " value hash changed"), good[node] != 0 || good[node + 1] != 0);
  }
  EXPECT_GT(refused, 2 * static_cast<int>(at.size()));
  std::string offset = good;
  const DWORD outside = static_cast<DWORD>(good.size() - pool_at);
  std::memcpy(offset.data() + strings_at + 4 * 3, &outside, 4);
  EXPECT_FALSE(expect_load(offset, "string offset beyond the pool"));
  std::string pool = good;
  pool.back() = 'x';
  EXPECT_FALSE(expect_load(pool, "pool without final NUL"));
}

// An image of the given nodes (key, value, first child; key 0 a terminator)
// over the strings "A" and "B", its header and tables filled in.
std::string ImageOf(const std::vector<std::array<DWORD, 3>>& nodes) {
  const DWORD node_count = static_cast<DWORD>(nodes.size() + 1), strings = 3, pool = 4;
  std::string bytes(44 + 12 * node_count + 4 * strings + pool, '\0');
  auto put = [&](std::size_t offset, DWORD value, std::size_t width) { std::memcpy(&bytes[offset], &value, width); };
  put(12, 1, 2);
  put(14, 44, 2);
  put(16, static_cast<DWORD>(bytes.size()), 4);
  put(20, node_count, 4);
  put(24, strings, 2);
  put(28, pool, 4);
  put(32, 44, 4);
  put(36, 44 + 12 * node_count, 4);
  put(40, 44 + 12 * node_count + 4 * strings, 4);
  put(44 + 8, node_count, 4);
  for (std::size_t i = 0; i < nodes.size(); ++i) {
    put(44 + 12 * (i + 1), nodes[i][0], 2);
    put(44 + 12 * (i + 1) + 2, nodes[i][1], 2);
    put(44 + 12 * (i + 1) + 8, nodes[i][2], 4);
  }
  const std::size_t offsets = 44 + 12 * node_count;
  put(offsets, strings, 4);
  put(offsets + 8, 2, 4);  // string 1 "A" at 0, string 2 "B" at 2
  std::memcpy(&bytes[offsets + 12], "A\0B\0", 4);
  return bytes;
}

TEST(DescriptionImage, AFirstChildNeverLeadsBack) {
  struct Restore {
    ~Restore() { Qvpf::DescriptionImage::SetVectorCheck(true); }
  } restore;
  // Runs of plain entries around the entries under test, so that the check
  // takes them in one of its steps of many nodes as well.
  auto with_plain = [](std::vector<std::array<DWORD, 3>> nodes, std::size_t at, std::size_t count) {
    nodes.insert(nodes.begin() + static_cast<std::ptrdiff_t>(at), count, std::array<DWORD, 3>{1, 2, 0});
    return nodes;
  };
  const std::array<DWORD, 3> kTerminator = {0, 0, 0};
  struct Case {
    const char* name;
    std::vector<std::array<DWORD, 3>> nodes;
    bool valid;
  } cases[] = {
      {"an entry with an empty block", {{1, 2, 3}, kTerminator, kTerminator}, true},
      {"two runs", with_plain({{1, 2, 5}, kTerminator, kTerminator}, 1, 2), true},
      {"two runs, long", with_plain(with_plain({{1, 2, 5}, kTerminator, kTerminator}, 1, 2), 4, 14), true},
      // After a run's terminator, an entry whose block would be itself or lie
      // before it: the runs pair up, but the entry is no part of any run.
      {"an entry beginning its own block", with_plain({{1, 2, 0}, kTerminator, {2, 1, 3}, kTerminator}, 3, 14), false},
      {"an entry whose block lies before it",
       with_plain({{1, 2, 0}, kTerminator, {2, 1, 0}, {2, 1, 3}, kTerminator}, 4, 14), false},
  };
  for (const auto& c : cases) {
    const std::string bytes = ImageOf(c.nodes);
    SCOPED_TRACE(c.name);
    ExpectEveryCheckGives(bytes, c.valid);
  }
}

// A breadth-first layout over ImageOf's strings: a top-level run of `top`
// plain entries and, for the entries of the run numbered `owners` (from 0, in
// order), blocks of `blocks` plain entries each.  nodes[i] is node i + 1.
std::vector<std::array<DWORD, 3>> Comb(DWORD top, const std::vector<DWORD>& owners, const std::vector<DWORD>& blocks) {
  const std::array<DWORD, 3> kPlain = {1, 2, 0};
  const std::array<DWORD, 3> kTerminator = {0, 0, 0};
  std::vector<std::array<DWORD, 3>> nodes(top, kPlain);
  nodes.push_back(kTerminator);
  for (std::size_t k = 0; k < owners.size(); ++k) {
    nodes[owners[k]][2] = static_cast<DWORD>(nodes.size() + 1);
    nodes.insert(nodes.end(), blocks[k], kPlain);
    nodes.push_back(kTerminator);
  }
  return nodes;
}

// The pairing of the blocks' ends with the terminators, damaged in the ways
// that tell its rules apart, in the check's steps of many nodes, in the last
// nodes a step does not fill, and across the check's chunks of 2048 nodes.
// Each answer is worked out from the layout by hand.
TEST(DescriptionImage, EveryBlockEndsAtTheNextTerminator) {
  struct Restore {
    ~Restore() { Qvpf::DescriptionImage::SetVectorCheck(true); }
  } restore;
  const std::array<DWORD, 3> kPlain = {1, 2, 0};
  const std::array<DWORD, 3> kTerminator = {0, 0, 0};
  // Nodes 1-20 the top level (owners 1, 4 and 20), 21 its terminator; the
  // blocks 22-1121 (terminator 1122), 1123-2222 (2223) and 2224-3323 (3324).
  // 3324 nodes after node 0: the last four are past the last step of eight.
  const auto one = Comb(20, {0, 3, 19}, {1100, 1100, 1100});
  ASSERT_EQ(one.size(), 3324u);
  // The second block's terminator is node 2048, the last of the first chunk;
  // the third block begins the second chunk at 2049.
  const auto two = Comb(20, {0, 3, 19}, {1000, 1025, 300});
  ASSERT_EQ(two[2047], kTerminator);
  ASSERT_EQ(two[19][2], 2049u);
  auto with = [](std::vector<std::array<DWORD, 3>> nodes, DWORD node, std::array<DWORD, 3> value) {
    nodes[node - 1] = value;
    return nodes;
  };
  auto child = [](std::vector<std::array<DWORD, 3>> nodes, DWORD node, DWORD first_child) {
    nodes[node - 1][2] = first_child;
    return nodes;
  };
  auto appended = [](std::vector<std::array<DWORD, 3>> nodes, std::array<DWORD, 3> value) {
    nodes.push_back(value);
    return nodes;
  };
  struct Case {
    std::string name;
    std::vector<std::array<DWORD, 3>> nodes;
    bool valid;
  } cases[] = {
      {"three blocks", one, true},
      {"a terminator at a chunk's end", two, true},
      {"a run across a chunk's end", Comb(20, {0, 3, 19}, {1000, 1026, 299}), true},
      {"an end at the first entry of the next run", child(one, 4, 1124), false},
      {"an end at the last entry of a run", child(one, 4, 1122), false},
      {"ends out of order", child(child(one, 1, 1123), 4, 22), false},
      {"two blocks ending at one terminator", child(one, 4, 22), false},
      {"a terminator too many inside a run", with(one, 500, kTerminator), false},
      {"a terminator too many at the end", appended(one, kTerminator), false},
      {"a run's terminator an entry", with(one, 1122, kPlain), false},
      {"the last terminator an entry", with(one, 3324, kPlain), false},
      {"an entry after the last terminator", appended(one, kPlain), false},
      {"a block at the table's last node", child(one, 20, 3325), false},
      {"a block beyond the table", child(one, 4, 3332), false},
      {"a block at 2^31", child(one, 1, 0x80000000u), false},
      {"a block at 2^31 + 1", child(one, 1, 0x80000001u), false},
      {"a block at 2^32 - 1", child(one, 1, 0xFFFFFFFFu), false},
      {"an entry of key 0", with(one, 700, {0, 2, 0}), false},
      {"an entry of the last string", with(one, 700, {2, 2, 0}), true},
      {"an entry of a string beyond the last", with(one, 700, {3, 2, 0}), false},
      {"an entry of value 0 in the last step", with(one, 3316, {1, 0, 0}), false},
      {"an entry of value 0 past the last step", with(one, 3322, {1, 0, 0}), false},
      {"an entry of key 3 past the last step", with(one, 3322, {3, 1, 0}), false},
      {"the last terminator with a block", with(one, 3324, {0, 0, 5}), false},
      {"an end one past a chunk's end", child(two, 20, 2050), false},
      {"an end one before a chunk's end", child(two, 20, 2048), false},
      // 3328 nodes after node 0: the last step of eight ends at the table's
      // end.
      {"a table of whole steps", Comb(20, {0, 3, 19}, {1100, 1100, 1104}), true},
      {"a table of whole steps, value 0 in the last", with(Comb(20, {0, 3, 19}, {1100, 1100, 1104}), 3325, {1, 0, 0}),
       false},
  };
  for (const auto& c : cases) {
    const std::string bytes = ImageOf(c.nodes);
    SCOPED_TRACE(c.name);
    ExpectEveryCheckGives(bytes, c.valid);
  }
}

// The check reads no byte past an image whose node table, of whole steps of
// eight nodes, is followed by nothing but the string count: no strings, every
// node a terminator (so only the table of one node is taken: a second
// terminator belongs to no run).
TEST(DescriptionImage, TheCheckStaysInsideTheSmallestTables) {
  struct Restore {
    ~Restore() { Qvpf::DescriptionImage::SetVectorCheck(true); }
  } restore;
  for (DWORD node_count : {2u, 9u, 17u}) {
    std::string bytes(44 + 12 * node_count + 4, '\0');
    auto put = [&](std::size_t offset, DWORD value, std::size_t width) { std::memcpy(&bytes[offset], &value, width); };
    put(12, 1, 2);
    put(14, 44, 2);
    put(16, static_cast<DWORD>(bytes.size()), 4);
    put(20, node_count, 4);
    put(24, 1, 2);
    put(32, 44, 4);
    put(36, 44 + 12 * node_count, 4);
    put(40, 44 + 12 * node_count + 4, 4);
    put(44 + 8, node_count, 4);
    put(44 + 12 * node_count, 1, 4);
    SCOPED_TRACE(node_count);
    ExpectEveryCheckGives(bytes, node_count == 2);
  }
}

// A terminator with any other field set is refused, wherever it falls in the
// check's steps of many nodes: the top-level run's terminator takes each place
// of a step of eight and sixteen in turn, before a long run under the first
// entry.
TEST(DescriptionImage, ATerminatorIsAllZeroInEveryPlace) {
  struct Restore {
    ~Restore() { Qvpf::DescriptionImage::SetVectorCheck(true); }
  } restore;
  const std::array<DWORD, 3> kPlain = {1, 2, 0};
  const std::array<DWORD, 3> kTerminator = {0, 0, 0};
  for (DWORD before = 0; before < 16; ++before) {
    // Node 1 owns the run after the top-level one; the top-level
    // terminator is node before + 2.
    std::vector<std::array<DWORD, 3>> nodes = {{1, 2, before + 3}};
    nodes.insert(nodes.end(), before, kPlain);
    nodes.push_back(kTerminator);
    nodes.insert(nodes.end(), 20, kPlain);
    nodes.push_back(kTerminator);
    const std::string valid = ImageOf(nodes);
    const std::size_t terminator = 44 + 12 * (before + 2);
    // The value, the key's hash, the value's hash and the first child.
    for (std::size_t field : {std::size_t{0}, std::size_t{2}, std::size_t{4}, std::size_t{6}, std::size_t{8}}) {
      std::string bytes = valid;
      const bool damaged = field != 0;
      if (damaged) bytes[terminator + field] = field == 8 ? static_cast<char>(nodes.size()) : '\x01';
      SCOPED_TRACE("terminator at node " + std::to_string(before + 2) + ", byte " + std::to_string(field));
      ExpectEveryCheckGives(bytes, !damaged);
    }
  }
}

}  // namespace
