// A growable byte buffer that the print back ends of the drawing layer write
// into and the document-event code reads back.
//
// One allocation of capacity + 12 bytes: uint32 used, uint32 capacity, then
// capacity + 4 content bytes.  The content is always followed by a NUL byte
// (used < capacity), and the bytes past it are zero, so the whole allocation
// can travel as a block.  Holders keep a pointer to it; the operations take
// the pointer's address because growing may move the allocation.
#pragma once

#include <cstdint>
#include <string_view>

namespace Qvpf {

struct StreamBuffer {
  uint32_t used;
  uint32_t capacity;
};

inline constexpr uint32_t kStreamBufferInitialCapacity = 1024;
inline constexpr uint32_t kStreamBufferHeaderSize = 12;  // the two counts and the 4 bytes past the capacity

// The content bytes (writable: capacity + 4 bytes).
inline char* StreamBufferData(StreamBuffer* buffer) { return reinterpret_cast<char*>(buffer) + 8; }
inline const char* StreamBufferData(const StreamBuffer* buffer) { return reinterpret_cast<const char*>(buffer) + 8; }
// The used content; empty without a buffer.
inline std::string_view StreamBufferContent(const StreamBuffer* buffer) {
  return buffer ? std::string_view(StreamBufferData(buffer), buffer->used) : std::string_view();
}
// The whole allocation's size (capacity + 12).
inline std::size_t StreamBufferBlockSize(const StreamBuffer* buffer) {
  return buffer ? std::size_t(buffer->capacity) + kStreamBufferHeaderSize : 0;
}

// Allocates an empty buffer of capacity 1024 when *buffer is null; false when
// the memory cannot be had.
bool CreateStreamBuffer(StreamBuffer** buffer);
// Appends `length` bytes, growing by whole kilobytes sized to the piece when
// the free room is not larger than it.  False (content kept) without a
// buffer, or when it cannot grow; appending nothing is true.
bool AppendStreamBuffer(StreamBuffer** buffer, const void* bytes, uint32_t length);
// Frees the buffer when there is one and sets the pointer to null.
void FreeStreamBuffer(StreamBuffer** buffer);
// Used 0 and a NUL first byte.
void EmptyStreamBuffer(StreamBuffer* buffer);

}  // namespace Qvpf
