// Helpers of the message and action tests: a string library whose texts
// name their own ids ("C4011" for captions, "L4012 %1=%2" for lines, "|%1=%2"
// for the feature-and-option line 4106), a manager over a description with
// display names, its constraint handler, and a data manager over both.
#pragma once

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "common/resource_handler.h"
#include "constraints/cst_handler.h"
#include "constraints/cst_message.h"
#include "cst_test_util.h"
#include "platform/library.h"
#include "platform/user.h"
#include "settings/data_mgr.h"

namespace qvtest {

inline constexpr char16_t kMessageFolder[] = u"C:\\Drivers\\qvmsg\\";
inline constexpr char16_t kMessageLibrary[] = u"qvmsg_str.dll";

// How many inserts the line of an id takes (0 for captions and plain lines).
inline int InsertCount(UINT id) {
  static const std::map<UINT, int> counts = {
      {4012, 2}, {4014, 2}, {4017, 4}, {4019, 2}, {4021, 2}, {4023, 1}, {4025, 3}, {4027, 3}, {4031, 3},
      {4039, 2}, {4068, 3}, {4070, 4}, {4078, 1}, {4080, 1}, {4082, 1}, {4096, 2}, {4098, 1}, {4105, 2},
      {4126, 3}, {4132, 2}, {4134, 2}, {4140, 2}, {4141, 1}, {4143, 2}, {4147, 2}, {4173, 3}};
  auto it = counts.find(id);
  return it == counts.end() ? 0 : it->second;
}

// "L<id>" and its placeholders: " %1" for one insert, " %1=%2" for two, " %1/%2/%3..." for more.
inline std::u16string LineText(UINT id) {
  std::string text = "L" + std::to_string(id);
  const int count = InsertCount(id);
  for (int i = 1; i <= count; ++i) {
    text += (i == 1 ? " %" : (count == 2 ? "=%" : "/%")) + std::to_string(i);
  }
  return std::u16string(text.begin(), text.end());
}

// Writes the library: every id from 4011 to 4173 holds its line text, the
// caption ids "C<id>", 4106 "|%1=%2", then the extra texts.
inline void WriteMessageLibrary(const std::vector<UINT>& captions, const std::map<UINT, std::u16string>& extra = {}) {
  plat::ResourceFile file;
  for (UINT id = 4011; id <= 4173; ++id) file.SetString(id, LineText(id));
  for (UINT id : captions) {
    const std::string text = "C" + std::to_string(id);
    file.SetString(id, std::u16string(text.begin(), text.end()));
  }
  file.SetString(4106, u"|%1=%2");
  for (const auto& [id, text] : extra) file.SetString(id, text);
  ASSERT_TRUE(file.WriteToWindowsPath(std::u16string(kMessageFolder) + kMessageLibrary));
}

// The caption ids of the messages.
inline std::vector<UINT> MessageCaptions() {
  return {4011, 4013, 4016, 4018, 4020, 4022, 4024, 4026, 4028, 4030, 4032, 4034, 4036, 4038,
          4043, 4045, 4047, 4061, 4067, 4069, 4071, 4073, 4077, 4079, 4081, 4095, 4097, 4099,
          4107, 4109, 4113, 4119, 4125, 4127, 4129, 4133, 4135, 4137, 4139, 4142, 4144, 4146,
          4148, 4150, 4152, 4154, 4156, 4158, 4160, 4162, 4164, 4166, 4168, 4170, 4172};
}

// A data manager that records the options set through it.
struct RecordingDataMgr : Qvpf::CDataMgr {
  using Qvpf::CDataMgr::CDataMgr;
  HRESULT SetCurrentOption(const std::string& feature, const std::string& option) override {
    sets.emplace_back(feature, option);
    return Qvpf::CDataMgr::SetCurrentOption(feature, option);
  }
  Qvpf::FeatureOptionPairs sets;
};

// A manager over the description, its constraint handler and a data manager
// over both, with the message library written.
struct MessageSetup {
  explicit MessageSetup(const std::string& description_text) : cst(description_text) {
    WriteMessageLibrary(MessageCaptions());
    handler = Qvpf::CCstHandler::Create(cst.description.get(), cst.manager.get());
    data = std::make_unique<RecordingDataMgr>(cst.manager.get(), handler.get(), nullptr);
    data->SetResourceHandler(&resources);
  }
  Qvpf::CCstMessageCreator Creator() { return Qvpf::CCstMessageCreator(data.get(), kMessageLibrary, nullptr); }

  CstSetup cst;
  Qvpf::CResourceHandler resources{kMessageFolder};
  std::unique_ptr<Qvpf::CCstHandler> handler;
  std::unique_ptr<RecordingDataMgr> data;
};

// A box as the tests compare it.
struct Box {
  UINT style;
  std::u16string caption;
  std::u16string text;
  bool operator==(const Box&) const = default;
};

inline std::vector<Box> Boxes() {
  std::vector<Box> boxes;
  for (const plat::MessageBoxRecord& r : plat::MessageBoxes()) boxes.push_back({r.type, r.caption, r.text});
  return boxes;
}

inline void PrintTo(const Box& box, std::ostream* os) {
  std::string caption(box.caption.begin(), box.caption.end()), text(box.text.begin(), box.text.end());
  *os << "{" << box.style << ", \"" << caption << "\", \"" << text << "\"}";
}

}  // namespace qvtest
