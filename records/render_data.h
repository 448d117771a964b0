// The render data: what the user-interface plug-in hands the rendering side
// at the start of a document, beyond the DEVMODE, as tagged blocks in one
// buffer (all integers little-endian).  The user interface writes it
// (ui/docevent/render_send_data.h), the rendering plug-in reads it
// (render/entry/document_info.h); both take its layout from here.
//
//   0   int32 -2        header tag
//   4   uint32 12       header length L (a reader takes 12 or more)
//   8   uint32 0x10000  format version (a reader takes this or later)
//   12  uint32          number of data blocks
//   16  uint32          payload: 8 x blocks + the data lengths padded to 4
//   L + 8               the blocks: {int32 tag, uint32 length, data, zeros up to 4}
//   then                int32 -1, uint32 0: the end block
#pragma once

#include <cstdint>

namespace Qvpf {

inline constexpr std::int32_t kRenderTagHeader = -2;
inline constexpr std::int32_t kRenderTagEnd = -1;
inline constexpr std::uint32_t kRenderHeaderLength = 12;
inline constexpr std::uint32_t kRenderDataVersion = 0x00010000;

// Block tags.
inline constexpr std::int32_t kRenderTagSkipped = 0x1001;         // read past
inline constexpr std::int32_t kRenderTagJobOwner = 0x1002;        // the serialized job-owner block
inline constexpr std::int32_t kRenderTagDeviceSettings = 0x2001;  // feature/option text pairs
inline constexpr std::int32_t kRenderTagCoverSheet = 0x2003;
inline constexpr std::int32_t kRenderTagHeaderFooter = 0x2004;
inline constexpr std::int32_t kRenderTagHvbSettings = 0x2005;
inline constexpr std::int32_t kRenderTagHvbData = 0x2006;
inline constexpr std::int32_t kRenderTagHvbOutputs = 0x2007;    // two 32-bit values
inline constexpr std::int32_t kRenderTagEscapeStatus = 0x2008;  // the private-escape status record
inline constexpr std::int32_t kRenderTagJobOwnerData = 0x2009;  // the render core's job-owner record

}  // namespace Qvpf
