// The host's kept state through the qvhost program as a user runs it: a
// damaged file gives a message and a clean start, a devmode line whose sizes
// claim more than it holds is not trusted, two commands at once lose nothing,
// a command killed at a random moment leaves a state the next command reads,
// and a full disk is an error that keeps the old state.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>
#include <zlib.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "qvhost_run.h"

extern char** environ;

namespace {

namespace fs = std::filesystem;

struct HostRun {
  int exit = -1;
  std::string out;
  std::string err;
};

using qvtest::Quote;

std::string Bytes(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream out;
  out << in.rdbuf();
  return out.str();
}

class HostStateTest : public testing::Test {
 protected:
  void SetUp() override {
    // A parameterised test's name holds a '/', which a folder name cannot.
    std::string name = testing::UnitTest::GetInstance()->current_test_info()->name();
    std::replace(name.begin(), name.end(), '/', '-');
    drive_ = fs::temp_directory_path() / ("qvhost-state-" + std::to_string(getpid()) + "-" + name);
    fs::remove_all(drive_);
    fs::create_directories(drive_);
  }
  void TearDown() override { fs::remove_all(drive_); }

  fs::path Kept(const std::string& name) const { return drive_ / "ProgramData" / "qvhost" / name; }
  // A fresh drive: nothing kept, no printer.
  void ClearDrive() const {
    for (const auto& entry : fs::directory_iterator(drive_)) fs::remove_all(entry.path());
  }

  // One qvhost command, as a user types it (`prefix` goes before it in the
  // shell, for limits).
  HostRun Host(const std::string& arguments, const std::string& prefix = "") const {
    const fs::path out = drive_ / "out.txt";
    const fs::path err = drive_ / "err.txt";
    const std::string line = prefix + " QV_DRIVE_ROOT=" + Quote(drive_.string()) + " " + Quote(QV_QVHOST) + " " +
                             arguments + " >" + Quote(out.string()) + " 2>" + Quote(err.string());
    HostRun run;
    const int status = std::system(("sh -c " + Quote(line)).c_str());
    run.exit = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    run.out = Bytes(out);
    run.err = Bytes(err);
    return run;
  }

  // A qvhost command started and not waited for.
  pid_t Start(const std::vector<std::string>& arguments) const {
    std::vector<std::string> words = {QV_QVHOST};
    words.insert(words.end(), arguments.begin(), arguments.end());
    std::vector<char*> argv;
    for (std::string& word : words) argv.push_back(word.data());
    argv.push_back(nullptr);
    std::vector<std::string> env_text = {"QV_DRIVE_ROOT=" + drive_.string()};
    for (char** e = environ; *e; ++e) {
      if (std::string(*e).rfind("QV_DRIVE_ROOT=", 0) != 0) env_text.emplace_back(*e);
    }
    std::vector<char*> envp;
    for (std::string& entry : env_text) envp.push_back(entry.data());
    envp.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    pid_t pid = -1;
    posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    return pid;
  }

