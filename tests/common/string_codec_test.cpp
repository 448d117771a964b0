/*
 * Checks the Base64 coder, the four-byte XOR scrambler and the two string functions that chain
 * them. The primitives work on caller-owned buffers and report a result code and an output length,
 * while the string functions turn failures into empty text. Encoding scrambles first and then
 * applies Base64; decoding goes the reverse way. Known vectors fix the Base64 form, and the
 * scrambler is checked by its properties: applied twice it restores the input, and its key
 * repeats.
 */
#include "common/string_codec.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace {

using namespace Qvpf;

std::string Encode(const std::string& bytes) {
  // Each started group of three bytes gives four characters: 4 bytes make 2 groups and so 8
  // characters. There is no room for a terminator, so the encoder must do without one.
  std::string out(4 * ((bytes.size() + 2) / 3), '\0');
  std::int32_t n = -1;
  EXPECT_EQ(EncodeBase64(bytes.data(), static_cast<std::int32_t>(bytes.size()), out.data(), &n,
                         static_cast<std::int32_t>(out.size())),
            kCodecOk);
  out.resize(static_cast<std::size_t>(n));
  return out;
}

// Decodes `text`; the result code goes to `rc`.
std::string Decode(const std::string& text, std::int32_t* rc) {
  // Three bytes for each started group of four characters; the extra byte keeps the capacity above
  // zero even for empty text.
  std::vector<char> out(3 * ((text.size() + 3) / 4) + 1);
  std::int32_t n = 0;
  *rc = DecodeBase64(text.data(), static_cast<std::int32_t>(text.size()), out.data(), &n,
                     static_cast<std::int32_t>(out.size()));
  return std::string(out.data(), static_cast<std::size_t>(n));
}

TEST(StringCodec, EncodeBase64IsStandardBase64) {
  EXPECT_EQ(Encode("abc"), "YWJj");
  const std::pair<std::string, std::string> vectors[] = {
      {"f", "Zg=="},
      {"fo", "Zm8="},
      {"foo", "Zm9v"},
      {"foob", "Zm9vYg=="},
      {"fooba", "Zm9vYmE="},
      {"foobar", "Zm9vYmFy"},
      {std::string("\xff\xfe\x00\x01", 4), "//4AAQ=="},
  };
  for (const auto& [plain, encoded] : vectors) {
    EXPECT_EQ(Encode(plain), encoded) << plain;
    std::int32_t rc = 1;
    EXPECT_EQ(Decode(encoded, &rc), plain);
    EXPECT_EQ(rc, kCodecOk);
  }
}

TEST(StringCodec, DecodeSkipsWhiteSpaceAndStopsAfterPadding) {
  struct Case {
    std::string text;
    std::string plain;
  } cases[] = {
      {"  Zm9v\r\nYmFy", "foobar"},
      {"Zm 9v\tYg\n=\n=", "foob"},
      {"Zm9vYg==Zm9v", "foob"},  // nothing after a padded group
      {"Zm9vYmE", "fooba"},      // unpadded last groups keep their bytes
      {"Zm9vYg", "foob"},
      {"Zm9vY", "foo"},  // a lone character is no byte
      {"====", ""},
  };
  for (const auto& c : cases) {
    std::int32_t rc = 1;
    EXPECT_EQ(Decode(c.text, &rc), c.plain) << c.text;
    EXPECT_EQ(rc, kCodecOk) << c.text;
  }
}

TEST(StringCodec, DecodeRejectsCharactersOutsideTheAlphabet) {
  // The minus sign belongs to the URL form of Base64, which is not accepted. The byte 0x80 is
  // negative where char is signed, so a decoder that looks characters up in a table must convert
  // it to unsigned first.
  for (const char* text : {"Zm9v!mFy", "Zm-v", "\x80QQQ"}) {
    std::int32_t rc = 0;
    Decode(text, &rc);
    EXPECT_EQ(rc, kCodecBadCharacter) << text;
    EXPECT_EQ(DecodeBase64AndUnscramble(text), "");
  }
}

