/*
 * Stores pages one after another in a work file and plays them back. RmStreamBeginStore prepares
 * the tables and the file, then each page goes through RmStreamOpenPage, stream writes mixed with
 * RmStreamAppendEntry, and RmStreamClosePage, which records its extent. RmStreamStartReplay later
 * sets the read limits, and the caller alternates between entry headers and plain bytes. The entry
 * state must be idle before a page is opened or replayed, so storing and replaying exclude each
 * other.
 */
#include "render/core/stream/rm_page_store.h"

#include <cstring>

namespace {

RmStoredPageIndex* IndexAt(RmOutputStream* stream, DWORD position) {
  if (stream->page_index.element_size != sizeof(RmStoredPageIndex)) return nullptr;
  return reinterpret_cast<RmStoredPageIndex*>(RmGrowTableAt(&stream->page_index, position));
}

// The table position of a page that lies in the table, or -1.
LONG InfoPosition(RmOutputStream* stream, WORD page) {
  // The bound is the table's capacity, not the count of closed pages, so the block of a page still
  // being stored can be reached.
  if (!stream || stream->page_info.element_size != kRmPageInfoSize || !stream->page_info.block) return -1;
  if (page < stream->first_stored_page) return -1;
  const DWORD position = static_cast<DWORD>(page - stream->first_stored_page);
  return position < stream->page_info.capacity ? static_cast<LONG>(position) : -1;
}

}  // namespace

// Starting again drops the tables of the pages stored before. If a table or the work file cannot
// be made, both tables are freed, so no half-prepared store remains.
int RmStreamBeginStore(RmOutputStream* stream, WORD first_page, WORD element_size, WORD growth_step) {
  if (!stream) return -1;
  (void)element_size;  // the blocks are always page-information blocks
  stream->first_stored_page = first_page;
  stream->stored_page_count = 0;
  RmGrowTableFree(&stream->page_info);
  RmGrowTableFree(&stream->page_index);
  const bool tables = RmGrowTableInit(&stream->page_info, kRmPageInfoSize, growth_step) == 0 &&
                      RmGrowTableInit(&stream->page_index, sizeof(RmStoredPageIndex), growth_step) == 0;
  stream->entries.state = kRmEntryIdle;
  stream->entries.write_position = 0;
  stream->entries.first = -1;
  stream->entries.last = -1;
  stream->next_entry = -1;
  stream->read_position = 0;
  if (!tables || RmWorkFileCreate(&stream->work_file) != 0) {
    RmGrowTableFree(&stream->page_info);
    RmGrowTableFree(&stream->page_index);
    return -1;
  }
  return 0;
}

int RmStreamPutPageInfo(RmOutputStream* stream, WORD page, const BYTE* block) {
  const LONG position = block ? InfoPosition(stream, page) : -1;
  if (position < 0) return -1;
  std::memcpy(RmGrowTableAt(&stream->page_info, static_cast<DWORD>(position)), block, kRmPageInfoSize);
  return 0;
}

int RmStreamGetPageInfo(RmOutputStream* stream, WORD page, BYTE* block) {
  const LONG position = block ? InfoPosition(stream, page) : -1;
  if (position < 0) return -1;
  std::memcpy(block, RmGrowTableAt(&stream->page_info, static_cast<DWORD>(position)), kRmPageInfoSize);
  return 0;
}

int RmStreamOpenPage(RmOutputStream* stream, WORD page) {
  if (!stream || !stream->page_info.block || !stream->page_index.block) return -1;
  // Pages must arrive in sequence without gaps: with first page 3 and two pages stored, only page
  // 5 is accepted.
  if (static_cast<DWORD>(page) != static_cast<DWORD>(stream->first_stored_page) + stream->stored_page_count) return -1;
  if (!RmWorkFileIsOpen(&stream->work_file)) return -1;
  // Bytes still buffered belong to the target in use so far and must leave before the stream turns
  // to the work file.
  const int flushed = RmStreamFlush(stream);
  if (flushed != 0) return flushed;
  const DWORD position = static_cast<DWORD>(page - stream->first_stored_page);
  while (position >= stream->page_info.capacity)
    if (RmGrowTableExtend(&stream->page_info) != 0) return -1;
  while (position >= stream->page_index.capacity)
    if (RmGrowTableExtend(&stream->page_index) != 0) return -1;
  // Clears the page's information block, so RmStreamPutPageInfo has to come after the page is
  // opened.
  std::memset(RmGrowTableAt(&stream->page_info, position), 0, kRmPageInfoSize);
  const LONG size = RmWorkFileSize(&stream->work_file);
  if (size < 0) return -1;
  RmStoredPageIndex* index = IndexAt(stream, position);
  if (!index) return -1;
  // The page starts at the current end of the file and is empty for now; RmStreamClosePage fills
  // in the real end and the first entry.
  index->start = size;
  index->end = size;
  index->first_entry = -1;
  if (stream->entries.state != kRmEntryIdle) return -1;
  stream->entries.first = -1;
  stream->entries.last = -1;
  stream->entries.state = kRmEntryStoring;
  stream->entries.write_position = RmWorkFileSeekEnd(&stream->work_file);
  if (stream->entries.write_position < 0) return -1;
  const WORD before = stream->mode;
  const int switched = RmStreamSetMode(stream, kRmStreamStoredPage);
  if (switched == 0) stream->mode_before_store = before;
  return switched;
}

