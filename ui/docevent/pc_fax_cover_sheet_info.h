// PcFaxCoverSheetInfo: what the user entered for a PC fax's cover sheet,
// as the fax library answers it and as the document-event handler keeps it.
//
// One contiguous block: the 72-byte head below, followed by the UTF-16 texts
// its pointers point to (each NUL-terminated; the address list is a sequence
// of texts ended by an empty text).  A null pointer counts as an empty text.
// The handler owns its block through a plain pointer (its holder), made by
// CopyPcFaxCoverSheetInfo and freed by FreePcFaxCoverSheetInfo.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/wintypes.h"

namespace Qvpf {

// Paper kinds and recipient modes of the head.
inline constexpr std::uint8_t kCoverSheetPaperA4 = 0;
inline constexpr std::uint8_t kCoverSheetPaperLetter = 1;
inline constexpr std::uint8_t kCoverSheetRecipientNone = 0;
inline constexpr std::uint8_t kCoverSheetRecipientAddresses = 1;
inline constexpr std::uint8_t kCoverSheetRecipientText = 2;

struct PcFaxCoverSheetInfo {
  std::int32_t wanted;         // nonzero: a cover sheet is wanted
  std::uint8_t paperKind;      // kCoverSheetPaperA4 or kCoverSheetPaperLetter
  std::uint8_t recipientMode;  // kCoverSheetRecipient...
  std::uint8_t printSender;    // nonzero: print the sender block
  std::uint8_t reserved;       // not used (0 in a copy)
  const WCHAR* addresses;      // mode 1: texts ended by an empty text
  const WCHAR* recipient;      // mode 2
  const WCHAR* comment;
  const WCHAR* senderLine1;
  const WCHAR* senderLine2;
  const WCHAR* senderLine5;  // printed after the label of string 22551
  const WCHAR* senderLine4;  // printed after the label of string 22550
  const WCHAR* senderLine3;
};
static_assert(sizeof(PcFaxCoverSheetInfo) == 72);
static_assert(offsetof(PcFaxCoverSheetInfo, paperKind) == 4);
static_assert(offsetof(PcFaxCoverSheetInfo, recipientMode) == 5);
static_assert(offsetof(PcFaxCoverSheetInfo, printSender) == 6);
static_assert(offsetof(PcFaxCoverSheetInfo, addresses) == 8);
static_assert(offsetof(PcFaxCoverSheetInfo, recipient) == 16);
static_assert(offsetof(PcFaxCoverSheetInfo, comment) == 24);
static_assert(offsetof(PcFaxCoverSheetInfo, senderLine1) == 32);
static_assert(offsetof(PcFaxCoverSheetInfo, senderLine2) == 40);
static_assert(offsetof(PcFaxCoverSheetInfo, senderLine5) == 48);
static_assert(offsetof(PcFaxCoverSheetInfo, senderLine4) == 56);
static_assert(offsetof(PcFaxCoverSheetInfo, senderLine3) == 64);

inline constexpr std::size_t kPcFaxCoverSheetHeadSize = sizeof(PcFaxCoverSheetInfo);

// A text of the block; empty for a null pointer.
std::u16string CoverSheetText(const WCHAR* text);
// The addresses of the list, in order, up to its empty text; none for null.
std::vector<std::u16string> CoverSheetAddresses(const WCHAR* list);

// The bytes a copy of `answer` takes: the head, then each text that is not
// null with its terminator (the address list with its final empty text).
std::size_t PcFaxCoverSheetInfoSize(const PcFaxCoverSheetInfo& answer);

// Copies the fax library's answer into one block of its own and hands it to
// the holder, which owns it; a block the holder held before is freed.  The
// head's 32-bit field and the bytes at 4, 5 and 6 are copied (byte 7 is 0),
// the texts follow the head in pointer order, each pointer of the copy
// pointing at its text (null stays null).  Without an answer nothing changes
// and the result is false; false also when the memory cannot be had (the
// holder is then empty).
bool CopyPcFaxCoverSheetInfo(PcFaxCoverSheetInfo** holder, const PcFaxCoverSheetInfo* answer);
// Frees the holder's block and clears the holder.
void FreePcFaxCoverSheetInfo(PcFaxCoverSheetInfo** holder);

// The texts of a cover sheet as a caller assembles them (the host, tests).
struct PcFaxCoverSheetContent {
  std::int32_t wanted = 1;
  std::uint8_t paperKind = kCoverSheetPaperA4;
  std::uint8_t recipientMode = kCoverSheetRecipientNone;
  std::uint8_t printSender = 0;
  std::vector<std::u16string> addresses;
  std::u16string recipient;
  std::u16string comment;
  std::u16string senderLines[5];  // lines 1 to 5
};
// A block of the content, into the holder as CopyPcFaxCoverSheetInfo does.
bool BuildPcFaxCoverSheetInfo(PcFaxCoverSheetInfo** holder, const PcFaxCoverSheetContent& content);

}  // namespace Qvpf