TEST(StringCodec, DecodeReadsNoFurtherThanTheGivenLength) {
  // Five characters and no terminator, on the heap: ASan sees any read past.
  auto text = std::make_unique<char[]>(5);
  std::memcpy(text.get(), "Zm9vY", 5);
  // Five characters count as two groups of four, so the decoder asks for 6 bytes although it
  // writes only 3.
  unsigned char out[6];
  std::int32_t n = 0;
  ASSERT_EQ(DecodeBase64(text.get(), 5, out, &n, 6), kCodecOk);
  EXPECT_EQ(std::string(reinterpret_cast<char*>(out), static_cast<std::size_t>(n)), "foo");
  // Only the first four characters count.
  ASSERT_EQ(DecodeBase64("Zm9vYmFy", 4, out, &n, 3), kCodecOk);
  EXPECT_EQ(n, 3);
}

TEST(StringCodec, PrimitiveArgumentChecks) {
  const char in[8] = "abcdefg";
  char out[16];
  std::int32_t n = 0;
  struct Case {
    const char* what;
    // ScrambleXor4 already has this signature; the two lambdas below adapt the typed text pointers
    // of the Base64 functions to it, so one loop can test all three.
    std::int32_t (*fn)(const void*, std::int32_t, void*, std::int32_t*, std::int32_t);
  };
  auto encode = [](const void* i, std::int32_t l, void* o, std::int32_t* ol, std::int32_t c) {
    return EncodeBase64(i, l, static_cast<char*>(o), ol, c);
  };
  auto decode = [](const void* i, std::int32_t l, void* o, std::int32_t* ol, std::int32_t c) {
    return DecodeBase64(static_cast<const char*>(i), l, o, ol, c);
  };
  // The unary plus turns a lambda without captures into a plain function pointer.
  const Case fns[] = {{"scramble", &ScrambleXor4}, {"encode", +encode}, {"decode", +decode}};
  for (const auto& f : fns) {
    SCOPED_TRACE(f.what);
    EXPECT_EQ(f.fn(nullptr, 4, out, &n, 16), kCodecNullArgument);
    EXPECT_EQ(f.fn(in, 4, nullptr, &n, 16), kCodecNullArgument);
    EXPECT_EQ(f.fn(in, 4, out, nullptr, 16), kCodecNullArgument);
    EXPECT_EQ(f.fn(in, 0, out, &n, 16), kCodecBadLength);
    EXPECT_EQ(f.fn(in, -1, out, &n, 16), kCodecBadLength);
    // A capacity of 0 counts as a bad length, not as lack of room.
    EXPECT_EQ(f.fn(in, 4, out, &n, 0), kCodecBadLength);
  }
  // Encoding needs 4 x ceil(n / 3), decoding 3 x ceil(n / 4).
  EXPECT_EQ(EncodeBase64(in, 4, out, &n, 7), kCodecNoRoom);
  EXPECT_EQ(EncodeBase64(in, 4, out, &n, 8), kCodecOk);
  EXPECT_EQ(n, 8);
  // The room needed follows from the 8 characters, padding included: 6 bytes are demanded although
  // only 4 come out.
  EXPECT_EQ(DecodeBase64("YWJjZA==", 8, out, &n, 5), kCodecNoRoom);
  EXPECT_EQ(DecodeBase64("YWJjZA==", 8, out, &n, 6), kCodecOk);
  EXPECT_EQ(n, 4);
}

