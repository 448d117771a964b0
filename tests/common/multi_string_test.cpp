/*
 * Checks lists of zero-terminated strings closed by an empty string, kept in a fixed buffer of
 * 3072 bytes. CMultiSzA is tested for filling, walking, searching and copying, mostly right at the
 * size limit, where a list is taken whole or refused. CMultiSzPairA reads the same format as keys
 * and values, either split by a separator or in alternating strings. The helpers Multi and Items
 * convert between vectors and the raw format, so results can be compared as vectors.
 */
#include "common/multi_string.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace {

using Qvps::CMultiSzA;
using Qvps::CMultiSzPairA;
using Qvps::FindInMultiString;

// A multi-string from its strings: each followed by a zero, then one more.
std::string Multi(const std::vector<std::string>& items) {
  // {"a", "b"} becomes a, zero, b, zero, zero. An empty item would read as the end of the list.
  // Callers often pass the temporary's c_str(), so the list under test has to copy the bytes.
  std::string out;
  for (const auto& s : items) {
    out += s;
    out += '\0';
  }
  out += '\0';
  return out;
}

// The strings of a multi-string.
std::vector<std::string> Items(const char* multi) {
  std::vector<std::string> out;
  for (const char* p = multi; *p != '\0'; p += std::strlen(p) + 1) out.emplace_back(p);
  return out;
}

// Strings whose bytes (each with its zero) add up to `total`.
std::vector<std::string> StringsOfTotal(std::size_t total) {
  // 3071 gives three strings of 999 characters and one of 70, each plus its zero. A remainder of 1
  // would produce an empty string and cut the list short, so totals such as 2001 do not work.
  std::vector<std::string> out;
  while (total > 0) {
    const std::size_t take = total > 1000 ? 1000 : total;
    out.emplace_back(take - 1, static_cast<char>('a' + out.size()));
    total -= take;
  }
  return out;
}

TEST(MultiSz, InitTakesAListThatFitsAndRefusesOneByteMore) {
  const auto fits = StringsOfTotal(3071);  // with the final zero: 3072 bytes
  CMultiSzA list;
  EXPECT_TRUE(list.Init(Multi(fits).c_str()));
  EXPECT_EQ(list.Count(), static_cast<int>(fits.size()));
  // UsedBytes leaves out the closing zero, while DataSize counts it.
  EXPECT_EQ(list.UsedBytes(), 3071u);
  EXPECT_EQ(Items(list.Data()), fits);

  const auto too_big = StringsOfTotal(3072);
  EXPECT_FALSE(list.Init(Multi(too_big).c_str()));
  // A list that is too long is not shortened: the object ends up empty, and its accessors must
  // cope with that.
  EXPECT_EQ(list.Count(), 0);
  EXPECT_EQ(list.UsedBytes(), 0u);
  EXPECT_STREQ(list.Data(), "");
  EXPECT_EQ(list.At(0), nullptr);
  EXPECT_EQ(list.Next(), nullptr);
}

TEST(MultiSz, InitOfNullOrEmptyGivesAnEmptyList) {
  CMultiSzA list(Multi({"x"}).c_str());
  ASSERT_EQ(list.Count(), 1);
  list.Init(nullptr);
  EXPECT_EQ(list.Count(), 0);
  list.Init("");
  EXPECT_EQ(list.Count(), 0);
  EXPECT_EQ(list.DataSize(), 1u);
}

TEST(MultiSz, InitWithABoundNeverReadsPastItAndRefusesAnUnterminatedList) {
  // Exactly the bytes of the buffer, no terminator anywhere: ASan catches a
  // read past the end.
  const std::string unterminated = "UserID=abc";
  // Allocated at the exact size without a terminator, since a std::string would add a zero and
  // hide an overrun.
  auto bytes = std::make_unique<char[]>(unterminated.size());
  std::memcpy(bytes.get(), unterminated.data(), unterminated.size());
  CMultiSzA list;
  EXPECT_FALSE(list.Init(bytes.get(), unterminated.size()));
  EXPECT_EQ(list.Count(), 0);

  // A string ended within the bound but without the list's empty string.
  const std::string one = std::string("ab") + '\0';
  auto bytes2 = std::make_unique<char[]>(one.size());
  std::memcpy(bytes2.get(), one.data(), one.size());
  EXPECT_FALSE(list.Init(bytes2.get(), one.size()));

  const std::string whole = Multi({"ab", "cd"});
  EXPECT_TRUE(list.Init(whole.data(), whole.size()));
  EXPECT_EQ(Items(list.Data()), (std::vector<std::string>{"ab", "cd"}));
}

