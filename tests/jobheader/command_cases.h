// A table of command cases: each sets up the device model and the job-owner
// block, runs one command and compares its text.
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "support/fake_model.h"
#include "jobheader/pjl_commands.h"

namespace Qvpf::test {

using Setup = std::function<void(FakeModel&, CJobOwnerInfo&)>;
using Runner = std::string (*)(FakeModel&, CJobOwnerInfo&, int pdl);

// Runs one command per table row: a setup fills a fresh model and job-owner block, a runner builds
// the command from them, and the text is compared. Wrapping each command type in this template
// gives all runners one signature, so different commands can share a table.
template <typename T>
std::string RunCommand(FakeModel& model, CJobOwnerInfo& info, int pdl) {
  T command(&model, &info);
  return command.Build(kDialectJobAttr, pdl);
}

struct CommandCase {
  const char* name;
  Runner run;
  int pdl;
  Setup setup;
  std::string expected;
};

inline void RunCases(const std::vector<CommandCase>& cases) {
  for (const auto& c : cases) {
    FakeModel model;
    CJobOwnerInfo info;
    info.SetDeviceModel(&model);
    // A null setup leaves the model and block as constructed.
    if (c.setup) c.setup(model, info);
    // Follows the setup, which may switch UTF-8 on. Testing count first keeps operator[] from
    // inserting an entry the row never set.
    info.SetUtf8Mode(model.current_.count("pfsst_PJLUTF8") && model.current_["pfsst_PJLUTF8"] == "On");
    EXPECT_EQ(c.run(model, info, c.pdl), c.expected) << c.name;
  }
}

inline Setup JobType(const char* type) {
  return [type](FakeModel&, CJobOwnerInfo& info) { info.SetString(kJoiJobType, type); };
}

// Current options and a job type.
inline Setup Settings(std::vector<std::pair<std::string, std::string>> options, const char* type = "NormalPrint") {
  return [=](FakeModel& m, CJobOwnerInfo& info) {
    for (const auto& [feature, option] : options) m.Set(feature, option);
    info.SetString(kJoiJobType, type);
  };
}

// Integer settings.
inline Setup Ints(std::vector<std::pair<std::string, int>> values) {
  return [=](FakeModel& m, CJobOwnerInfo&) {
    for (const auto& [feature, value] : values) m.SetInt(feature, value);
  };
}

// Runs a before b, so b can replace what a has set. Both must be non-null.
inline Setup Then(Setup a, Setup b) {
  return [=](FakeModel& m, CJobOwnerInfo& i) {
    a(m, i);
    b(m, i);
  };
}

}  // namespace Qvpf::test