int RmStreamClosePage(RmOutputStream* stream) {
  if (!stream) return -1;
  // Must come before the mode changes and the size is read, or the last buffered bytes would miss
  // the page.
  const int flushed = RmStreamFlush(stream);
  if (stream->mode != kRmStreamStoredPage) return -1;
  LONG first_entry = -1;
  if (stream->entries.state == kRmEntryStoring) {
    first_entry = stream->entries.first;
    stream->entries.state = kRmEntryIdle;
    stream->entries.write_position = RmWorkFileSize(&stream->work_file);
  }
  const DWORD position = static_cast<DWORD>(stream->stored_page_count);
  RmStoredPageIndex* index = IndexAt(stream, position);
  const LONG size = RmWorkFileSize(&stream->work_file);
  if (!index || size < 0) return -1;
  index->end = size;
  index->first_entry = first_entry;
  // A saved mode of 0 falls back to the printer.
  const WORD back = stream->mode_before_store ? stream->mode_before_store : kRmStreamPrinter;
  const int switched = RmStreamSetMode(stream, back);
  // The page counts even if the flush or the switch failed, so the next page number moves on; the
  // caller learns of the failure from the result.
  ++stream->stored_page_count;
  return flushed | switched;
}

int RmStreamAppendEntry(RmOutputStream* stream, WORD kind, WORD length, const void* data) {
  if (!stream || !RmWorkFileIsOpen(&stream->work_file)) return -1;
  // Page bytes written earlier must reach the file first, since the entry has to follow them.
  if (RmStreamFlush(stream) != 0) return -1;
  if (RmWorkFileSeekEnd(&stream->work_file) < 0) return -1;
  return RmWorkFileAppendRecord(&stream->entries, &stream->work_file, kind, length, data);
}

int RmStreamStartReplay(RmOutputStream* stream, WORD page) {
  if (!stream || stream->stored_page_count == 0) return -1;
  if (page < stream->first_stored_page ||
      static_cast<DWORD>(page) >= static_cast<DWORD>(stream->first_stored_page) + stream->stored_page_count)
    return -1;
  if (stream->entries.state != kRmEntryIdle) return -1;
  const RmStoredPageIndex* index = IndexAt(stream, static_cast<DWORD>(page - stream->first_stored_page));
  if (!index) return -1;
  stream->read_position = index->start;
  // During replay this field no longer marks where to write but holds the end of the page, which
  // the readers use as their limit.
  stream->entries.write_position = index->end;
  // A page may begin with plain bytes. If it starts at 1000 and its first entry lies at 1040, the
  // caller has to read 40 bytes before asking for a header. Without entries, the whole page is
  // plain bytes.
  stream->next_entry = index->first_entry >= 0 ? index->first_entry : index->end;
  stream->entries.state = kRmEntryReplaying;
  return 0;
}

int RmStreamReadEntryHeader(RmOutputStream* stream, RmEntryHeader* header) {
  if (!stream || !header || stream->entries.state != kRmEntryReplaying) return -1;
  const LONG end = stream->entries.write_position;
  // A header is read only exactly at the next entry or the page's end; plain bytes left over, or
  // read too far, give -1.
  if (stream->read_position > end || stream->read_position != stream->next_entry) return -1;
  if (stream->read_position == end) {
    // Reaching the end makes the state idle again, which allows another page to be replayed or
    // stored.
    stream->entries.state = kRmEntryIdle;
    return kRmEndOfStoredPage;
  }
  BYTE bytes[kRmEntryHeaderSize] = {};
  if (RmWorkFileSeek(&stream->work_file, stream->read_position) < 0) return -1;
  if (RmWorkFileRead(&stream->work_file, bytes, kRmEntryHeaderSize) != static_cast<int>(kRmEntryHeaderSize)) return -1;
  header->kind = static_cast<WORD>(bytes[0] | (bytes[1] << 8));
  header->length = static_cast<WORD>(bytes[2] | (bytes[3] << 8));
  header->distance = static_cast<DWORD>(bytes[4]) | (static_cast<DWORD>(bytes[5]) << 8) |
                     (static_cast<DWORD>(bytes[6]) << 16) | (static_cast<DWORD>(bytes[7]) << 24);
  const LONG entry = stream->read_position;
  stream->read_position += kRmEntryHeaderSize;
  // The distance counts from the start of this header, and 0 marks the last entry. With the entry
  // at 1040 and a distance of 60, the next lies at 1100 and 52 bytes remain after the 8 header
  // bytes.
  if (header->distance == 0) {
    stream->next_entry = end;
  } else {
    const long long next = static_cast<long long>(entry) + header->distance;
    // A chain that leaves the page ends the page's entries.
    stream->next_entry = next > end || next < stream->read_position ? end : static_cast<LONG>(next);
  }
  return 0;
}

int RmStreamReadPageBytes(RmOutputStream* stream, DWORD length, void* buffer) {
  if (length == 0) return 0;
  if (!stream || !buffer || stream->entries.state != kRmEntryReplaying) return -1;
  // The limit is the page's end, not the next entry, so the caller must stop at the entry itself.
  // The sum is taken in 64 bits so that a large length cannot wrap.
  if (static_cast<long long>(stream->read_position) + length > stream->entries.write_position) return -1;
  if (RmWorkFileSeek(&stream->work_file, stream->read_position) < 0) return -1;
  const int read = RmWorkFileRead(&stream->work_file, buffer, length);
  if (read < 0) return -1;
  stream->read_position += read;
  return read;
}

void RmSlashPath(WCHAR* text) {
  if (!text) return;
  for (; *text; ++text)
    if (*text == u'\\') *text = u'/';
}
