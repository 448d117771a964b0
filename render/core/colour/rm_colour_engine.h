// The outside colour engine's entry points as the render core calls them.
// The engine works on groups of images: every image of a group is shown to
// it first (Begin, one Param per image, End), then each is converted.
// Pixels are three bytes blue, green, red, rows packed without pad bytes.
#pragma once

#include <cstdint>

#include "platform/wintypes.h"

using RmVskHandle = std::uint64_t;  // 0: failure

extern "C" {
// The engine of the path (wide string).
using RmVskLoad = RmVskHandle (*)(const WCHAR* engine_path);
using RmVskFree = void (*)(RmVskHandle handle);
// 0 to go on; anything else refuses the group.
using RmVskCreateParamBegin = int (*)(RmVskHandle handle, BYTE engine_mode, void* pdev, int flush_kind);
using RmVskCreateParam = int (*)(RmVskHandle handle, const BYTE* pixels, DWORD width, DWORD height);
// 0 convert the group, 1 nothing to convert, anything else refuses.
using RmVskCreateParamEnd = int (*)(RmVskHandle handle);
using RmVskDeleteParam = void (*)(RmVskHandle handle);
// 0, anything else refuses (the source pixels are kept).
using RmVskColorConvert = int (*)(RmVskHandle handle, const BYTE* source, BYTE* destination, DWORD width, DWORD height);
}

inline constexpr const char* kRmVskEntryNames[7] = {
    "VSK_LoadVSK32",         "VSK_FreeVSK32",     "VSK_CreateParam_Begin32", "VSK_CreateParam32",
    "VSK_CreateParam_End32", "VSK_DeleteParam32", "VSK_ColorConvert32"};
