// The host's kept files: written whole or not at all, locked from the read to
// the write, a lock of a dead process recognised, and a damaged file set
// aside with a message.  Processes are forked so that a crash (SIGKILL) and a
// second command can be had for real.
#include "tools/qvhost/kept_file.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "platform/paths.h"

namespace {

namespace fs = std::filesystem;

constexpr char16_t kFile[] = u"C:\\ProgramData\\qvhost\\kept-test.tsv";

std::string Posix() { return plat::MapPath(kFile); }

std::string Bytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream out;
  out << in.rdbuf();
  return out.str();
}

void Write(const std::string& path, const std::string& bytes) {
  fs::create_directories(fs::path(path).parent_path());
  std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
}

// The text of generation `n`: its number on the first line, then enough
// lines that a store takes a while.
std::string Generation(int n) {
  std::string text = "generation\t" + std::to_string(n) + "\n";
  for (int i = 0; i < 2000; ++i) text += "line\t" + std::to_string(i) + "\t" + std::to_string(n) + "\n";
  return text;
}

int Status(pid_t pid) {
  int status = 0;
  waitpid(pid, &status, 0);
  return status;
}

class KeptFileTest : public testing::Test {
 protected:
  void SetUp() override {
    fs::remove_all(fs::path(Posix()).parent_path());
    qvhost::SetKeptFileLockWait(30000);
  }
  void TearDown() override { qvhost::ReleaseKeptFile(kFile); }
};

TEST_F(KeptFileTest, StoresTheTextWithItsEndLineAndReadsItBack) {
  std::string error;
  ASSERT_TRUE(qvhost::StoreKeptFile(kFile, "123456789\n", &error)) << error;
  // CRC-32 of "123456789\n" as Python's zlib.crc32 gives it.
  EXPECT_EQ(Bytes(Posix()), "123456789\nend\t10\te0117757\n");
  EXPECT_FALSE(fs::exists(Posix() + ".lock"));
  std::string text;
  ASSERT_TRUE(qvhost::OpenKeptFile(kFile, &text, &error)) << error;
  EXPECT_EQ(text, "123456789\n");
  EXPECT_TRUE(fs::exists(Posix() + ".lock"));  // held until the store or the release
  qvhost::ReleaseKeptFile(kFile);
  EXPECT_FALSE(fs::exists(Posix() + ".lock"));
}

TEST_F(KeptFileTest, ATextIsStoredAsLines) {
  std::string error;
  ASSERT_TRUE(qvhost::StoreKeptFile(kFile, "123456789", &error)) << error;
  // The text becomes a line, which the end line follows (CRC-32 of "" is 0).
  EXPECT_EQ(Bytes(Posix()), "123456789\nend\t10\te0117757\n");
  ASSERT_TRUE(qvhost::StoreKeptFile(kFile, "", &error)) << error;
  EXPECT_EQ(Bytes(Posix()), "end\t0\t00000000\n");
}

TEST_F(KeptFileTest, NoFileReadsAsEmpty) {
  std::string text = "left over";
  std::string error;
  ASSERT_TRUE(qvhost::OpenKeptFile(kFile, &text, &error)) << error;
  EXPECT_EQ(text, "");
}