TEST(MultiSz, NextStepsFromTheCurrentStringAndStopsAtTheEnd) {
  CMultiSzA one(Multi({"only"}).c_str());
  EXPECT_STREQ(one.Current(), "only");
  EXPECT_EQ(one.Next(), nullptr);

  CMultiSzA list(Multi({"a", "bb", "ccc"}).c_str());
  EXPECT_STREQ(list.Current(), "a");
  EXPECT_STREQ(list.Next(), "bb");
  EXPECT_STREQ(list.Next(), "ccc");
  EXPECT_EQ(list.Next(), nullptr);
  // Reaching the end returns null but leaves the position on the last string. After Rewind the
  // first string is current, so Next gives the second.
  EXPECT_STREQ(list.Current(), "ccc");
  list.Rewind();
  EXPECT_STREQ(list.Next(), "bb");

  CMultiSzA empty;
  EXPECT_EQ(empty.Next(), nullptr);
}

TEST(MultiSz, AddFillsTheBufferExactlyAndRefusesOneByteMore) {
  CMultiSzA list(Multi({"first"}).c_str());
  const std::size_t used = list.UsedBytes();  // 6
  // 6 bytes used, 3064 characters with their zero and the closing zero: 6 + 3065 + 1 = 3072.
  const std::string exact(3072 - used - 2, 'x');
  CMultiSzA full = list;
  EXPECT_TRUE(full.Add(exact.c_str()));
  EXPECT_EQ(full.Count(), 2);
  EXPECT_EQ(full.DataSize(), 3072u);
  EXPECT_EQ(Items(full.Data()), (std::vector<std::string>{"first", exact}));

  const std::string over(3072 - used - 1, 'x');
  EXPECT_FALSE(list.Add(over.c_str()));
  EXPECT_EQ(list.Count(), 1);
  EXPECT_EQ(Items(list.Data()), (std::vector<std::string>{"first"}));

  EXPECT_FALSE(list.Add(nullptr));
  // An empty string cannot be stored, because it would mark the end of the list.
  EXPECT_FALSE(list.Add(""));
  EXPECT_TRUE(list.Add("second"));
  EXPECT_EQ(Items(list.Data()), (std::vector<std::string>{"first", "second"}));
  EXPECT_STREQ(list.At(1), "second");
}

TEST(MultiSz, AppendCopiesAWholeListOrNothing) {
  CMultiSzA list(Multi({"a"}).c_str());
  EXPECT_TRUE(list.Append(Multi({"b", "c"}).c_str()));
  EXPECT_EQ(list.Count(), 3);
  EXPECT_EQ(Items(list.Data()), (std::vector<std::string>{"a", "b", "c"}));
  // An empty list is a valid thing to append and changes nothing, unlike null.
  EXPECT_TRUE(list.Append(""));
  EXPECT_EQ(list.Count(), 3);
  EXPECT_FALSE(list.Append(nullptr));

  // Left: 3072 - 6 bytes; a list of length L needs L + 1.
  const std::size_t left = CMultiSzA::kBufferSize - list.UsedBytes();
  const auto exact = StringsOfTotal(left - 1);
  CMultiSzA full = list;
  EXPECT_TRUE(full.Append(Multi(exact).c_str()));
  EXPECT_EQ(full.DataSize(), 3072u);
  EXPECT_EQ(full.Count(), 3 + static_cast<int>(exact.size()));

  const auto over = StringsOfTotal(left);
  EXPECT_FALSE(list.Append(Multi(over).c_str()));
  EXPECT_EQ(Items(list.Data()), (std::vector<std::string>{"a", "b", "c"}));
  EXPECT_EQ(list.Count(), 3);
}

TEST(MultiSz, ContainsAtAndFindInMultiString) {
  const std::string multi = Multi({"alpha", "beta", "gamma"});
  CMultiSzA list(multi.c_str());
  EXPECT_TRUE(list.Contains("beta"));
  EXPECT_FALSE(list.Contains("bet"));
  EXPECT_FALSE(list.Contains("Beta"));
  EXPECT_FALSE(list.Contains(nullptr));
  EXPECT_STREQ(list.At(0), "alpha");
  EXPECT_STREQ(list.At(2), "gamma");
  EXPECT_EQ(list.At(3), nullptr);
  EXPECT_EQ(list.At(-1), nullptr);

  // "alpha" and "beta" with their zeros take 6 + 5 = 11 bytes.
  EXPECT_EQ(FindInMultiString(multi.c_str(), "gamma"), multi.c_str() + 11);
  EXPECT_EQ(FindInMultiString(multi.c_str(), "gam"), nullptr);
  EXPECT_EQ(FindInMultiString(nullptr, "gamma"), nullptr);
  EXPECT_EQ(FindInMultiString(multi.c_str(), nullptr), nullptr);
}