TEST(StringCodec, ScrambleStopsWhereTheOutputEnds) {
  struct Case {
    std::int32_t length, capacity, rc, out_length;
  } cases[] = {
      {4, 3, kCodecNoRoom, 0}, {6, 5, kCodecNoRoom, 4}, {8, 6, kCodecNoRoom, 4},
      {5, 5, kCodecOk, 5},     {6, 6, kCodecOk, 6},     {3, 8, kCodecOk, 3},
  };
  const unsigned char in[8] = {1, 2, 3, 4, 5, 6, 7, 8};
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.length << "/" << c.capacity);
    unsigned char out[16];
    // The fill pattern exposes writes beyond the stated capacity, which the real array of 16 bytes
    // would otherwise absorb.
    std::memset(out, 0xEE, sizeof(out));
    std::int32_t n = -1;
    EXPECT_EQ(ScrambleXor4(in, c.length, out, &n, c.capacity), c.rc);
    EXPECT_EQ(n, c.out_length);
    for (std::size_t i = static_cast<std::size_t>(c.capacity); i < sizeof(out); ++i) EXPECT_EQ(out[i], 0xEE);
  }
}

TEST(StringCodec, ScrambleTwiceRestoresTheInput) {
  // 37 is nine blocks of four and one byte over, so the short last block is covered too.
  std::vector<unsigned char> in(37);
  for (std::size_t i = 0; i < in.size(); ++i) in[i] = static_cast<unsigned char>(i * 7);
  std::vector<unsigned char> once(in.size()), twice(in.size());
  const auto len = static_cast<std::int32_t>(in.size());
  std::int32_t n = 0;
  ASSERT_EQ(ScrambleXor4(in.data(), len, once.data(), &n, len), kCodecOk);
  EXPECT_NE(once, in);
  // The key repeats every 4 bytes.
  for (std::size_t i = 4; i < in.size(); ++i) EXPECT_EQ(once[i] ^ in[i], once[i - 4] ^ in[i - 4]);
  ASSERT_EQ(ScrambleXor4(once.data(), len, twice.data(), &n, len), kCodecOk);
  EXPECT_EQ(twice, in);
}

TEST(StringCodec, TextsRoundTripThroughTheStringFunctions) {
  std::vector<std::string> texts = {"a", "ab", "abc", "p@ssw0rd", "\xe6\x97\xa5\xe6\x9c\xac", std::string(200, 'z')};
  std::string every_byte;
  // Starts at 1 because decoded text ends at its first zero byte, so a text containing one would
  // not come back whole.
  for (int b = 1; b < 256; ++b) every_byte += static_cast<char>(b);
  texts.push_back(every_byte);
  // Lengths 1 to 20 meet each remainder of the three-byte Base64 groups and the four-byte
  // scrambler blocks; the last piece covers offsets 100 to 119 of the 255 bytes.
  for (std::size_t n = 1; n <= 20; ++n) texts.push_back(every_byte.substr(n * 5, n));
  for (const auto& text : texts) {
    const std::string encoded = ScrambleAndEncodeBase64(text);
    EXPECT_EQ(encoded.size(), 4 * ((text.size() + 2) / 3)) << text;
    EXPECT_NE(encoded, Encode(text));  // scrambled first
    EXPECT_EQ(DecodeBase64AndUnscramble(encoded), text);
  }
  // Scrambling keeps the length, so padding depends on the plain text: 1 byte leaves two signs, 2
  // bytes leave one, and 3 bytes none.
  EXPECT_EQ(ScrambleAndEncodeBase64("a").substr(2), "==");
  EXPECT_EQ(ScrambleAndEncodeBase64("ab").substr(3), "=");
  EXPECT_EQ(ScrambleAndEncodeBase64("abc").find('='), std::string::npos);
}

TEST(StringCodec, StringFunctionsTurnFailuresIntoEmptyText) {
  EXPECT_EQ(ScrambleAndEncodeBase64(""), "");
  EXPECT_EQ(DecodeBase64AndUnscramble(""), "");
  EXPECT_EQ(DecodeBase64AndUnscramble("A"), "");     // too short to hold a byte
  EXPECT_EQ(DecodeBase64AndUnscramble("===="), "");  // decodes to nothing
  EXPECT_EQ(DecodeBase64AndUnscramble("ab#d"), "");
  // The decoded text ends at its first zero byte.
  const std::string with_zero = ScrambleAndEncodeBase64(std::string("ab\0cd", 5));
  EXPECT_EQ(DecodeBase64AndUnscramble(with_zero), "ab");
}

}  // namespace
