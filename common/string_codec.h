// The string codec: a 4-byte repeating XOR scramble followed by standard
// base64 (RFC 4648 alphabet, "=" padding, no line breaks).  It keeps stored
// values such as passwords from being read at a glance; it is no cipher and
// carries no integrity check.  Every component that encodes or decodes uses
// the same built-in key.
#pragma once

#include <cstdint>
#include <string>

namespace Qvpf {

// Results of the primitives.
inline constexpr std::int32_t kCodecOk = 0;
inline constexpr std::int32_t kCodecNullArgument = -1;  // input, output or out length is null
inline constexpr std::int32_t kCodecBadLength = -2;     // input length or capacity below 1
inline constexpr std::int32_t kCodecNoRoom = -3;        // the output capacity is too small
inline constexpr std::int32_t kCodecBadCharacter = -4;  // DecodeBase64: a byte outside the alphabet

// Scrambles (or, applied again, unscrambles) `input_length` bytes into
// `output`: byte i is XORed with key byte i mod 4.  `*out_length` is set to
// the input length, or on kCodecNoRoom to the bytes written before the
// output ran out (whole groups of 4 first, then the tail).
std::int32_t ScrambleXor4(const void* input, std::int32_t input_length, void* output, std::int32_t* out_length,
                          std::int32_t capacity);

// Base64 of `input_length` bytes into `output` without terminator; needs a
// capacity of 4 x ceil(length / 3).  `*out_length` is the character count.
std::int32_t EncodeBase64(const void* input, std::int32_t input_length, char* output, std::int32_t* out_length,
                          std::int32_t capacity);

// Decodes base64 text of `text_length` characters (white space is skipped,
// decoding ends at a zero, at the end of the text or after a group shortened
// by "="; an unpadded last group of 2 or 3 characters gives 1 or 2 bytes).
// Needs a capacity of 3 x ceil(length / 4).  A character outside the
// alphabet gives kCodecBadCharacter.  `*out_length` is the byte count.
std::int32_t DecodeBase64(const char* text, std::int32_t text_length, void* output, std::int32_t* out_length,
                          std::int32_t capacity);

// Scramble, then base64: "" for an empty text or on any failure.  Texts are
// meant to hold no zero byte: the decoder ends its result at the first one.
std::string ScrambleAndEncodeBase64(const std::string& text);

// The inverse: base64 decode, then unscramble; the result ends at the first
// zero byte.  "" for an empty text or for text that does not decode.
std::string DecodeBase64AndUnscramble(const std::string& text);

}  // namespace Qvpf
