// The record kinds of the device-data files: what follows a record's head in
// the file, and what each handle owns.
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "render/core/rm_base.h"
#include "render/core/rm_devdata.h"
#include "render/core/rm_devdata_internal.h"

using namespace rm_devdata;

namespace {

// A copy of `size` bytes at the position in a new block.
WORD ReadBlock(RmDeviceDataFile* file, DWORD size, BYTE** block) {
  // The bytes are referenced before the block is allocated, so a length the file cannot supply
  // fails without an allocation. A size of 0 still yields a one-byte block, which keeps null for
  // lack of memory.
  const BYTE* bytes = nullptr;
  if (WORD code = Reference(file, size, &bytes)) return code;
  *block = static_cast<BYTE*>(RmAlloc(size ? size : 1));
  if (!*block) return kRmDataNoMemory;
  std::memcpy(*block, bytes, size);
  return kRmDataOk;
}

WORD ReadStringList(RmDeviceDataFile* file, WORD* count, RmText** texts) {
  WORD n = 0;
  if (WORD code = ReadU16(file, &n)) return code;
  if (n > kMaxStringListCount) return kRmDataBad;
  // An empty list leaves count and pointer at the zeros of the fresh handle.
  if (n == 0) return kRmDataOk;
  // All lengths stand together ahead of the texts, so they are referenced as one table of two
  // bytes each, and the texts are then read one after another.
  const BYTE* lengths = nullptr;
  if (WORD code = Reference(file, DWORD{n} * 2, &lengths)) return code;
  *texts = static_cast<RmText*>(RmAlloc(sizeof(RmText) * n));
  if (!*texts) return kRmDataNoMemory;
  for (WORD i = 0; i < n; ++i) {
    *count = static_cast<WORD>(i + 1);
    // Lengths are put together byte by byte, low byte first, which works at any alignment: bytes
    // 05 01 give 261.
    const WORD length = static_cast<WORD>(lengths[2 * i] | (lengths[2 * i + 1] << 8));
    // The count was raised before this read, so if it fails halfway the entry is already covered
    // by FreeStringList. Entries not reached are not counted.
    if (WORD code = ReadTextField(file, length, &(*texts)[i])) return code;
  }
  return kRmDataOk;
}

void FreeStringList(WORD count, RmText* texts) {
  // A list that was empty or never allocated has no array, so the count is not looked at.
  if (!texts) return;
  for (WORD i = 0; i < count; ++i) FreeText(&texts[i]);
  RmFree(texts);
}

// The two pairs of a size-pair record.
WORD LoadPairs(RmDeviceDataFile* a, RmDeviceDataFile* b, WORD link, WORD pairs[2][2]) {
  RmDataRecord* record = nullptr;
  // The linked record is loaded, its four words are copied out and it is freed at once, so the
  // caller's handle holds plain values and owns nothing more. Its reader, ReadSizePair, follows no
  // links itself, which keeps this one level deep.
  if (WORD code = RmLoadRecord(false, a, b, 17, link, 0, &record)) return code;
  std::memcpy(pairs, static_cast<RmSizePairRecord*>(record)->pairs, sizeof(WORD) * 4);
  RmFreeDataRecord(&record, -1);
  return kRmDataOk;
}

// The readers of the kinds; `r` is the zeroed handle of the kind.
WORD ReadFeature(RmDeviceDataFile* f, RmFeatureRecord* r) {
  // The readers share one pattern: the first error stays in `code` and turns the remaining reads
  // into no-ops. Fields must be read in file order, and a failed reader frees nothing, because
  // RmReadRecord releases the partly filled handle.
  WORD code = ReadCountedText(f, &r->name);
  BYTE byte = 0;
  if (!code) code = ReadU8(f, &byte);
  r->byte_value = byte;
  if (!code) code = ReadU16(f, &r->value3);
  if (!code) code = ReadU16(f, &r->value4);
  if (!code) code = ReadEntryList(f, kEntry515, &r->options);
  if (!code) code = ReadEntryList(f, kEntry515, &r->list6);
  if (!code) code = ReadEntryList(f, kEntry515, &r->list7);
  if (!code) code = ReadU16(f, &r->value8);
  // Files of a lower format do not hold this text. Reading it regardless would take bytes that
  // belong to something else, so it stays empty for them.
  if (!code && f->format >= kFormat1024) code = ReadCountedText(f, &r->second_text);
  return code;
}

WORD ReadSizeKind(RmDeviceDataFile* f, RmDeviceDataFile* a, RmDeviceDataFile* b, RmSizeKindRecord* r) {
  WORD code = ReadCountedText(f, &r->name);
  if (!code) code = ReadU16(f, &r->pair_link);
  if (!code) code = ReadU16(f, &r->media_source);
  if (!code) code = ReadEntryList(f, kEntry515, &r->paper_codes);
  if (!code) code = ReadEntryList(f, kEntry515, &r->class_codes);
  // The two format checks are separate because the fields arrived at different levels: a file at
  // kFormat512 has the flag but not the second text.
  if (!code && f->format >= kFormat512) code = ReadU8(f, &r->paper_type_flag);
  if (!code && f->format >= kFormat1024) code = ReadCountedText(f, &r->second_text);
  // The link is followed after the last field, since loading another record from the pair may move
  // the read position of the file being read.
  if (!code) code = LoadPairs(a, b, r->pair_link, r->pairs);
  return code;
}

WORD ReadEntryRecord(RmDeviceDataFile* f, RmEntryRecord* r) {
  // The entry's value can own memory, so FreeEntryRecord releases it along with the text and
  // lists.
  WORD code = Read517(f, &r->entry, false);
  if (!code) code = ReadU16(f, &r->value2);
  if (!code) code = ReadCountedText(f, &r->text);
  if (!code) code = ReadEntryList(f, kEntry521, &r->list521);
  if (!code) code = ReadEntryList(f, kEntry517, &r->list517);
  return code;
}

WORD ReadRecord9(RmDeviceDataFile* f, RmListRecord9* r) {
  WORD code = ReadEntryList(f, kEntry521, &r->list521);
  // The loop runs on after an error but reads nothing more.
  for (WORD& v : r->entry.values)
    if (!code) code = ReadU16(f, &v);
  return code;
}

WORD ReadPaper(RmDeviceDataFile* f, RmDeviceDataFile* a, RmDeviceDataFile* b, RmPaperRecord* r) {
  WORD code = ReadCountedText(f, &r->name);
  if (!code) code = ReadU8(f, &r->media_size);
  for (int i = 0; i < 3; ++i)
    if (!code) code = ReadU16(f, &r->links[i]);
  if (!code) code = ReadU16(f, &r->custom_marker);
  if (!code) code = ReadU16(f, &r->value7);
  if (!code && f->format >= kFormat512) code = ReadU8(f, &r->long_edge_feed);
  // The fourth link comes later in the file than the first three and only from kFormat512 on;
  // below that it stays 0.
  if (!code && f->format >= kFormat512) code = ReadU16(f, &r->links[3]);
  if (!code && f->format >= kFormat1280) code = ReadU16(f, &r->value10);
  // The rows follow the link numbers: link 0 fills sizes, 1 margins, 2 printable and 3 feed_range.
  WORD(*const pairs[4])[2] = {r->sizes, r->margins, r->printable, r->feed_range};
  // Each result lands in its own row, so the order 0, 2, 1 shows only in which failure is reported
  // when several links are bad.
  for (int link : {0, 2, 1})
    if (!code) code = LoadPairs(a, b, r->links[link], pairs[link]);
  // Link 3 is optional: 0 means none and leaves feed_range at zeros. The other three are loaded
  // whatever their value, and a failure there fails the record.
  if (!code && r->links[3] != 0) code = LoadPairs(a, b, r->links[3], pairs[3]);
  return code;
}

WORD ReadFont(bool payload, RmDeviceDataFile* f, RmFontRecord* r) {
  WORD code = ReadCountedText(f, &r->name);
  if (!code) code = ReadCountedText(f, &r->second_name);
  if (!code) code = ReadStringList(f, &r->face_count, &r->faces);
  if (!code) code = ReadStringList(f, &r->second_list_count, &r->second_list);
  WORD skipped = 0;
  // A block of variable length sits here that no caller gets; its size is read only to step over
  // it.
  if (!code) code = ReadU16(f, &skipped);
  if (!code) code = Skip(f, skipped);
  DWORD length = 0;
  if (!code) code = ReadU32(f, &length);
  if (!code) {
    // Without the payload flag the font data is stepped over and any length passes, 0 included.
    // With the flag a length of 0 makes the record bad.
    if (!payload) {
      code = Skip(f, length);
    } else if (length == 0) {
      code = kRmDataBad;
    } else {
      code = ReadBlock(f, length, &r->data);
      // The size is set only once the block exists, so a non-zero data_size implies data.
      if (!code) r->data_size = length;
    }
  }
  if (!code) code = ReadU16(f, &r->value7);
  if (!code && f->format >= kFormat1024) {
    WORD count = 0;
    code = ReadU16(f, &count);
    if (!code && count) {
      // Each item needs at least 3 bytes, so a count the rest of the file cannot hold is refused
      // before memory is taken for it: 100 items need 300 bytes, and 299 left is an error.
      if (DWORD{count} * 3 > f->size - f->position) return kRmDataBad;
      r->items = static_cast<RmInlineValue*>(RmAlloc(sizeof(RmInlineValue) * count));
      if (!r->items) return kRmDataNoMemory;
      for (WORD i = 0; i < count && !code; ++i) {
        // Raised ahead of the read, so that FreeFont also releases an item that failed partway.
        r->item_count = static_cast<WORD>(i + 1);
        code = ReadInlineValue(f, &r->items[i]);
      }
    }
  }
  return code;
}

WORD ReadPayload(bool payload, RmDeviceDataFile* f, RmPayloadRecord* r) {
  BYTE format = 0;
  WORD code = ReadU8(f, &format);
  if (!code) code = ReadU16(f, &r->value2);
  if (!code) code = ReadU16(f, &r->value3);
  WORD skipped = 0;
  if (!code) code = ReadU16(f, &skipped);
  if (!code) code = Skip(f, skipped);
  // Without the payload flag the record ends here: the format byte is not judged and payload stays
  // null.
  if (code || !payload) return code;
  DWORD length = 0;
  code = ReadU32(f, &length);
  if (code) return code;
  if (format != 1 && format != 2) return kRmDataBad;
  // Only lengths above 14 get through. The 14 leading bytes are dropped and the rest is copied, so
  // 20 leaves a payload of 6; a smaller length would wrap around in the subtraction.
  if (length < 14) return kRmDataNoMemory;
  if (length == 14) return kRmDataBad;
  code = Skip(f, 14);
  if (!code) code = ReadBlock(f, length - 14, &r->payload);
  if (!code) r->payload_size = length - 14;
  return code;
}

WORD ReadOption(bool payload, RmDeviceDataFile* f, RmOptionRecord* r) {
  WORD code = ReadCountedText(f, &r->name);
  if (!code) code = ReadU16(f, &r->value2);
  if (!code) code = ReadU16(f, &r->value3);
  // Both branches must consume the same bytes, two for value4 and then two lists, because the
  // value and value8 behind them are read either way. A field added to one branch needs its skip
  // in the other.
  if (payload) {
    if (!code) code = ReadU16(f, &r->value4);
    if (!code) code = ReadEntryList(f, kEntry515, &r->list5);
    if (!code) code = ReadEntryList(f, kEntry515, &r->list6);
  } else {
    if (!code) code = Skip(f, 2);
    if (!code) code = SkipEntryList(f);
    if (!code) code = SkipEntryList(f);
  }
  if (!code) code = ReadValue(f, &r->value);
  if (!code) code = ReadU16(f, &r->value8);
  return code;
}

WORD ReadRecord15(RmDeviceDataFile* f, RmRecord15* r) {
  WORD code = ReadU16(f, &r->value1);
  if (!code) code = ReadEntryList(f, kEntry521, &r->list521);
  if (!code) code = ReadCountedText(f, &r->text3);
  if (!code) code = ReadCountedText(f, &r->text4);
  // In older files this value is absent and stays 0.
  if (!code && f->format >= kFormat1280) code = ReadU16(f, &r->value5);
  return code;
}

WORD ReadRecord16(RmDeviceDataFile* f, RmRecord16* r) {
  WORD code = ReadEntryList(f, kEntry521, &r->list521);
  if (!code) code = ReadU8(f, &r->byte2);
  if (!code) code = ReadU8(f, &r->byte3);
  if (!code) code = ReadU16(f, &r->data_size);
  // A size of 0 is allowed and leaves data null, unlike in ReadDataBlock, where it makes the
  // record bad.
  if (!code && r->data_size) code = ReadBlock(f, r->data_size, &r->data);
  return code;
}

WORD ReadSizePair(RmDeviceDataFile* f, RmSizePairRecord* r) {
  WORD code = kRmDataOk;
  // Four words in a row: both of the first pair, then both of the second. LoadPairs copies them in
  // this layout.
  for (auto& pair : r->pairs)
    for (WORD& v : pair)
      if (!code) code = ReadU16(f, &v);
  return code;
}

WORD ReadDataBlock(RmDeviceDataFile* f, RmDataBlockRecord* r) {
  WORD code = ReadU16(f, &r->data_size);
  // The check comes before ReadBlock, which would accept 0 and hand back a one-byte block.
  if (!code && r->data_size == 0) code = kRmDataBad;
  if (!code) code = ReadBlock(f, r->data_size, &r->data);
  return code;
}

WORD ReadRecord19(RmDeviceDataFile* f, RmRecord19* r) {
  WORD code = ReadCountedText(f, &r->text1);
  if (!code) code = ReadU8(f, &r->byte_value);
  // The kind itself already needs kFormat512 by its table row; this text needs kFormat1024 on top.
  if (!code && f->format >= kFormat1024) code = ReadCountedText(f, &r->text3);
  return code;
}

WORD ReadImage(RmDeviceDataFile* f, RmImageRecord* r) {
  WORD code = ReadU16(f, &r->value1);
  if (!code) code = ReadU8(f, &r->byte_value);
  if (!code) code = ReadU16(f, &r->width);
  if (!code) code = Skip(f, 4);
  if (!code) code = ReadU16(f, &r->height);
  // The pixels are referenced in the file's data, one byte each, not copied. The handle owns
  // nothing here, and `pixels` is good only as long as that data. Widening to DWORD first matters:
  // 60000 by 60000 is 3,600,000,000, too much for int but within 32 unsigned bits.
  if (!code) code = Reference(f, DWORD{r->width} * r->height, &r->pixels);
  return code;
}

WORD ReadTable(RmDeviceDataFile* f, RmTableRecord* r) {
  WORD code = ReadCountedText(f, &r->name);
  if (!code) code = Skip(f, 4);
  WORD count = 0;
  if (!code) code = ReadU16(f, &count);
  // A table without entries is valid and keeps a null array.
  if (code || count == 0) return code;
  // An entry takes at least 5 bytes, 2 for the key and 3 for the value, so an impossible count
  // fails before the allocation.
  if (DWORD{count} * 5 > f->size - f->position) return kRmDataBad;
  r->entries = static_cast<RmTableEntry*>(RmAlloc(sizeof(RmTableEntry) * count));
  if (!r->entries) return kRmDataNoMemory;
  for (WORD i = 0; i < count && !code; ++i) {
    // Counted before it is read, so FreeTable reaches the value of an entry that failed halfway.
    r->count = static_cast<WORD>(i + 1);
    code = ReadU16(f, &r->entries[i].key);
    if (!code) code = ReadInlineValue(f, &r->entries[i].value);
  }
  return code;
}

WORD ReadRecord22(RmDeviceDataFile* f, RmRecord22* r) {
  WORD code = ReadU16(f, &r->value1);
  if (!code) code = ReadU16(f, &r->value2);
  if (!code) code = ReadU8(f, &r->type);
  if (!code) code = ReadU16(f, &r->size);
  // The size in the file is read but overruled for this type, so such a record reports 4 whatever
  // was stored.
  if (!code && r->type == kValueBool) r->size = 4;
  if (!code) code = ReadU8(f, &r->byte_value);
  if (!code) code = ReadU16(f, &r->value6);
  if (!code) code = ReadU16(f, &r->value7);
  if (!code) code = ReadEntryList(f, kEntry520, &r->texts);
  if (!code) code = ReadEntryList(f, kEntry527, &r->items);
  return code;
}

WORD ReadRecord23(RmDeviceDataFile* f, RmRecord23* r) {
  WORD code = ReadEntryList(f, kEntry521, &r->list521);
  if (!code) code = ReadEntryList(f, kEntry526, &r->list526);
  return code;
}

WORD ReadRecord25(RmDeviceDataFile* f, RmRecord25* r) {
  WORD code = ReadCountedText(f, &r->text1);
  if (!code) code = ReadCountedText(f, &r->text2);
  return code;
}

// What the handles of the kinds own.
void FreeHeader(RmHeaderRecord* r) {
  // These are plain texts released directly, not RmText fields, so RmOpenProfile must be done with
  // `model` before it lets go of the header.
  RmFree(r->title);
  RmFree(r->model);
  RmFree(r->file_name);
}

// The freers mirror the readers: a field that starts to own memory in a reader has to be added
// here too. They also run on handles whose reading failed, where fields not reached are still
// zero.
void FreeFeature(RmFeatureRecord* r) {
  FreeText(&r->name);
  FreeEntryList(&r->options);
  FreeEntryList(&r->list6);
  FreeEntryList(&r->list7);
  FreeText(&r->second_text);
}

void FreeSizeKind(RmSizeKindRecord* r) {
  FreeText(&r->name);
  FreeEntryList(&r->paper_codes);
  FreeEntryList(&r->class_codes);
  FreeText(&r->second_text);
}

void FreeEntryRecord(RmEntryRecord* r) {
  FreeValue(&r->entry.value);
  FreeText(&r->text);
  FreeEntryList(&r->list521);
  FreeEntryList(&r->list517);
}

void FreeRecord9(RmListRecord9* r) { FreeEntryList(&r->list521); }

// The size pairs were copied into the handle as plain words, so the name is the only thing to
// release.
void FreePaper(RmPaperRecord* r) { FreeText(&r->name); }

void FreeFont(RmFontRecord* r) {
  FreeText(&r->name);
  FreeText(&r->second_name);
  FreeStringList(r->face_count, r->faces);
  FreeStringList(r->second_list_count, r->second_list);
  RmFree(r->data);
  // The count covers only items whose reading was begun, so the rest of the array is not visited.
  if (r->items) {
    for (WORD i = 0; i < r->item_count; ++i) FreeInlineValue(&r->items[i]);
    RmFree(r->items);
  }
}

void FreePayload(RmPayloadRecord* r) { RmFree(r->payload); }

void FreeOption(RmOptionRecord* r) {
  FreeText(&r->name);
  FreeEntryList(&r->list5);
  FreeEntryList(&r->list6);
  FreeValue(&r->value);
}

void FreeRecord15(RmRecord15* r) {
  FreeEntryList(&r->list521);
  FreeText(&r->text3);
  FreeText(&r->text4);
}

void FreeRecord16(RmRecord16* r) {
  FreeEntryList(&r->list521);
  RmFree(r->data);
}

void FreeDataBlock(RmDataBlockRecord* r) { RmFree(r->data); }

void FreeRecord19(RmRecord19* r) {
  FreeText(&r->text1);
  FreeText(&r->text3);
}

void FreeTable(RmTableRecord* r) {
  FreeText(&r->name);
  if (r->entries) {
    for (WORD i = 0; i < r->count; ++i) FreeInlineValue(&r->entries[i].value);
    RmFree(r->entries);
  }
}

void FreeRecord22(RmRecord22* r) {
  FreeEntryList(&r->texts);
  FreeEntryList(&r->items);
}

void FreeRecord23(RmRecord23* r) {
  FreeEntryList(&r->list521);
  FreeEntryList(&r->list526);
}

void FreeRecord25(RmRecord25* r) {
  FreeText(&r->text1);
  FreeText(&r->text2);
}

// What a reader may need: the payload flag, the file that holds the record
// and the pair (for the linked size pairs).
struct RecordSource {
  // Each Call overload picks the members its reader takes; `file` is where the fields are read,
  // `a` and `b` are where links are looked up.
  bool payload;
  RmDeviceDataFile* file;
  RmDeviceDataFile* a;
  RmDeviceDataFile* b;
};

// A kind's reader and freer called on the head of its handle, with what
// their signatures take.
template <class R>
WORD Call(WORD (*read)(RmDeviceDataFile*, R*), const RecordSource& s, RmDataRecord* r) {
  return read(s.file, static_cast<R*>(r));
}
// The compiler chooses the overload from the reader's parameter list, so a reader with a new kind
// of signature needs an overload of its own. The cast down to R is not checked at run time and
// relies on the table row.
template <class R>
WORD Call(WORD (*read)(bool, RmDeviceDataFile*, R*), const RecordSource& s, RmDataRecord* r) {
  return read(s.payload, s.file, static_cast<R*>(r));
}
template <class R>
WORD Call(WORD (*read)(RmDeviceDataFile*, RmDeviceDataFile*, RmDeviceDataFile*, R*), const RecordSource& s,
          RmDataRecord* r) {
  return read(s.file, s.a, s.b, static_cast<R*>(r));
}
// This gives every reader the one signature the table stores, with the reader itself fixed at
// compile time.
template <auto Read>
WORD ReadAs(const RecordSource& s, RmDataRecord* r) {
  return Call(Read, s, r);
}
template <class R, void (*Free)(R*)>
void FreeAs(RmDataRecord* r) {
  Free(static_cast<R*>(r));
}

// A record kind: the size of its handle, the format its files need, its
// reader (none for the header, which only exists as a handle) and what its
// handle owns (nothing for the size pair and the image).
struct RecordKind {
  // Size, reader and freer of a row must speak of the same handle type: RmReadRecord allocates
  // `size` bytes and the reader fills them as its own type, so a smaller size would let it write
  // past the block.
  int kind;
  std::size_t size;
  std::uint32_t min_format;
  WORD (*read)(const RecordSource&, RmDataRecord*);
  void (*free)(RmDataRecord*);
};

const RecordKind kRecordKinds[] = {
    {1, sizeof(RmHeaderRecord), 0, nullptr, FreeAs<RmHeaderRecord, FreeHeader>},
    {3, sizeof(RmFeatureRecord), 0, ReadAs<ReadFeature>, FreeAs<RmFeatureRecord, FreeFeature>},
    {4, sizeof(RmFeatureRecord), 0, ReadAs<ReadFeature>, FreeAs<RmFeatureRecord, FreeFeature>},
    {5, sizeof(RmSizeKindRecord), 0, ReadAs<ReadSizeKind>, FreeAs<RmSizeKindRecord, FreeSizeKind>},
    {6, sizeof(RmSizeKindRecord), 0, ReadAs<ReadSizeKind>, FreeAs<RmSizeKindRecord, FreeSizeKind>},
    {7, sizeof(RmEntryRecord), 0, ReadAs<ReadEntryRecord>, FreeAs<RmEntryRecord, FreeEntryRecord>},
    {8, sizeof(RmEntryRecord), 0, ReadAs<ReadEntryRecord>, FreeAs<RmEntryRecord, FreeEntryRecord>},
    {9, sizeof(RmListRecord9), 0, ReadAs<ReadRecord9>, FreeAs<RmListRecord9, FreeRecord9>},
    {10, sizeof(RmPaperRecord), 0, ReadAs<ReadPaper>, FreeAs<RmPaperRecord, FreePaper>},
    {11, sizeof(RmFontRecord), 0, ReadAs<ReadFont>, FreeAs<RmFontRecord, FreeFont>},
    {12, sizeof(RmPayloadRecord), 0, ReadAs<ReadPayload>, FreeAs<RmPayloadRecord, FreePayload>},
    {13, sizeof(RmOptionRecord), 0, ReadAs<ReadOption>, FreeAs<RmOptionRecord, FreeOption>},
    {14, sizeof(RmOptionRecord), 0, ReadAs<ReadOption>, FreeAs<RmOptionRecord, FreeOption>},
    {15, sizeof(RmRecord15), 0, ReadAs<ReadRecord15>, FreeAs<RmRecord15, FreeRecord15>},
    {16, sizeof(RmRecord16), 0, ReadAs<ReadRecord16>, FreeAs<RmRecord16, FreeRecord16>},
    {17, sizeof(RmSizePairRecord), 0, ReadAs<ReadSizePair>, nullptr},
    {18, sizeof(RmDataBlockRecord), 0, ReadAs<ReadDataBlock>, FreeAs<RmDataBlockRecord, FreeDataBlock>},
    {19, sizeof(RmRecord19), kFormat512, ReadAs<ReadRecord19>, FreeAs<RmRecord19, FreeRecord19>},
    {20, sizeof(RmImageRecord), 0, ReadAs<ReadImage>, nullptr},
    {21, sizeof(RmTableRecord), 0, ReadAs<ReadTable>, FreeAs<RmTableRecord, FreeTable>},
    {22, sizeof(RmRecord22), 0, ReadAs<ReadRecord22>, FreeAs<RmRecord22, FreeRecord22>},
    {23, sizeof(RmRecord23), 0, ReadAs<ReadRecord23>, FreeAs<RmRecord23, FreeRecord23>},
    {24, sizeof(RmTableRecord), 0, ReadAs<ReadTable>, FreeAs<RmTableRecord, FreeTable>},
    {25, sizeof(RmRecord25), kFormat8192, ReadAs<ReadRecord25>, FreeAs<RmRecord25, FreeRecord25>},
};

const RecordKind* KindOf(int kind) {
  for (const RecordKind& k : kRecordKinds)
    if (k.kind == kind) return &k;
  // Numbers without a row, such as 2, end up here and are refused by RmReadRecord.
  return nullptr;
}

}  // namespace

