// Walks a description through every reader of the description interface and
// of its accessor, as the rest of the system reads it.  Every text handed out
// is read to its end, so that a pointer outside the image shows at once.
#pragma once

#include <algorithm>
#include <cstring>
#include <list>
#include <string>
#include <vector>

#include "devmodel/device_description.h"
#include "fuzz_util.h"

namespace qvfuzz {

// `entries` bounds the number of nodes whose runs are walked (a run is read
// once per key, so the walk grows with entries x keys x run length).
inline void WalkDescription(Qvpf::CDeviceDescription_PlugIn_bin& description, DWORD entries = 256) {
  const Qvpf::DescriptionImage& image = description.Image();
  // The keys asked for: the usual ones and those of the first entries.
  std::vector<std::string> keys = {"*Feature:", "*Option:", "*Name:", "*DefaultOption:", "*", ""};
  for (DWORD n = 1; n < image.NodeCount() && keys.size() < 16; ++n) {
    if (const char* key = image.String(image.Node(n)->key)) keys.emplace_back(key);
  }
  Qvpf::CDXDAccess access(&description);
  const DWORD last = std::min<DWORD>(image.NodeCount() + 2, entries);
  for (DWORD n = 0; n < last; ++n) {
    Qvpf::NodeHandle handle;
    handle.node = n;
    for (std::size_t k = 0; k < keys.size(); ++k) {
      const char* key = keys[k].c_str();
      std::vector<Qvpf::NodeHandle> found;
      description.FindChild(&handle, key, found);
      std::vector<std::string> texts;
      description.FindChildByText(&handle, texts, key, k % 2 == 0);
      const char* const* list = nullptr;
      DWORD count = 0;
      if (description.FindCached(&handle, &list, &count, key, k % 2 == 1) == S_OK && list) {
        for (DWORD i = 0; i < count; ++i) Touch(list[i]);
        if (list[count] != nullptr) __builtin_trap();  // the list is null-terminated
      }
      std::vector<const char*> all;
      const DWORD listed = description.FindAll(&handle, &all, key, k % 2 == 0);
      if (listed != 0 && (all.size() != listed + 1 || all.back() != nullptr)) __builtin_trap();
      for (const char* value : all) Touch(value);
      Qvpf::NodeHandle out;
      description.FindByKey(&handle, &out, key, 0);
      description.FindByKey(&handle, &out, key, 1);
      const char* value = nullptr;
      DWORD length = 0;
      if (description.GetChildValue(&handle, &value, &length, key, 0) == S_OK) {
        if (!value || std::strlen(value) + 1 != length) __builtin_trap();
        description.FindByKeyValue(&handle, &out, key, value);
        std::vector<std::string> items;
        description.SplitValue(value, items);
      }
      if (k < 4) {
        std::vector<Qvpf::NodeHandle> nodes;
        access.GetChildNodes(&handle, keys[k], nodes);
        std::list<std::string> values;
        access.GetValueList(&handle, keys[k], values, k % 2 == 0);
        std::string text;
        access.GetChildValueString(&handle, keys[k], 0, text);
        access.HasEntry(&handle, keys[k], 1, &out);
      }
    }
    Touch(description.GetNodeValue(&handle));
    Touch(description.GetValueByIndex(n));
    const char* value = nullptr;
    DWORD length = 0;
    if (description.GetValue(&handle, &value, &length) == S_OK && value && std::strlen(value) + 1 != length)
      __builtin_trap();
    description.GetFirstChildIndex(&handle);
    Qvpf::NodeHandle child;
    description.GetFirstChild(&handle, &child);
  }
  Qvpf::NodeHandle root;
  description.GetRoot(&root);
}

}  // namespace qvfuzz
