// snmpd and Net-SNMP's tools as processes of the tests (this file sees no
// Windows values).
#include "snmpd_agent.h"

#include <arpa/inet.h>
#include <dirent.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <net/if.h>
#include <netinet/in.h>
#include <sched.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <mutex>
#include <sstream>
#include <thread>

#ifndef QV_SNMP_PASS_AGENT
#error "QV_SNMP_PASS_AGENT (the pass_persist helper) must be defined"
#endif
#ifndef QV_SNMP_AGENT_DATA
#error "QV_SNMP_AGENT_DATA (the fixture files' folder) must be defined"
#endif

namespace prnmgr_test {
namespace {

// snmpd's own modules that would answer the fixture's trees, and SMUX
// (which wants a fixed port).
const char* const kLeftOutModules =
    "-smux,system_mib,hr_system,hr_storage,hrh_storage,hr_device,hr_other,hr_proc,hr_network,hr_print,hr_disk,hr_"
    "partition,"
    "hrh_filesys,hr_filesys,hrSWInstalledTable,hrSWRunTable,hrSWRunPerfTable";

// A file that does not exist reads as an empty string, which Launch() relies on while snmpd has
// not made its log yet.
std::string ReadFile(const std::string& path) {
  std::ifstream in(path);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

// The root line of a fixture file ("root .1.3.6.1.2.1.43").
std::string RootOf(const std::string& path) {
  // The first line whose first word is "root" decides. Without one the result is empty, and
  // Launch() leaves that file out of the configuration.
  std::ifstream in(path);
  std::string line;
  while (std::getline(in, line)) {
    std::istringstream fields(line);
    std::string word, oid;
    fields >> word >> oid;
    if (word == "root") return oid;
  }
  return {};
}

std::vector<std::string> FixtureFiles(const std::string& folder) {
  std::vector<std::string> files;
  if (DIR* dir = ::opendir(folder.c_str())) {
    while (dirent* e = ::readdir(dir)) {
      std::string name = e->d_name;
      // The length must exceed 5, so a file named just ".oids" does not count.
      if (name.size() > 5 && name.compare(name.size() - 5, 5, ".oids") == 0) files.push_back(folder + "/" + name);
    }
    ::closedir(dir);
  }
  // readdir gives no fixed order; sorting keeps the configuration the same from run to run.
  std::sort(files.begin(), files.end());
  return files;
}

void RemoveTree(const std::string& folder) {
  // An agent whose folder was never made has an empty name here; without this test the walk would
  // begin at "/".
  if (folder.empty()) return;
  if (DIR* dir = ::opendir(folder.c_str())) {
    while (dirent* e = ::readdir(dir)) {
      std::string name = e->d_name;
      if (name == "." || name == "..") continue;
      std::string path = folder + "/" + name;
      struct stat st;
      // lstat does not follow symbolic links, so a link to a folder is unlinked and the folder it
      // points to stays untouched.
      if (::lstat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode))
        RemoveTree(path);
      else
        ::unlink(path.c_str());
    }
    ::closedir(dir);
  }
  ::rmdir(folder.c_str());
}

// The environment of snmpd and the tools: the test's, with no MIB files at
// all and the given additions.
std::vector<std::string> QuietEnvironment(const std::vector<std::string>& additions) {
  std::vector<std::string> env;
  for (char** e = environ; *e != nullptr; ++e) {
    std::string entry = *e;
    std::string name = entry.substr(0, entry.find('='));
    // These are taken out, not just overridden: a value inherited from the test would stand before
    // the additions, and getenv finds the first match.
    if (name == "MIBS" || name == "MIBDIRS" || name == "SNMPCONFPATH" || name == "SNMP_PERSISTENT_DIR") continue;
    env.push_back(entry);
  }
  env.push_back("MIBS=");
  env.push_back("MIBDIRS=/nonexistent");
  env.insert(env.end(), additions.begin(), additions.end());
  return env;
}

// Starts a program with its standard input from /dev/null and its output to
// the descriptors given; everything the child needs is made before fork, so
// the child only duplicates descriptors and executes.  The child gets the
// signal when the test process ends.  The process id, or -1.
pid_t Spawn(std::vector<std::string> args, std::vector<std::string> env, int out, int err, int death_signal) {
  // The vectors hold pointers into args and env, which were passed by value; those strings must
  // not change until the child has executed.
  std::vector<char*> argv, envp;
  for (std::string& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  for (std::string& e : env) envp.push_back(e.data());
  envp.push_back(nullptr);
  int null = ::open("/dev/null", O_RDWR | O_CLOEXEC);
  // Taken before the fork so that the child can tell whether its parent is still the same.
  pid_t parent = ::getpid();
  pid_t pid = ::fork();
  if (pid == 0) {
    if (death_signal != 0) {
      ::prctl(PR_SET_PDEATHSIG, death_signal);
      // If the parent ended before prctl took effect, no signal would ever come; a changed parent
      // id reveals that, and the child gives up. The kernel ties the signal to the thread that
      // forked, so an agent should be started from a thread that lives as long as it is needed.
      if (::getppid() != parent) ::_exit(127);
    }
    // The copies made by dup2 lose the close-on-exec flag, so descriptors 0 to 2 survive the exec
    // while the originals close by themselves. An output given as -1 goes to /dev/null.
    if (null >= 0) ::dup2(null, 0);
    ::dup2(out >= 0 ? out : null, 1);
    ::dup2(err >= 0 ? err : null, 2);
    ::execvpe(argv[0], argv.data(), envp.data());
    ::_exit(127);
  }
  if (null >= 0) ::close(null);
  return pid;
}

// A function-local static is built on first use, so the slot is ready whatever the order in which
// the files' globals are set up. Shared() fills it and AgentEnvironment empties it.
std::unique_ptr<SnmpdAgent>& SharedSlot() {
  static std::unique_ptr<SnmpdAgent> agent;
  return agent;
}

// Separate from the other slot because this agent runs on port 161 in the private network, while
// the other takes any free port.
std::unique_ptr<SnmpdAgent>& SharedPrinterSlot() {
  static std::unique_ptr<SnmpdAgent> agent;
  return agent;
}

// Stops the shared agents when the tests end.
class AgentEnvironment : public testing::Environment {
 public:
  // Emptying the slots runs the agents' destructors, which end the processes and delete their
  // folders while the test program is still fully alive.
  void TearDown() override {
    SharedSlot().reset();
    SharedPrinterSlot().reset();
  }
};

// Sets the interface up (in the calling thread's network namespace).
bool InterfaceUp(const char* name, std::string* error) {
  // The socket carries no traffic; the interface requests just need a descriptor from the right
  // namespace.
  int s = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
  if (s < 0) {
    *error = std::string("socket: ") + std::strerror(errno);
    return false;
  }
  ifreq request{};
  // The structure starts zeroed and one byte is kept back, so the name always ends in a zero.
  std::strncpy(request.ifr_name, name, IFNAMSIZ - 1);
  bool ok = ::ioctl(s, SIOCGIFFLAGS, &request) == 0;
  if (ok) {
    // The current flags were read first so that IFF_UP is added to them and the others stay as
    // they are.
    request.ifr_flags = static_cast<short>(request.ifr_flags | IFF_UP);
    ok = ::ioctl(s, SIOCSIFFLAGS, &request) == 0;
  }
  if (!ok) *error = std::string("cannot set ") + name + " up: " + std::strerror(errno);
  ::close(s);
  return ok;
}

// Maps the caller's user and group to root in a new user namespace.
bool WriteIdMap(const std::string& path, const std::string& text) {
  int fd = ::open(path.c_str(), O_WRONLY | O_CLOEXEC);
  if (fd < 0) return false;
  // The kernel takes an id map in one single write, so a short write counts as failure and is not
  // continued.
  bool ok = ::write(fd, text.data(), text.size()) == static_cast<ssize_t>(text.size());
  ::close(fd);
  return ok;
}
// Registered while globals are set up, before the tests run. GoogleTest owns the object and
// deletes it.
[[maybe_unused]] testing::Environment* const g_environment = testing::AddGlobalTestEnvironment(new AgentEnvironment);

}  // namespace

// Sends one datagram and waits for one answer, without a retry. The host must be numeric IPv4
// text. A bad address, a socket error and a timeout all come back as an empty vector.
std::vector<std::uint8_t> ExchangeWithAgent(const std::vector<std::uint8_t>& request, const std::string& host,
                                            std::uint16_t port, int timeout_ms) {
  int fd = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return {};
  // Splits milliseconds into seconds and microseconds: 1500 becomes 1 and 500000. A timeout of 0
  // would mean waiting without limit.
  timeval wait{timeout_ms / 1000, (timeout_ms % 1000) * 1000};
  ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &wait, sizeof wait);
  sockaddr_in to{};
  to.sin_family = AF_INET;
  to.sin_port = htons(port);
  std::vector<std::uint8_t> answer;
  if (::inet_pton(AF_INET, host.c_str(), &to.sin_addr) == 1 &&
      ::sendto(fd, request.data(), request.size(), 0, reinterpret_cast<sockaddr*>(&to), sizeof to) >= 0) {
    answer.resize(65536);
    ssize_t n = ::recv(fd, answer.data(), answer.size(), 0);
    answer.resize(n > 0 ? static_cast<std::size_t>(n) : 0);
  }
  ::close(fd);
  return answer;
}

// Lets the system choose an IPv4 port, then tries the same number on ::1 while the first socket
// still holds it. Both are closed before the return, so another process can take the port in
// between; Shared() therefore tries more than once. Returns 0 after 50 failed attempts.
std::uint16_t FreeLoopbackPort() {
  for (int attempt = 0; attempt < 50; ++attempt) {
    int v4 = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    sockaddr_in s4{};
    s4.sin_family = AF_INET;
    s4.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t n = sizeof s4;
    if (v4 < 0 || ::bind(v4, reinterpret_cast<sockaddr*>(&s4), sizeof s4) != 0 ||
        ::getsockname(v4, reinterpret_cast<sockaddr*>(&s4), &n) != 0) {
      if (v4 >= 0) ::close(v4);
      continue;
    }
    std::uint16_t port = ntohs(s4.sin_port);
    int v6 = ::socket(AF_INET6, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    sockaddr_in6 s6{};
    s6.sin6_family = AF_INET6;
    s6.sin6_addr = in6addr_loopback;
    s6.sin6_port = htons(port);
    // Both families must be free, because Shared() gives snmpd an IPv4 and an IPv6 endpoint with
    // one port number.
    bool both = v6 >= 0 && ::bind(v6, reinterpret_cast<sockaddr*>(&s6), sizeof s6) == 0;
    if (v6 >= 0) ::close(v6);
    ::close(v4);
    // A port below 10000 is passed over even when both binds worked.
    if (both && port >= 10000) return port;
  }
  return 0;
}

namespace {

// Guards the state below, which starts at 0 for "not tried" and is set once by
// EnterPrivateNetwork().
std::mutex g_private_network_mutex;
int g_private_network_state = 0;  // 1 inside, -1 failed

}  // namespace

// Only reports the state; it never tries to enter.
bool InPrivateNetwork() {
  std::lock_guard<std::mutex> lock(g_private_network_mutex);
  return g_private_network_state > 0;
}

// The first call does the work and later calls repeat its outcome, failure included. unshare moves
// just the calling thread, and threads it starts afterwards inherit the new network. The fallback
// with a user namespace works only in a process with a single thread, so call this before others
// are started.
bool EnterPrivateNetwork(std::string* reason) {
  static std::string failure;
  std::lock_guard<std::mutex> lock(g_private_network_mutex);
  int& state = g_private_network_state;
  if (state == 0) {
    // Read before unshare, because inside a new user namespace without a map these calls return
    // the overflow id instead of the real one.
    uid_t uid = ::getuid();
    gid_t gid = ::getgid();
    if (::unshare(CLONE_NEWNET) != 0) {
      // Without the right to make a network namespace, a user namespace of
      // the process's own gives it (when the system allows them).
      int first = errno;
      // The first error number was saved above since this call overwrites errno, and the message
      // reports both.
      if (::unshare(CLONE_NEWUSER | CLONE_NEWNET) != 0) {
        failure = std::string("unshare(CLONE_NEWNET): ") + std::strerror(first) +
                  "; unshare(CLONE_NEWUSER | CLONE_NEWNET): " + std::strerror(errno);
        state = -1;
      } else {
        // The kernel refuses a group map from an unprivileged process until setgroups is denied,
        // so this write has to come before gid_map.
        WriteIdMap("/proc/self/setgroups", "deny");
        // The fields are the id inside, the id outside and the count: for user 1000 the line "0
        // 1000 1" makes that user root inside and maps nobody else.
        if (!WriteIdMap("/proc/self/uid_map", "0 " + std::to_string(uid) + " 1\n") ||
            !WriteIdMap("/proc/self/gid_map", "0 " + std::to_string(gid) + " 1\n")) {
          failure = "cannot map the user into its user namespace";
          state = -1;
        }
      }
    }
    if (state == 0) state = InterfaceUp("lo", &failure) ? 1 : -1;
  }
  if (state < 0 && reason) *reason = failure;
  return state > 0;
}

// Gives the one agent on the fixed port 161. That port is privileged and may be in use on the
// host, so the process enters its private network first. The slot keeps ownership of the returned
// agent, and a failure is remembered and returned to later callers without another start.
SnmpdAgent* SnmpdAgent::SharedPrinter(std::string* error) {
  static std::mutex mutex;
  static std::string failure;
  std::lock_guard<std::mutex> lock(mutex);
  std::unique_ptr<SnmpdAgent>& slot = SharedPrinterSlot();
  if (!slot && failure.empty()) {
    if (EnterPrivateNetwork(&failure)) {
      slot = Start({"udp:127.0.0.1:161", "udp6:[::1]:161"}, {}, &failure);
      // Start() sees only endpoint texts, so the port number is stored here.
      if (slot)
        slot->port_ = 161;
      else if (failure.empty())
        failure = "snmpd did not start";
    }
  }
  if (!slot && error) *error = failure;
  return slot.get();
}

// Gives the one agent on a free loopback port, started by the first caller while others wait on
// the mutex. Callers must not delete it. After five failed attempts the last reason is kept and no
// later call tries again.
SnmpdAgent* SnmpdAgent::Shared(std::string* error) {
  static std::mutex mutex;
  static std::string failure;
  std::lock_guard<std::mutex> lock(mutex);
  std::unique_ptr<SnmpdAgent>& slot = SharedSlot();
  if (!slot && failure.empty()) {
    for (int attempt = 0; attempt < 5 && !slot; ++attempt) {
      std::uint16_t port = FreeLoopbackPort();
      if (port == 0) {
        failure = "no free loopback port";
        break;
      }
      std::string endpoint4 = "udp:127.0.0.1:" + std::to_string(port);
      std::string endpoint6 = "udp6:[::1]:" + std::to_string(port);
      // Drops the message of the attempt before, so that a success on a later try leaves no
      // failure text behind.
      failure.clear();
      slot = Start({endpoint4, endpoint6}, {}, &failure);
      if (slot) slot->port_ = port;
    }
  }
  if (!slot && error) *error = failure;
  return slot.get();
}

// When Launch() fails, the half-started agent is destroyed on return, and its destructor stops the
// process if there is one and removes the folder. That is why Launch() can return early without
// tidying up.
std::unique_ptr<SnmpdAgent> SnmpdAgent::Start(const std::vector<std::string>& endpoints,
                                              const std::vector<std::string>& prefix, std::string* error,
                                              const std::string& data_folder) {
  std::unique_ptr<SnmpdAgent> agent(new SnmpdAgent);
  if (!agent->Launch(endpoints, prefix, data_folder, error)) return nullptr;
  return agent;
}

bool SnmpdAgent::Launch(const std::vector<std::string>& endpoints, const std::vector<std::string>& prefix,
                        const std::string& data_folder, std::string* error) {
  // mkdtemp writes the chosen name over the X's, so this has to be a writable array.
  char folder[] = "/tmp/qv-snmpd-XXXXXX";
  if (!::mkdtemp(folder)) {
    *error = "mkdtemp failed";
    return false;
  }
  // Stored at once so that the destructor removes the folder whichever later step fails.
  folder_ = folder;
  std::string persistent = folder_ + "/persist";
  ::mkdir(persistent.c_str(), 0700);
  {
    // The stream lives in its own block: leaving it closes the file, so snmpd finds the complete
    // configuration.
    std::ofstream conf(folder_ + "/snmpd.conf");
    conf << "# The fixture printer of the network tests.\n"
         << "rocommunity public default\n"
         << "rocommunity6 public default\n"
         << "rwcommunity private default\n"
         << "rwcommunity6 private default\n"
         << "persistentDir " << persistent << "\n";
    // The SNMPv3 users; snmpd keeps their keys in its own persistent folder.
    for (const SnmpdUser* user : {&kMd5DesUser, &kShaAesUser, &kNoAuthUser, &kMd5User, &kShaUser}) {
      conf << "createUser " << user->name;
      // An auth of 0 means no key, 1 means MD5 and other values SHA; priv works the same way with
      // DES and AES.
      if (user->auth != 0) conf << (user->auth == 1 ? " MD5 " : " SHA ") << user->auth_phrase;
      if (user->priv != 0) conf << (user->priv == 1 ? " DES " : " AES ") << user->priv_phrase;
      // The required level is the highest that the user's keys allow. A user with auth 1 and priv
      // 1 gets "rouser <name> priv", one with auth 1 and priv 0 gets "auth", and one with neither
      // gets "noauth".
      conf << "\nrouser " << user->name << (user->priv != 0 ? " priv" : user->auth != 0 ? " auth" : " noauth") << "\n";
    }
    for (const std::string& file : FixtureFiles(data_folder.empty() ? QV_SNMP_AGENT_DATA : data_folder)) {
      std::string root = RootOf(file);
      // Each such line hands the tree under root to the helper program, which is started with the
      // fixture file as its argument.
      if (!root.empty()) conf << "pass_persist " << root << " " << QV_SNMP_PASS_AGENT << " " << file << "\n";
    }
  }
  std::string log = folder_ + "/snmpd.log";
  // The prefix comes first, so a test can run snmpd through another command; an empty one starts
  // snmpd directly.
  std::vector<std::string> args = prefix;
  // With -f snmpd stays in the foreground, so the process id from Spawn() remains the right one to
  // wait for and signal. With -C it reads no configuration but the file named by -c.
  for (const char* a : {"snmpd", "-f", "-C", "-c"}) args.push_back(a);
  args.push_back(folder_ + "/snmpd.conf");
  args.push_back("-Lf");
  args.push_back(log);
  args.push_back("-p");
  args.push_back(folder_ + "/snmpd.pid");
  args.push_back("-I");
  args.push_back(kLeftOutModules);
  for (const std::string& e : endpoints) args.push_back(e);

  // Catches what snmpd or its helpers print outside the log, for use in the failure messages
  // below.
  int out = ::open((folder_ + "/snmpd.out").c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
  pid_t pid = Spawn(args, QuietEnvironment({"SNMP_PERSISTENT_DIR=" + persistent}), out, out, SIGTERM);
  if (out >= 0) ::close(out);
  if (pid < 0) {
    *error = "fork failed";
    return false;
  }
  pid_ = pid;
  // Ready once the log shows the start line; failed when the process ends.
  for (int i = 0; i < 200; ++i) {
    std::string text = ReadFile(log);
    if (text.find("NET-SNMP version") != std::string::npos) return true;
    int status = 0;
    if (::waitpid(pid_, &status, WNOHANG) == pid_) {
      // waitpid has already collected the process; a kept id could by then belong to another one,
      // which the destructor would signal.
      pid_ = -1;
      *error = "snmpd ended: " + text + ReadFile(folder_ + "/snmpd.out");
      return false;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(25));
  }
  *error = "snmpd did not start within 5 s: " + ReadFile(log) + ReadFile(folder_ + "/snmpd.out");
  // The process may still be running here, and pid_ stays set so that the destructor ends it.
  return false;
}

SnmpdAgent::~SnmpdAgent() {
  if (pid_ > 0) {
    ::kill(pid_, SIGTERM);
    int status = 0;
    bool ended = false;
    // Allows about 2 seconds (200 times 10 ms) for an orderly end before SIGKILL, after which the
    // blocking wait collects the process.
    for (int i = 0; i < 200 && !ended; ++i) {
      ended = ::waitpid(pid_, &status, WNOHANG) == pid_;
      if (!ended) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    if (!ended) {
      ::kill(pid_, SIGKILL);
      ::waitpid(pid_, &status, 0);
    }
  }
  // Comes after the process has ended, because a running snmpd could still write into its
  // persistent folder.
  RemoveTree(folder_);
}

// Returns standard output and standard error mixed in one string. *status is the exit code, 127
// when the program could not be executed, and -1 when the pipe or fork failed or a signal ended
// the program. There is no time limit.
std::string RunCommand(const std::string& program, const std::vector<std::string>& arguments, int* status) {
  int pipe_fds[2];
  if (::pipe2(pipe_fds, O_CLOEXEC) != 0) {
    *status = -1;
    return {};
  }
  std::vector<std::string> args = {program};
  args.insert(args.end(), arguments.begin(), arguments.end());
  pid_t pid = Spawn(args, QuietEnvironment({}), pipe_fds[1], pipe_fds[1], SIGKILL);
  ::close(pipe_fds[1]);
  if (pid < 0) {
    ::close(pipe_fds[0]);
    *status = -1;
    return {};
  }
  // The loop ends when the last write end of the pipe is closed, which is why the parent closed
  // its own above. Reading comes before waitpid because a child with more output than the pipe
  // holds would block and never exit.
  std::string out;
  char buffer[4096];
  ssize_t n;
  while ((n = ::read(pipe_fds[0], buffer, sizeof buffer)) > 0) out.append(buffer, static_cast<std::size_t>(n));
  ::close(pipe_fds[0]);
  int wstatus = 0;
  ::waitpid(pid, &wstatus, 0);
  *status = WIFEXITED(wstatus) ? WEXITSTATUS(wstatus) : -1;
  return out;
}

std::string RunNetSnmpTool(const std::string& tool, const std::vector<std::string>& arguments, int* status) {
  // The tool loads no MIBs and prints numeric OIDs in the short form that ParseToolOutput() reads.
  // One retry at 2 seconds each means about 4 seconds until a silent agent counts as a timeout.
  std::vector<std::string> args = {"-m", "", "-M", "/nonexistent", "-Oqn", "-r", "1", "-t", "2"};
  args.insert(args.end(), arguments.begin(), arguments.end());
  return RunCommand(tool, args, status);
}

// Turns a line such as .1.3.6.1.2.1.1.5.0 "printer" into the OID 1.3.6.1.2.1.1.5.0, without the
// leading dot, and the value printer, without the quotes.
std::vector<ToolValue> ParseToolOutput(const std::string& output) {
  std::vector<ToolValue> values;
  std::istringstream lines(output);
  std::string line;
  while (std::getline(lines, line)) {
    std::size_t space = line.find(' ');
    // Lines without a leading dot, such as error messages or the further lines of a multi-line
    // value, are skipped.
    if (line.empty() || line[0] != '.' || space == std::string::npos) continue;
    ToolValue v;
    v.oid = line.substr(1, space - 1);
    v.value = line.substr(space + 1);
    // At least two characters are needed, or a lone quote would count as both the opening and the
    // closing one.
    if (v.value.size() >= 2 && v.value.front() == '"' && v.value.back() == '"')
      v.value = v.value.substr(1, v.value.size() - 2);
    values.push_back(v);
  }
  return values;
}

}  // namespace prnmgr_test