WORD RmReadRecord(bool payload, RmDeviceDataFile* f, RmDeviceDataFile* a, RmDeviceDataFile* b, int kind,
                  RmDataRecord** record) {
  if (!record) return kRmDataBad;
  *record = nullptr;
  const RecordKind* k = KindOf(kind);
  // Kind 1 has a row but no reader, so a header cannot be read this way; its row exists for its
  // freer.
  if (!k || !k->read || !f || !f->open) return kRmDataBad;
  if (f->format < k->min_format) return kRmDataBad;
  auto* r = static_cast<RmDataRecord*>(RmAlloc(k->size));
  if (!r) return kRmDataNoMemory;
  // The kind must be set before any read, because a failure frees the handle through
  // RmFreeDataRecord, which finds the freer by this field.
  r->kind = static_cast<WORD>(kind);
  r->file = f;
  // The position must stand at the start of the record: four bytes are stepped over, the ID
  // follows, and the kind's reader takes over from there.
  WORD code = Skip(f, 4);
  if (!code) code = ReadU16(f, &r->id);
  if (!code) code = k->read(RecordSource{payload, f, a, b}, r);
  if (code) {
    // A half-read handle can go through the normal freer because the block began zeroed and the
    // array counts were raised entry by entry. The caller's pointer stays null.
    RmFreeDataRecord(&r, -1);
    return code;
  }
  *record = r;
  return kRmDataOk;
}

WORD RmFreeDataRecord(RmDataRecord** record, int kind) {
  if (!record) return kRmDataBad;
  // The caller's pointer is cleared before anything is checked, so it is null on return in all
  // cases that get this far.
  RmDataRecord* r = *record;
  *record = nullptr;
  // An already null handle reports kRmDataBad and does nothing else, so callers that may hold
  // null, like RmOpenProfile, ignore the result.
  if (!r) return kRmDataBad;
  // -1 accepts a handle of any kind; another number must equal the kind stored in it.
  if (kind != -1 && kind != r->kind) return kRmDataBad;
  const RecordKind* k = KindOf(r->kind);
  // What the handle owns goes first, since the freer reads the pointers from the handle. The size
  // pair and the image have no freer and just lose their block.
  if (k && k->free) k->free(r);
  RmFree(r);
  return kRmDataOk;
}