// Every kind of damage: the file is set aside under a new name with its
// bytes as they were, a message names both, and the command starts empty.
TEST_F(KeptFileTest, ADamagedFileIsSetAsideWithAMessage) {
  const std::string whole = std::string("data\tab\t1\ndata\tcd\t2\n") + "end\t20\t9c08e5cf\n";
  struct Case {
    const char* name;
    std::string bytes;     // the file's bytes (regular files)
    bool endless = false;  // a link to a device that never ends
    const char* problem;
  };
  std::string flipped = whole;
  flipped[5] ^= 0x01;
  const std::vector<Case> cases = {
      {"empty", "", false, "it is empty"},
      {"cut in the end line", whole.substr(0, whole.size() - 4), false, "it ends before its end line"},
      {"cut in a line", whole.substr(0, 15), false, "it ends before its end line"},
      {"cut after a line", whole.substr(0, 10), false, "it ends before its end line"},
      {"zeroed", std::string(whole.size(), '\0'), false, "it ends before its end line"},
      {"flipped", flipped, false, "its end line does not match its lines"},
      {"a wrong count", std::string("data\tab\t1\ndata\tcd\t2\n") + "end\t21\t9c08e5cf\n", false,
       "its end line does not match its lines"},
      {"oversized", std::string(qvhost::kKeptFileLimit + 1, 'x'), false, "it is larger than 16777216 bytes"},
      {"endless", "", true, "it is not a regular file"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    fs::remove_all(fs::path(Posix()).parent_path());
    if (c.endless) {
      fs::create_directories(fs::path(Posix()).parent_path());
      fs::create_symlink("/dev/zero", Posix());
    } else {
      Write(Posix(), c.bytes);
    }
    std::string text = "left over";
    std::string error;
    testing::internal::CaptureStderr();
    const bool opened = qvhost::OpenKeptFile(kFile, &text, &error);
    const std::string message = testing::internal::GetCapturedStderr();
    ASSERT_TRUE(opened) << error;
    EXPECT_EQ(text, "");
    EXPECT_EQ(message, std::string("qvhost: C:\\ProgramData\\qvhost\\kept-test.tsv does not read (") + c.problem +
                           "); it is kept as C:\\ProgramData\\qvhost\\kept-test.tsv.damaged-1, and this command "
                           "starts from the defaults\n");
    EXPECT_FALSE(fs::exists(fs::symlink_status(Posix())));
    if (c.endless) {
      EXPECT_TRUE(fs::is_symlink(Posix() + ".damaged-1"));
    } else {
      EXPECT_EQ(Bytes(Posix() + ".damaged-1"), c.bytes);
    }
    // The next store writes a whole file again.
    ASSERT_TRUE(qvhost::StoreKeptFile(kFile, "data\tab\t1\ndata\tcd\t2\n", &error)) << error;
    EXPECT_EQ(Bytes(Posix()), whole);
  }
}

TEST_F(KeptFileTest, ASecondDamagedFileDoesNotOverwriteTheFirst) {
  Write(Posix(), "first");
  Write(Posix() + ".damaged-1", "kept earlier");
  std::string text;
  std::string error;
  testing::internal::CaptureStderr();
  ASSERT_TRUE(qvhost::OpenKeptFile(kFile, &text, &error)) << error;
  EXPECT_NE(testing::internal::GetCapturedStderr().find("kept as C:\\ProgramData\\qvhost\\kept-test.tsv.damaged-2"),
            std::string::npos);
  EXPECT_EQ(Bytes(Posix() + ".damaged-1"), "kept earlier");
  EXPECT_EQ(Bytes(Posix() + ".damaged-2"), "first");
}

TEST_F(KeptFileTest, AWriteThatFailsKeepsTheOldFile) {
  std::string error;
  ASSERT_TRUE(qvhost::StoreKeptFile(kFile, "old\n", &error)) << error;
  const std::string old_bytes = Bytes(Posix());
  std::string text;
  ASSERT_TRUE(qvhost::OpenKeptFile(kFile, &text, &error)) << error;
  // A disk that takes no more than 1024 bytes of a file.
  rlimit before{};
  getrlimit(RLIMIT_FSIZE, &before);
  rlimit small = before;
  small.rlim_cur = 1024;
  sighandler_t handler = signal(SIGXFSZ, SIG_IGN);
  setrlimit(RLIMIT_FSIZE, &small);
  const bool stored = qvhost::StoreKeptFile(kFile, std::string(4096, 'x') + "\n", &error);
  setrlimit(RLIMIT_FSIZE, &before);
  signal(SIGXFSZ, handler);
  EXPECT_FALSE(stored);
  EXPECT_EQ(error.rfind("C:\\ProgramData\\qvhost\\kept-test.tsv cannot be stored (its new text cannot be written", 0),
            0u)
      << error;
  EXPECT_EQ(Bytes(Posix()), old_bytes);
  EXPECT_FALSE(fs::exists(Posix() + ".lock"));
}

TEST_F(KeptFileTest, ALockHeldByALiveCommandIsWaitedForAndThenRefused) {
  std::string text;
  std::string error;
  ASSERT_TRUE(qvhost::OpenKeptFile(kFile, &text, &error)) << error;
  const pid_t child = fork();
  if (child == 0) {
    qvhost::SetKeptFileLockWait(200);
    std::string child_text;
    std::string child_error;
    const bool opened = qvhost::OpenKeptFile(kFile, &child_text, &child_error);
    const bool refused = !opened && child_error == "C:\\ProgramData\\qvhost\\kept-test.tsv is in use by another "
                                                   "command (C:\\ProgramData\\qvhost\\kept-test.tsv.lock); waited 0.2 "
                                                   "seconds";
    _exit(refused ? 0 : 1);
  }
  EXPECT_EQ(Status(child), 0);
  EXPECT_TRUE(fs::exists(Posix() + ".lock"));  // the refused command leaves the holder's lock alone
}

TEST_F(KeptFileTest, ALockLeftByAKilledCommandIsTakenAtOnce) {
  const pid_t child = fork();
  if (child == 0) {
    std::string text;
    std::string error;
    qvhost::OpenKeptFile(kFile, &text, &error);
    raise(SIGKILL);
    _exit(1);
  }
  Status(child);
  ASSERT_TRUE(fs::exists(Posix() + ".lock"));
  qvhost::SetKeptFileLockWait(10000);
  const auto start = std::chrono::steady_clock::now();
  std::string text;
  std::string error;
  ASSERT_TRUE(qvhost::OpenKeptFile(kFile, &text, &error)) << error;
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(2));
}

