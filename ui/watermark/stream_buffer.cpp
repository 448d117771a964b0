#include "ui/watermark/stream_buffer.h"

#include <cstdlib>
#include <cstring>
#include <limits>

namespace Qvpf {

bool CreateStreamBuffer(StreamBuffer** buffer) {
  if (!buffer) return false;
  if (*buffer) return true;
  void* block = std::calloc(1, std::size_t(kStreamBufferInitialCapacity) + kStreamBufferHeaderSize);
  if (!block) return false;
  *buffer = static_cast<StreamBuffer*>(block);
  (*buffer)->used = 0;
  (*buffer)->capacity = kStreamBufferInitialCapacity;
  return true;
}

bool AppendStreamBuffer(StreamBuffer** buffer, const void* bytes, uint32_t length) {
  if (!buffer || !*buffer) return false;
  if (length == 0) return true;
  if (!bytes) return false;
  StreamBuffer* current = *buffer;
  // The counts are 32-bit; the arithmetic is done in 64 bits so that a large
  // piece cannot wrap the new capacity.
  const uint64_t used = current->used;
  const uint64_t capacity = current->capacity;
  if (capacity - used <= length) {
    const uint64_t grown = capacity + (uint64_t(length) / 1024 + 1) * 1024;
    if (grown + kStreamBufferHeaderSize > std::numeric_limits<uint32_t>::max()) return false;
    // realloc lets a large block grow in place (or move its pages) rather
    // than copy the whole content at every step; the added bytes are zeroed,
    // those up to the old block's end already are.
    const std::size_t old_size = std::size_t(capacity) + kStreamBufferHeaderSize;
    const std::size_t new_size = std::size_t(grown) + kStreamBufferHeaderSize;
    void* block = std::realloc(current, new_size);
    if (!block) return false;
    std::memset(static_cast<char*>(block) + old_size, 0, new_size - old_size);
    *buffer = current = static_cast<StreamBuffer*>(block);
    current->capacity = static_cast<uint32_t>(grown);
  }
  char* data = StreamBufferData(current);
  std::memcpy(data + current->used, bytes, length);
  current->used += length;
  data[current->used] = '\0';
  return true;
}

void FreeStreamBuffer(StreamBuffer** buffer) {
  if (!buffer || !*buffer) return;
  std::free(*buffer);
  *buffer = nullptr;
}

void EmptyStreamBuffer(StreamBuffer* buffer) {
  if (!buffer) return;
  buffer->used = 0;
  StreamBufferData(buffer)[0] = '\0';
}

}  // namespace Qvpf
