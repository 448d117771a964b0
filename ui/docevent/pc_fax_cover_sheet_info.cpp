/*
 * Packs the cover-sheet answer, a head with pointers to scattered texts, into one heap block that
 * a single free releases. Building from a content object only sets up a temporary head and passes
 * it to the copy function. Sizing and copying walk the same pointer table and count characters
 * with the same helper, which keeps the allocation and the writes in step.
 */
#include "ui/docevent/pc_fax_cover_sheet_info.h"

#include <cstdlib>
#include <cstring>

namespace Qvpf {

namespace {

// Characters of a text, without its terminator.
std::size_t TextLength(const WCHAR* text) {
  std::size_t n = 0;
  if (text)
    while (text[n] != 0) ++n;
  return n;
}

// Characters of an address list with every terminator and the final empty
// text.
std::size_t ListLength(const WCHAR* list) {
  // A null list takes no space, but an empty one still takes its closing terminator. The texts
  // "ab" and "c" give 3 + 2 + 1 = 6 characters.
  if (!list) return 0;
  std::size_t at = 0;
  for (;;) {
    const std::size_t n = TextLength(list + at);
    at += n + 1;
    if (n == 0) return at;
  }
}

// The text pointers of a head in their order in memory.
constexpr std::size_t kTextCount = 8;
// This order decides where each text lands in the block. The address list must stay at index 0,
// since CharsOf measures that entry as a list and the others as single texts.
const WCHAR* PcFaxCoverSheetInfo::*const kTexts[kTextCount] = {
    &PcFaxCoverSheetInfo::addresses,   &PcFaxCoverSheetInfo::recipient,   &PcFaxCoverSheetInfo::comment,
    &PcFaxCoverSheetInfo::senderLine1, &PcFaxCoverSheetInfo::senderLine2, &PcFaxCoverSheetInfo::senderLine5,
    &PcFaxCoverSheetInfo::senderLine4, &PcFaxCoverSheetInfo::senderLine3};

std::size_t CharsOf(const PcFaxCoverSheetInfo& info, std::size_t index) {
  const WCHAR* text = info.*kTexts[index];
  if (!text) return 0;
  return index == 0 ? ListLength(text) : TextLength(text) + 1;
}

}  // namespace

std::u16string CoverSheetText(const WCHAR* text) { return text ? std::u16string(text) : std::u16string(); }

std::vector<std::u16string> CoverSheetAddresses(const WCHAR* list) {
  std::vector<std::u16string> out;
  if (!list) return out;
  // The walk stops only at an empty text, so a list without one would be read past its end.
  for (const WCHAR* at = list; *at != 0; at += TextLength(at) + 1) out.emplace_back(at);
  return out;
}

std::size_t PcFaxCoverSheetInfoSize(const PcFaxCoverSheetInfo& answer) {
  std::size_t size = kPcFaxCoverSheetHeadSize;
  // With only the recipient "Bo" set, this adds 3 characters of 2 bytes to the 72-byte head: 78.
  for (std::size_t i = 0; i < kTextCount; ++i) size += CharsOf(answer, i) * sizeof(WCHAR);
  return size;
}

bool CopyPcFaxCoverSheetInfo(PcFaxCoverSheetInfo** holder, const PcFaxCoverSheetInfo* answer) {
  if (!holder || !answer) return false;
  // The old block goes before `answer` is read, so `answer` must not be that block or point into
  // it.
  FreePcFaxCoverSheetInfo(holder);
  const std::size_t size = PcFaxCoverSheetInfoSize(*answer);
  void* block = std::calloc(1, size);
  if (!block) return false;
  auto* copy = static_cast<PcFaxCoverSheetInfo*>(block);
  copy->wanted = answer->wanted;
  copy->paperKind = answer->paperKind;
  copy->recipientMode = answer->recipientMode;
  copy->printSender = answer->printSender;
  copy->reserved = 0;
  auto* text = reinterpret_cast<WCHAR*>(static_cast<BYTE*>(block) + kPcFaxCoverSheetHeadSize);
  for (std::size_t i = 0; i < kTextCount; ++i) {
    const WCHAR* from = answer->*kTexts[i];
    if (!from) continue;  // calloc left the pointer null
    // This is the count the size was computed from, terminators included, so the last text ends
    // exactly at the end of the block.
    const std::size_t chars = CharsOf(*answer, i);
    std::memcpy(text, from, chars * sizeof(WCHAR));
    copy->*kTexts[i] = text;
    text += chars;
  }
  *holder = copy;
  return true;
}

void FreePcFaxCoverSheetInfo(PcFaxCoverSheetInfo** holder) {
  if (!holder || !*holder) return;
  std::free(*holder);
  *holder = nullptr;
}

bool BuildPcFaxCoverSheetInfo(PcFaxCoverSheetInfo** holder, const PcFaxCoverSheetContent& content) {
  std::u16string list;
  for (const std::u16string& address : content.addresses) {
    // An empty address would end the list early: it is left out.
    if (address.empty()) continue;
    list += address;
    list += u'\0';
  }
  // Closes the list: "12", "" and "34" become 3 + 3 + 1 = 7 characters, and no addresses at all
  // leave a lone terminator.
  list += u'\0';
  PcFaxCoverSheetInfo head{};
  head.wanted = content.wanted;
  head.paperKind = content.paperKind;
  head.recipientMode = content.recipientMode;
  head.printSender = content.printSender;
  // These pointers borrow from `list` and `content`, which must stay unchanged until the copy is
  // made.
  head.addresses = list.c_str();
  head.recipient = content.recipient.c_str();
  head.comment = content.comment.c_str();
  head.senderLine1 = content.senderLines[0].c_str();
  head.senderLine2 = content.senderLines[1].c_str();
  head.senderLine3 = content.senderLines[2].c_str();
  head.senderLine4 = content.senderLines[3].c_str();
  head.senderLine5 = content.senderLines[4].c_str();
  return CopyPcFaxCoverSheetInfo(holder, &head);
}

}  // namespace Qvpf