TEST(MultiSz, ACopyWorksOnItsOwnBuffer) {
  CMultiSzA original(Multi({"a", "b"}).c_str());
  original.Next();
  CMultiSzA copy = original;
  // Overwrites the original after the copy was made; a copied position still pointing into the old
  // buffer would now read "zzz" or something beyond it.
  original.Init(Multi({"zzz"}).c_str());
  EXPECT_STREQ(copy.Current(), "b");
  EXPECT_GE(copy.Current(), copy.Data());
  EXPECT_LT(copy.Current(), copy.Data() + CMultiSzA::kBufferSize);
  EXPECT_TRUE(copy.Add("c"));
  EXPECT_EQ(Items(copy.Data()), (std::vector<std::string>{"a", "b", "c"}));
  EXPECT_EQ(Items(original.Data()), (std::vector<std::string>{"zzz"}));
}

TEST(MultiSzPair, ValuesWithASeparator) {
  CMultiSzPairA pairs(Multi({"UserID=abc", "AccountID=", "Room=7"}).c_str(), '=');
  // With a separator each string counts as a key and a value, so three strings give 6.
  EXPECT_EQ(pairs.Count(), 6);
  EXPECT_EQ(pairs.PairCount(), 3);
  EXPECT_STREQ(pairs.GetValue("UserID"), "abc");
  // A key with nothing behind the separator has an empty value; null is kept for a key without a
  // value or no key at all.
  EXPECT_STREQ(pairs.GetValue("AccountID"), "");
  EXPECT_EQ(pairs.GetValue("Domain"), nullptr);
  EXPECT_EQ(pairs.GetValue("User"), nullptr);  // a prefix of a key is no key
  EXPECT_EQ(pairs.GetValue(nullptr), nullptr);
  EXPECT_TRUE(pairs.HasKey("Room"));
  EXPECT_FALSE(pairs.HasKey("7"));
  EXPECT_FALSE(pairs.HasKey(nullptr));
}

TEST(MultiSzPair, AValueNeverPassesForAKey) {
  // The entries come from an outside dialog: a password that looks like
  // another entry must not shadow that entry.
  CMultiSzPairA pairs(Multi({"UserID=u", "Password=AccountID=evil", "AccountID=real"}).c_str(), '=');
  // Only the text before the first separator is the key, so the second "=" belongs to the
  // password.
  EXPECT_STREQ(pairs.GetValue("AccountID"), "real");
  EXPECT_STREQ(pairs.GetValue("Password"), "AccountID=evil");

  CMultiSzPairA only_value(Multi({"Password=UserID=x"}).c_str(), '=');
  EXPECT_FALSE(only_value.HasKey("UserID"));
  EXPECT_EQ(only_value.GetValue("UserID"), nullptr);

  // A string without the separator is a key without value.
  CMultiSzPairA bare(Multi({"Flag", "A=1"}).c_str(), '=');
  EXPECT_TRUE(bare.HasKey("Flag"));
  EXPECT_EQ(bare.GetValue("Flag"), nullptr);
  EXPECT_STREQ(bare.GetValue("A"), "1");
}

TEST(MultiSzPair, AlternatingKeysAndValues) {
  // A separator of 0 means alternating strings, here the pairs K1/V1, V1x/K2 and K3/V1. Lookups
  // must step by two, or K2 would be found as a key.
  CMultiSzPairA pairs(Multi({"K1", "V1", "V1x", "K2", "K3", "V1"}).c_str(), 0);
  EXPECT_EQ(pairs.Count(), 6);
  EXPECT_EQ(pairs.PairCount(), 3);
  EXPECT_STREQ(pairs.GetValue("K1"), "V1");
  EXPECT_EQ(pairs.GetValue("V1"), nullptr);   // only ever a value
  EXPECT_STREQ(pairs.GetValue("V1x"), "K2");  // a key whose value looks like a key
  EXPECT_STREQ(pairs.GetValue("K3"), "V1");
  EXPECT_EQ(pairs.GetValue("K2"), nullptr);
  EXPECT_FALSE(pairs.HasKey("K2"));

  // A value equal to a later key does not hide that key.
  CMultiSzPairA shadow(Multi({"A", "B", "B", "C"}).c_str(), 0);
  // The pairs are A/B and B/C; a search over all strings would stop at the first "B".
  EXPECT_STREQ(shadow.GetValue("B"), "C");

  // A last key without its value string.
  CMultiSzPairA odd(Multi({"A", "1", "B"}).c_str(), 0);
  EXPECT_EQ(odd.PairCount(), 1);
  EXPECT_EQ(odd.GetValue("B"), nullptr);
}