  static int Wait(pid_t pid) {
    int status = 0;
    waitpid(pid, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }

  fs::path drive_;
};

std::string DamagedMessage(const std::string& file) {
  return "qvhost: C:\\ProgramData\\qvhost\\" + file + " does not read (";
}

// The text with the end line a sound file ends with, made with zlib's CRC-32.
std::string WithEnd(const std::string& text) {
  const uLong crc = crc32(0L, reinterpret_cast<const Bytef*>(text.data()), static_cast<uInt>(text.size()));
  char line[64];
  std::snprintf(line, sizeof line, "end\t%zu\t%08lx\n", text.size(), static_cast<unsigned long>(crc));
  return text + line;
}

// Every damage of each kept file: the next command names the file, keeps
// it aside, starts from the defaults (the favourite or the copies set before
// are gone, not half there) and stores a sound file again.
TEST_F(HostStateTest, ADamagedFileGivesAMessageAndACleanStart) {
  struct Damage {
    const char* name;
    void (*apply)(const fs::path& file);
  };
  const std::vector<Damage> damages = {
      {"empty", [](const fs::path& f) { std::ofstream(f, std::ios::trunc); }},
      {"cut", [](const fs::path& f) { fs::resize_file(f, fs::file_size(f) / 2); }},
      {"zeroed",
       [](const fs::path& f) {
         const auto size = fs::file_size(f);
         std::ofstream(f, std::ios::binary | std::ios::trunc) << std::string(size, '\0');
       }},
      {"flipped",
       [](const fs::path& f) {
         std::string bytes = Bytes(f);
         bytes[bytes.size() / 3] ^= 0x04;
         std::ofstream(f, std::ios::binary | std::ios::trunc) << bytes;
       }},
      {"oversized",
       [](const fs::path& f) {
         std::ofstream(f, std::ios::binary | std::ios::app) << std::string(17u << 20, 'x');
       }},
      {"endless",
       [](const fs::path& f) {
         fs::remove(f);
         fs::create_symlink("/dev/zero", f);
       }},
  };
  struct Store {
    const char* file;
    const char* set_up;       // the command that stores it
    const char* check;        // the command run on the damaged file
    const char* stored_text;  // what the check shows while the file is sound
    bool only_copy;           // the file is the only one that keeps it
  };
  // The printer's state keeps the whole user registry, the favourites too:
  // with favorites.tsv damaged they come back from it.
  const std::vector<Store> stores = {
      {"favorites.tsv", "ui favourites save Report", "ui favourites list", "\"Report\"  user", false},
      {"printer-state.tsv", "ui sheet --set Copies=3", "ui sheet", "Edit 101302 \"3\"", true},
  };
  for (const Store& store : stores) {
    for (const Damage& damage : damages) {
      SCOPED_TRACE(std::string(store.file) + ", " + damage.name);
      ClearDrive();
      ASSERT_EQ(Host(store.set_up).exit, 0);
      ASSERT_NE(Host(store.check).out.find(store.stored_text), std::string::npos);
      damage.apply(Kept(store.file));
      const HostRun damaged = Host(store.check);
      EXPECT_EQ(damaged.exit, 0) << damaged.err;
      EXPECT_NE(damaged.err.find(DamagedMessage(store.file)), std::string::npos) << damaged.err;
      EXPECT_NE(damaged.err.find("it is kept as C:\\ProgramData\\qvhost\\" + std::string(store.file) +
                                 ".damaged-1, and this command starts from the defaults"),
                std::string::npos)
          << damaged.err;
      EXPECT_EQ(damaged.out.find(store.stored_text) == std::string::npos, store.only_copy);
      EXPECT_TRUE(fs::exists(fs::symlink_status(Kept(std::string(store.file) + ".damaged-1"))));
      // The command stored a sound file: the next one reads it quietly.
      const HostRun next = Host(store.check);
      EXPECT_EQ(next.exit, 0);
      EXPECT_EQ(next.err.find("does not read"), std::string::npos) << next.err;
    }
  }
}

// A devmode line whose dmDriverExtra claims 65535 bytes more than the line
// holds, in a file whose end line matches: the file is set aside, nothing
// is read past the line's bytes, and the sheet shows the defaults.
TEST_F(HostStateTest, ADevmodeClaimingMoreThanItHoldsIsNotTrusted) {
  ASSERT_EQ(Host("ui sheet --set Copies=3").exit, 0);
  const std::string bytes = Bytes(Kept("printer-state.tsv"));
  std::string text = bytes.substr(0, bytes.rfind("end\t"));
  const std::size_t line = text.find("devmode\tuser\t");
  ASSERT_NE(line, std::string::npos);
  // dmDriverExtra is the WORD at byte 70 of the devmode: hex digits 140-143.
  const std::size_t extra = line + std::string("devmode\tuser\t").size() + 140;
  text.replace(extra, 4, "ffff");
  std::ofstream(Kept("printer-state.tsv"), std::ios::binary | std::ios::trunc) << WithEnd(text);
  const HostRun run = Host("ui sheet");
  EXPECT_EQ(run.exit, 0) << run.err;
  EXPECT_NE(run.err.find(DamagedMessage("printer-state.tsv") + "line "), std::string::npos) << run.err;
  EXPECT_NE(run.err.find(" does not read); it is kept as"), std::string::npos) << run.err;
  EXPECT_NE(run.out.find("Edit 101302 \"1\""), std::string::npos);
  EXPECT_LT(fs::file_size(Kept("printer-state.tsv")), bytes.size() + 4096);
}

// Two favourites saved at once, then both deleted at once, 20 times (the
// list keeps at most five of the user's): each command's change is kept.
TEST_F(HostStateTest, TwoCommandsAtOnceLoseNothing) {
  auto both = [&](const std::string& verb, int round) {
    const pid_t a = Start({"ui", "favourites", verb, "A" + std::to_string(round)});
    const pid_t b = Start({"ui", "favourites", verb, "B" + std::to_string(round)});
    EXPECT_EQ(Wait(a), 0) << verb << " A" << round;
    EXPECT_EQ(Wait(b), 0) << verb << " B" << round;
  };
  for (int round = 0; round < 20; ++round) {
    both("save", round);
    const HostRun saved = Host("ui favourites list");
    for (const char* who : {"A", "B"}) {
      EXPECT_NE(saved.out.find("\"" + std::string(who) + std::to_string(round) + "\"  user"), std::string::npos)
          << who << round;
    }
    both("delete", round);
    EXPECT_EQ(Host("ui favourites list").out.find("  user"), std::string::npos) << round;
  }
}

// Each store's command killed a hundred times at a random moment of its
// second half (where its stores are), on a fresh drive: the next command
// reads the state the killed one left (none, or its new one) without a
// damaged-file message.
struct KilledStore {
  const char* name;
  const char* file;
  std::vector<std::string> command;
  const char* check;
};
void PrintTo(const KilledStore& store, std::ostream* out) { *out << store.name; }

class HostStateKillTest : public HostStateTest, public testing::WithParamInterface<KilledStore> {};

TEST_P(HostStateKillTest, ACommandKilledAtARandomMomentLeavesAReadableState) {
  const KilledStore& store = GetParam();
  std::mt19937 random(88);
  // How long the command takes here: the kills fall anywhere in it.
  ClearDrive();
  const auto start = std::chrono::steady_clock::now();
  ASSERT_EQ(Wait(Start(store.command)), 0);
  const auto took =
      std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now() - start).count();
  std::uniform_int_distribution<long> delay(took / 2, took + took / 4);
  // A hundred kills in the optimised build; ten under the sanitizers.
  const int rounds = qvtest::kUnderSanitizers ? 10 : 100;
  for (int round = 0; round < rounds; ++round) {
    SCOPED_TRACE(std::string(store.file) + " round " + std::to_string(round));
    ClearDrive();
    const pid_t pid = Start(store.command);
    usleep(static_cast<useconds_t>(delay(random)));
    kill(pid, SIGKILL);
    Wait(pid);
    const HostRun next = Host(store.check);
    EXPECT_EQ(next.exit, 0) << next.err;
    EXPECT_EQ(next.err.find("does not read"), std::string::npos) << next.err;
  }
}

INSTANTIATE_TEST_SUITE_P(
    EveryStore, HostStateKillTest,
    testing::Values(
        KilledStore{"Favourites", "favorites.tsv", {"ui", "favourites", "save", "Killed"}, "ui favourites list"},
        KilledStore{"PrinterState", "printer-state.tsv", {"ui", "sheet", "--set", "Copies=7"}, "ui sheet"},
        KilledStore{"SharedForms",
                    "forms-shared.tsv",
                    {"ui", "forms", "save", "Killed", "1000", "1500", "--shared"},
                    "ui forms list"}),
    [](const testing::TestParamInfo<KilledStore>& row) { return std::string(row.param.name); });

// A disk that takes no more than a few kilobytes of a file: the save is an
// error with a non-zero exit, and the favourites are as they were.
TEST_F(HostStateTest, AFullDiskIsAnErrorThatKeepsTheOldState) {
  ASSERT_EQ(Host("ui favourites save Before").exit, 0);
  const std::string before = Bytes(Kept("favorites.tsv"));
  // ulimit -f counts blocks of 512 bytes in sh; SIGXFSZ ignored, a write
  // past the limit fails with EFBIG.
  const HostRun full = Host("ui favourites save Full", "trap '' XFSZ; ulimit -f 2;");
  EXPECT_NE(full.exit, 0);
  EXPECT_EQ(full.out.find("Saved \"Full\""), std::string::npos) << full.out;
  EXPECT_NE(full.err.find("favorites.tsv cannot be stored"), std::string::npos) << full.err;
  EXPECT_EQ(Bytes(Kept("favorites.tsv")), before);
  const HostRun list = Host("ui favourites list");
  EXPECT_NE(list.out.find("\"Before\"  user"), std::string::npos);
  EXPECT_EQ(list.out.find("\"Full\""), std::string::npos);
}

// A print removes the work files a killed print left in the user's Temp
// folder ("QVP*.tmp") and leaves none of its own; other files stay.
TEST_F(HostStateTest, APrintRemovesAbandonedWorkFilesAndItsOwn) {
  const fs::path temp = drive_ / "Users" / "user" / "AppData" / "Local" / "Temp";
  fs::create_directories(temp);
  std::ofstream(temp / "QVP1A2B.tmp") << "left by a killed print";
  std::ofstream(temp / "qvp77.TMP") << "left by a killed print";
  std::ofstream(temp / "other.tmp") << "not the driver's";
  std::ofstream(temp / "QVP1.txt") << "not the driver's";
  const HostRun print = Host("print --output " + Quote((drive_ / "job.pxl").string()));
  ASSERT_EQ(print.exit, 0) << print.err;
  std::vector<std::string> left;
  for (const auto& entry : fs::directory_iterator(temp)) left.push_back(entry.path().filename().string());
  std::sort(left.begin(), left.end());
  EXPECT_EQ(left, (std::vector<std::string>{"QVP1.txt", "other.tmp"}));
}

// A description file of the driver that does not read (empty, or zeroed),
// with no cache: the command fails naming the file, and no job is made
// without its part of the description.
TEST_F(HostStateTest, ADescriptionFileThatDoesNotReadIsAnErrorNamingIt) {
  const fs::path sample = fs::path(QV_SOURCE_DIR) / "samples" / "qv-sample";
  struct Case {
    const char* file;
    std::string bytes;
  };
  const std::vector<Case> cases = {
      {"qvsample_job.dxdi", ""},           {"qvsample_finishing.dxdi", ""},
      {"qvsample_device.dxdi", ""},        {"qvsample_paper.dxdi", ""},
      {"qvsample_jobheader.dxdi", ""},     {"qvsample.dxd", ""},
      {"qvsample_job.dxdi", std::string(4096, '\0')},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    ClearDrive();
    const fs::path driver = drive_ / "driver-source";
    fs::create_directories(driver);
    for (const auto& entry : fs::directory_iterator(sample)) fs::copy(entry.path(), driver / entry.path().filename());
    std::ofstream(driver / c.file, std::ios::binary | std::ios::trunc) << c.bytes;
    const fs::path job = drive_ / "job.pxl";
    const HostRun print =
        Host("--driver-folder " + Quote(driver.string()) + " print --output " + Quote(job.string()));
    EXPECT_NE(print.exit, 0);
    EXPECT_NE(print.err.find(std::string(c.file)), std::string::npos) << print.err;
    EXPECT_FALSE(fs::exists(job));
  }
}

}  // namespace
