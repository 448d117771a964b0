// The record kinds of the device-data files: what follows a record's head in
// the file, and what each handle owns.
#include <cstring>

#include "render/core/rm_base.h"
#include "render/core/rm_devdata.h"
#include "render/core/rm_devdata_internal.h"

using namespace rm_devdata;

namespace {

std::size_t RecordSize(int kind) {
  switch (kind) {
    case 1:
      return sizeof(RmHeaderRecord);
    case 3:
    case 4:
      return sizeof(RmFeatureRecord);
    case 5:
    case 6:
      return sizeof(RmSizeKindRecord);
    case 7:
    case 8:
      return sizeof(RmEntryRecord);
    case 9:
      return sizeof(RmListRecord9);
    case 10:
      return sizeof(RmPaperRecord);
    case 11:
      return sizeof(RmFontRecord);
    case 12:
      return sizeof(RmPayloadRecord);
    case 13:
    case 14:
      return sizeof(RmOptionRecord);
    case 15:
      return sizeof(RmRecord15);
    case 16:
      return sizeof(RmRecord16);
    case 17:
      return sizeof(RmSizePairRecord);
    case 18:
      return sizeof(RmDataBlockRecord);
    case 19:
      return sizeof(RmRecord19);
    case 20:
      return sizeof(RmImageRecord);
    case 21:
    case 24:
      return sizeof(RmTableRecord);
    case 22:
      return sizeof(RmRecord22);
    case 23:
      return sizeof(RmRecord23);
    case 25:
      return sizeof(RmRecord25);
    default:
      return 0;
  }
}

// A copy of `size` bytes at the position in a new block.
WORD ReadBlock(RmDeviceDataFile* file, DWORD size, BYTE** block) {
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
  if (n == 0) return kRmDataOk;
  const BYTE* lengths = nullptr;
  if (WORD code = Reference(file, DWORD{n} * 2, &lengths)) return code;
  *texts = static_cast<RmText*>(RmAlloc(sizeof(RmText) * n));
  if (!*texts) return kRmDataNoMemory;
  for (WORD i = 0; i < n; ++i) {
    *count = static_cast<WORD>(i + 1);
    const WORD length = static_cast<WORD>(lengths[2 * i] | (lengths[2 * i + 1] << 8));
    if (WORD code = ReadTextField(file, length, &(*texts)[i])) return code;
  }
  return kRmDataOk;
}

void FreeStringList(WORD count, RmText* texts) {
  if (!texts) return;
  for (WORD i = 0; i < count; ++i) FreeText(&texts[i]);
  RmFree(texts);
}

// The two pairs of a size-pair record.
WORD LoadPairs(RmDeviceDataFile* a, RmDeviceDataFile* b, WORD link, WORD pairs[2][2]) {
  RmDataRecord* record = nullptr;
  if (WORD code = RmLoadRecord(false, a, b, 17, link, 0, &record)) return code;
  std::memcpy(pairs, static_cast<RmSizePairRecord*>(record)->pairs, sizeof(WORD) * 4);
  RmFreeDataRecord(&record, -1);
  return kRmDataOk;
}

// The readers of the kinds; `r` is the zeroed handle of the kind.
WORD ReadFeature(RmDeviceDataFile* f, RmFeatureRecord* r) {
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
  if (!code && f->format >= kFormat1024) code = ReadCountedText(f, &r->text2);
  return code;
}

WORD ReadSizeKind(RmDeviceDataFile* f, RmDeviceDataFile* a, RmDeviceDataFile* b, RmSizeKindRecord* r) {
  WORD code = ReadCountedText(f, &r->name);
  if (!code) code = ReadU16(f, &r->pair_link);
  if (!code) code = ReadU16(f, &r->value3);
  if (!code) code = ReadEntryList(f, kEntry515, &r->list4);
  if (!code) code = ReadEntryList(f, kEntry515, &r->list5);
  if (!code && f->format >= kFormat512) code = ReadU8(f, &r->switch_value);
  if (!code && f->format >= kFormat1024) code = ReadCountedText(f, &r->text7);
  if (!code) code = LoadPairs(a, b, r->pair_link, r->pairs);
  return code;
}

WORD ReadEntryRecord(RmDeviceDataFile* f, RmEntryRecord* r) {
  WORD code = Read517(f, &r->entry, false);
  if (!code) code = ReadU16(f, &r->value2);
  if (!code) code = ReadCountedText(f, &r->text);
  if (!code) code = ReadEntryList(f, kEntry521, &r->list521);
  if (!code) code = ReadEntryList(f, kEntry517, &r->list517);
  return code;
}

WORD ReadRecord9(RmDeviceDataFile* f, RmListRecord9* r) {
  WORD code = ReadEntryList(f, kEntry521, &r->list521);
  for (WORD& v : r->entry.values)
    if (!code) code = ReadU16(f, &v);
  return code;
}

WORD ReadPaper(RmDeviceDataFile* f, RmDeviceDataFile* a, RmDeviceDataFile* b, RmPaperRecord* r) {
  WORD code = ReadCountedText(f, &r->name);
  if (!code) code = ReadU8(f, &r->byte_value);
  for (int i = 0; i < 3; ++i)
    if (!code) code = ReadU16(f, &r->links[i]);
  if (!code) code = ReadU16(f, &r->value6);
  if (!code) code = ReadU16(f, &r->value7);
  if (!code && f->format >= kFormat512) code = ReadU8(f, &r->byte_value8);
  if (!code && f->format >= kFormat512) code = ReadU16(f, &r->links[3]);
  if (!code && f->format >= kFormat1280) code = ReadU16(f, &r->value10);
  for (int link : {0, 2, 1})
    if (!code) code = LoadPairs(a, b, r->links[link], r->sizes[link]);
  if (!code && r->links[3] != 0) code = LoadPairs(a, b, r->links[3], r->sizes[3]);
  return code;
}

WORD ReadFont(bool payload, RmDeviceDataFile* f, RmFontRecord* r) {
  WORD code = ReadCountedText(f, &r->name1);
  if (!code) code = ReadCountedText(f, &r->name2);
  if (!code) code = ReadStringList(f, &r->list1_count, &r->list1);
  if (!code) code = ReadStringList(f, &r->list2_count, &r->list2);
  WORD skipped = 0;
  if (!code) code = ReadU16(f, &skipped);
  if (!code) code = Skip(f, skipped);
  DWORD length = 0;
  if (!code) code = ReadU32(f, &length);
  if (!code) {
    if (!payload) {
      code = Skip(f, length);
    } else if (length == 0) {
      code = kRmDataBad;
    } else {
      code = ReadBlock(f, length, &r->data);
      if (!code) r->data_size = length;
    }
  }
  if (!code) code = ReadU16(f, &r->value7);
  if (!code && f->format >= kFormat1024) {
    WORD count = 0;
    code = ReadU16(f, &count);
    if (!code && count) {
      if (DWORD{count} * 3 > f->size - f->position) return kRmDataBad;
      r->items = static_cast<RmInlineValue*>(RmAlloc(sizeof(RmInlineValue) * count));
      if (!r->items) return kRmDataNoMemory;
      for (WORD i = 0; i < count && !code; ++i) {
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
  if (code || !payload) return code;
  DWORD length = 0;
  code = ReadU32(f, &length);
  if (code) return code;
  if (format != 1 && format != 2) return kRmDataBad;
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
  if (!code && f->format >= kFormat1280) code = ReadU16(f, &r->value5);
  return code;
}

WORD ReadRecord16(RmDeviceDataFile* f, RmRecord16* r) {
  WORD code = ReadEntryList(f, kEntry521, &r->list521);
  if (!code) code = ReadU8(f, &r->byte1);
  if (!code) code = ReadU8(f, &r->byte2);
  if (!code) code = ReadU16(f, &r->data_size);
  if (!code && r->data_size) code = ReadBlock(f, r->data_size, &r->data);
  return code;
}

WORD ReadSizePair(RmDeviceDataFile* f, RmSizePairRecord* r) {
  WORD code = kRmDataOk;
  for (auto& pair : r->pairs)
    for (WORD& v : pair)
      if (!code) code = ReadU16(f, &v);
  return code;
}

WORD ReadDataBlock(RmDeviceDataFile* f, RmDataBlockRecord* r) {
  WORD code = ReadU16(f, &r->data_size);
  if (!code && r->data_size == 0) code = kRmDataBad;
  if (!code) code = ReadBlock(f, r->data_size, &r->data);
  return code;
}

WORD ReadRecord19(RmDeviceDataFile* f, RmRecord19* r) {
  WORD code = ReadCountedText(f, &r->text1);
  if (!code) code = ReadU8(f, &r->byte_value);
  if (!code && f->format >= kFormat1024) code = ReadCountedText(f, &r->text3);
  return code;
}

WORD ReadImage(RmDeviceDataFile* f, RmImageRecord* r) {
  WORD code = ReadU16(f, &r->value1);
  if (!code) code = ReadU8(f, &r->byte_value);
  if (!code) code = ReadU16(f, &r->width);
  if (!code) code = Skip(f, 4);
  if (!code) code = ReadU16(f, &r->height);
  if (!code) code = Reference(f, DWORD{r->width} * r->height, &r->pixels);
  return code;
}

WORD ReadTable(RmDeviceDataFile* f, RmTableRecord* r) {
  WORD code = ReadCountedText(f, &r->name);
  if (!code) code = Skip(f, 4);
  WORD count = 0;
  if (!code) code = ReadU16(f, &count);
  if (code || count == 0) return code;
  if (DWORD{count} * 5 > f->size - f->position) return kRmDataBad;
  r->entries = static_cast<RmTableEntry*>(RmAlloc(sizeof(RmTableEntry) * count));
  if (!r->entries) return kRmDataNoMemory;
  for (WORD i = 0; i < count && !code; ++i) {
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

void FreeRecordParts(RmDataRecord* record) {
  switch (record->kind) {
    case 1: {
      auto* r = static_cast<RmHeaderRecord*>(record);
      RmFree(r->title);
      RmFree(r->model);
      RmFree(r->file_name);
      break;
    }
    case 3:
    case 4: {
      auto* r = static_cast<RmFeatureRecord*>(record);
      FreeText(&r->name);
      FreeEntryList(&r->options);
      FreeEntryList(&r->list6);
      FreeEntryList(&r->list7);
      FreeText(&r->text2);
      break;
    }
    case 5:
    case 6: {
      auto* r = static_cast<RmSizeKindRecord*>(record);
      FreeText(&r->name);
      FreeEntryList(&r->list4);
      FreeEntryList(&r->list5);
      FreeText(&r->text7);
      break;
    }
    case 7:
    case 8: {
      auto* r = static_cast<RmEntryRecord*>(record);
      FreeValue(&r->entry.value);
      FreeText(&r->text);
      FreeEntryList(&r->list521);
      FreeEntryList(&r->list517);
      break;
    }
    case 9:
      FreeEntryList(&static_cast<RmListRecord9*>(record)->list521);
      break;
    case 10:
      FreeText(&static_cast<RmPaperRecord*>(record)->name);
      break;
    case 11: {
      auto* r = static_cast<RmFontRecord*>(record);
      FreeText(&r->name1);
      FreeText(&r->name2);
      FreeStringList(r->list1_count, r->list1);
      FreeStringList(r->list2_count, r->list2);
      RmFree(r->data);
      if (r->items) {
        for (WORD i = 0; i < r->item_count; ++i) FreeInlineValue(&r->items[i]);
        RmFree(r->items);
      }
      break;
    }
    case 12:
      RmFree(static_cast<RmPayloadRecord*>(record)->payload);
      break;
    case 13:
    case 14: {
      auto* r = static_cast<RmOptionRecord*>(record);
      FreeText(&r->name);
      FreeEntryList(&r->list5);
      FreeEntryList(&r->list6);
      FreeValue(&r->value);
      break;
    }
    case 15: {
      auto* r = static_cast<RmRecord15*>(record);
      FreeEntryList(&r->list521);
      FreeText(&r->text3);
      FreeText(&r->text4);
      break;
    }
    case 16: {
      auto* r = static_cast<RmRecord16*>(record);
      FreeEntryList(&r->list521);
      RmFree(r->data);
      break;
    }
    case 18:
      RmFree(static_cast<RmDataBlockRecord*>(record)->data);
      break;
    case 19: {
      auto* r = static_cast<RmRecord19*>(record);
      FreeText(&r->text1);
      FreeText(&r->text3);
      break;
    }
    case 21:
    case 24: {
      auto* r = static_cast<RmTableRecord*>(record);
      FreeText(&r->name);
      if (r->entries) {
        for (WORD i = 0; i < r->count; ++i) FreeInlineValue(&r->entries[i].value);
        RmFree(r->entries);
      }
      break;
    }
    case 22: {
      auto* r = static_cast<RmRecord22*>(record);
      FreeEntryList(&r->texts);
      FreeEntryList(&r->items);
      break;
    }
    case 23: {
      auto* r = static_cast<RmRecord23*>(record);
      FreeEntryList(&r->list521);
      FreeEntryList(&r->list526);
      break;
    }
    case 25: {
      auto* r = static_cast<RmRecord25*>(record);
      FreeText(&r->text1);
      FreeText(&r->text2);
      break;
    }
    default:
      break;
  }
}

}  // namespace

WORD RmReadRecord(bool payload, RmDeviceDataFile* f, RmDeviceDataFile* a, RmDeviceDataFile* b, int kind,
                  RmDataRecord** record) {
  if (!record) return kRmDataBad;
  *record = nullptr;
  const std::size_t size = kind >= 3 && kind <= 25 ? RecordSize(kind) : 0;
  if (!size || !f || !f->open) return kRmDataBad;
  if ((kind == 19 && f->format < kFormat512) || (kind == 25 && f->format < kFormat8192)) return kRmDataBad;
  auto* r = static_cast<RmDataRecord*>(RmAlloc(size));
  if (!r) return kRmDataNoMemory;
  r->kind = static_cast<WORD>(kind);
  r->file = f;
  WORD code = Skip(f, 4);
  if (!code) code = ReadU16(f, &r->id);
  if (!code) {
    switch (kind) {
      case 3:
      case 4:
        code = ReadFeature(f, static_cast<RmFeatureRecord*>(r));
        break;
      case 5:
      case 6:
        code = ReadSizeKind(f, a, b, static_cast<RmSizeKindRecord*>(r));
        break;
      case 7:
      case 8:
        code = ReadEntryRecord(f, static_cast<RmEntryRecord*>(r));
        break;
      case 9:
        code = ReadRecord9(f, static_cast<RmListRecord9*>(r));
        break;
      case 10:
        code = ReadPaper(f, a, b, static_cast<RmPaperRecord*>(r));
        break;
      case 11:
        code = ReadFont(payload, f, static_cast<RmFontRecord*>(r));
        break;
      case 12:
        code = ReadPayload(payload, f, static_cast<RmPayloadRecord*>(r));
        break;
      case 13:
      case 14:
        code = ReadOption(payload, f, static_cast<RmOptionRecord*>(r));
        break;
      case 15:
        code = ReadRecord15(f, static_cast<RmRecord15*>(r));
        break;
      case 16:
        code = ReadRecord16(f, static_cast<RmRecord16*>(r));
        break;
      case 17:
        code = ReadSizePair(f, static_cast<RmSizePairRecord*>(r));
        break;
      case 18:
        code = ReadDataBlock(f, static_cast<RmDataBlockRecord*>(r));
        break;
      case 19:
        code = ReadRecord19(f, static_cast<RmRecord19*>(r));
        break;
      case 20:
        code = ReadImage(f, static_cast<RmImageRecord*>(r));
        break;
      case 21:
      case 24:
        code = ReadTable(f, static_cast<RmTableRecord*>(r));
        break;
      case 22:
        code = ReadRecord22(f, static_cast<RmRecord22*>(r));
        break;
      case 23:
        code = ReadRecord23(f, static_cast<RmRecord23*>(r));
        break;
      case 25:
        code = ReadRecord25(f, static_cast<RmRecord25*>(r));
        break;
      default:
        code = kRmDataBad;
        break;
    }
  }
  if (code) {
    RmFreeDataRecord(&r, -1);
    return code;
  }
  *record = r;
  return kRmDataOk;
}

WORD RmFreeDataRecord(RmDataRecord** record, int kind) {
  if (!record) return kRmDataBad;
  RmDataRecord* r = *record;
  *record = nullptr;
  if (!r) return kRmDataBad;
  if (kind != -1 && kind != r->kind) return kRmDataBad;
  FreeRecordParts(r);
  RmFree(r);
  return kRmDataOk;
}