TEST(MultiSzPair, KeyAtAndNextPairWalkTheKeys) {
  struct Case {
    std::vector<std::string> items;
    char separator;
    std::vector<std::string> keys;
  } cases[] = {
      {{"A=1", "B=2", "C=3"}, '=', {"A=1", "B=2", "C=3"}},
      {{"A", "1", "B", "2", "C", "3"}, 0, {"A", "B", "C"}},
      {{"A", "1"}, 0, {"A"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.keys.size());
    CMultiSzPairA pairs(Multi(c.items).c_str(), c.separator);
    const int n = static_cast<int>(c.keys.size());
    ASSERT_EQ(pairs.PairCount(), n);
    // A negative index counts as the first key here, whereas At(-1) on a plain list gives null.
    // With a separator the whole string "A=1" comes back, not just its key part.
    EXPECT_STREQ(pairs.KeyAt(-5), c.keys[0].c_str());
    for (int i = 0; i < n; ++i) EXPECT_STREQ(pairs.KeyAt(i), c.keys[static_cast<std::size_t>(i)].c_str());
    EXPECT_EQ(pairs.KeyAt(n), nullptr);

    EXPECT_STREQ(pairs.Current(), c.keys[0].c_str());
    for (int i = 1; i < n; ++i) EXPECT_STREQ(pairs.NextPair(), c.keys[static_cast<std::size_t>(i)].c_str());
    EXPECT_EQ(pairs.NextPair(), nullptr);
    EXPECT_STREQ(pairs.Current(), c.keys.back().c_str());
  }
  CMultiSzPairA empty('=');
  EXPECT_EQ(empty.KeyAt(0), nullptr);
  EXPECT_EQ(empty.NextPair(), nullptr);
}

TEST(MultiSzPair, TheListIsReadOnlyAndAnswersThroughTheBase) {
  CMultiSzPairA pairs(Multi({"A", "1", "B", "2"}).c_str(), 0);
  CMultiSzA& base = pairs;
  // Called through a base reference, so the refusal must hold there too; added strings could upset
  // the pairing of keys and values.
  EXPECT_FALSE(base.Add("C"));
  EXPECT_FALSE(base.Append(Multi({"C", "3"}).c_str()));
  EXPECT_FALSE(pairs.Add("C"));
  EXPECT_EQ(Items(pairs.Data()), (std::vector<std::string>{"A", "1", "B", "2"}));
  EXPECT_EQ(pairs.Count(), 4);

  // Seen through the base, index and search cover the keys alone: "B" is the second key and "2" is
  // not contained, though Count still says 4 strings.
  EXPECT_STREQ(base.At(1), "B");
  EXPECT_EQ(base.At(2), nullptr);
  EXPECT_TRUE(base.Contains("B"));
  EXPECT_FALSE(base.Contains("2"));
  EXPECT_STREQ(base.Next(), "B");
}

TEST(MultiSzPair, APairListThatDoesNotFitIsLeftEmpty) {
  // With a separator every string counts as key and value.
  const auto too_big = StringsOfTotal(3072);
  CMultiSzPairA pairs(Multi(too_big).c_str(), '=');
  EXPECT_EQ(pairs.Count(), 0);
  EXPECT_EQ(pairs.KeyAt(0), nullptr);

  // The account dialog's output: a 1024-byte buffer from outside.
  char out[1024];
  std::memset(out, 'x', sizeof(out));
  // The bound is all that stops the read, as the buffer holds no zero.
  CMultiSzPairA unterminated(out, '=', sizeof(out));
  EXPECT_EQ(unterminated.Count(), 0);
  const std::string entries = Multi({"UserID=me", "Password=pw"});
  // Only the front is overwritten; the x bytes behind the closing zero must not matter.
  std::memcpy(out, entries.data(), entries.size());
  CMultiSzPairA read(out, '=', sizeof(out));
  EXPECT_STREQ(read.GetValue("Password"), "pw");
}

}  // namespace