// SIGKILL at a random moment of a store, 100 times: the next read finds the
// old text or the new one, whole, and takes the dead command's lock.
TEST_F(KeptFileTest, AKillDuringAStoreLeavesTheOldOrTheNewText) {
  std::string error;
  ASSERT_TRUE(qvhost::StoreKeptFile(kFile, Generation(0), &error)) << error;
  std::mt19937 random(88);
  std::uniform_int_distribution<int> delay_us(0, 3000);
  int last = 0;
  for (int round = 0; round < 100; ++round) {
    SCOPED_TRACE(round);
    const pid_t child = fork();
    if (child == 0) {
      for (int n = last + 1;; ++n) {
        std::string text;
        std::string child_error;
        if (!qvhost::OpenKeptFile(kFile, &text, &child_error)) _exit(2);
        if (!qvhost::StoreKeptFile(kFile, Generation(n), &child_error)) _exit(3);
      }
    }
    usleep(static_cast<useconds_t>(delay_us(random)));
    kill(child, SIGKILL);
    EXPECT_TRUE(WIFSIGNALED(Status(child)));
    std::string text;
    testing::internal::CaptureStderr();
    ASSERT_TRUE(qvhost::OpenKeptFile(kFile, &text, &error)) << error;
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
    int n = -1;
    ASSERT_EQ(std::sscanf(text.c_str(), "generation\t%d\n", &n), 1);
    EXPECT_GE(n, last);
    EXPECT_EQ(text, Generation(n));
    last = n;
    qvhost::ReleaseKeptFile(kFile);
  }
  EXPECT_FALSE(fs::exists(Posix() + ".damaged-1"));
}

// Two commands each adding a line 20 times at once: all 40 lines are there.
TEST_F(KeptFileTest, TwoCommandsAtOnceLoseNothing) {
  std::vector<pid_t> children;
  for (const char* who : {"a", "b"}) {
    const pid_t child = fork();
    if (child == 0) {
      for (int round = 0; round < 20; ++round) {
        std::string text;
        std::string child_error;
        if (!qvhost::OpenKeptFile(kFile, &text, &child_error)) _exit(2);
        usleep(200);  // the command's work between its read and its write
        text += std::string(who) + "\t" + std::to_string(round) + "\n";
        if (!qvhost::StoreKeptFile(kFile, text, &child_error)) _exit(3);
      }
      _exit(0);
    }
    children.push_back(child);
  }
  for (pid_t child : children) EXPECT_EQ(Status(child), 0);
  std::string text;
  std::string error;
  ASSERT_TRUE(qvhost::OpenKeptFile(kFile, &text, &error)) << error;
  for (const char* who : {"a", "b"}) {
    for (int round = 0; round < 20; ++round) {
      EXPECT_NE(text.find(std::string(who) + "\t" + std::to_string(round) + "\n"), std::string::npos)
          << who << round;
    }
  }
  EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 40);
}

}  // namespace
