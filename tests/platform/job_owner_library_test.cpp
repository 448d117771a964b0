// The job-owner library's stand-in, as the plug-ins reach it: "qvdh.dll"
// loaded by name and its five entries looked up by name.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/job_owner_library.h"
#include "platform/layer.h"
#include "platform/library.h"
#include "platform/network.h"
#include "platform/profile.h"

namespace {

using FromInputFn = int (*)(WORD, const WCHAR*, WORD, void*, char*, WORD*, WORD*);
using FromUserHostFn = int (*)(WORD, WORD, void*, char*, WORD*, WORD*);
using OutputFn = int (*)(char*, WORD*, WORD*);
using IsValidFn = int (*)(const WCHAR*, int);

// Exercises the entries of a job-owner DLL that is loaded by name. A Library object loads the
// module, looks up five functions in it and frees it on destruction, so the pointers serve just as
// long as the object lives. The tests assert Bound() first, since a failed load or lookup leaves
// null pointers. Ask hands one entry a buffer and its size and collects the outcome in an Answer
// for comparison. The system profile, the network host and the address override are layer state
// that these tests set before asking.
struct Library {
  HMODULE module = LoadLibraryW(u"qvdh.dll");
  // Default member initializers run in declaration order, so module is set by the time Find reads
  // it here. It must stay declared above the function pointers.
  IsValidFn is_valid = Find<IsValidFn>("DHIsValidJobOwnerStringCodeAndLengthW");
  FromInputFn from_input = Find<FromInputFn>("DHGetVJCLStringOfJobOwnerFromInputW");
  FromUserHostFn from_user_host = Find<FromUserHostFn>("DHGetVJCLStringOfJobOwnerStringFromUserHostName");
  OutputFn host_address = Find<OutputFn>("DHGetVJCLStringOfHostAddress");
  OutputFn nup = Find<OutputFn>("DHGetVJCLStringOfNup");
  ~Library() {
    if (module) FreeLibrary(module);
  }
  template <class T>
  T Find(const char* name) const {
    // A failed load gives null for the lookup, so Bound() reports both kinds of failure the same
    // way.
    return module ? reinterpret_cast<T>(GetProcAddress(module, name)) : nullptr;
  }
  bool Bound() const { return is_valid && from_input && from_user_host && host_address && nup; }
};

// One answer of an output entry.
struct Answer {
  int result = -1;
  std::string text;
  WORD size = 0;
  // Starts at a value other than the 0 that a successful call must leave, so a passing check shows
  // that the entry wrote it.
  WORD extra = 7;
};

// Runs one entry with a buffer of the given capacity. The size field goes in as the capacity and
// comes back as whatever the entry stored there.
template <class Call>
Answer Ask(WORD capacity, Call call) {
  // At least one element is allocated, so element 0 can be read even for capacity 0. The 'x'
  // filling holds no NUL: an entry that refuses without ending the text would yield a run of x and
  // fail the comparison with "".
  std::vector<char> buffer(capacity ? capacity : 1, 'x');
  Answer answer;
  answer.size = capacity;
  answer.result = call(buffer.data(), &answer.size, &answer.extra);
  // strnlen stops at the end of the buffer when no NUL was written.
  answer.text.assign(buffer.data(), strnlen(buffer.data(), buffer.size()));
  return answer;
}

TEST(JobOwnerLibrary, AnEnteredNameBecomesTheOwnerAttribute) {
  Library lib;
  ASSERT_TRUE(lib.Bound());
  const struct {
    std::u16string name;
    int result;
    std::string text;
  } cases[] = {
      {u"alice", 1, "@JOAU=alice"},
      {u"Zo\u00eb", 1, "@JOAU=Zo\xc3\xab"},                                 // UTF-8
      {std::u16string(32, u'n'), 1, "@JOAU=" + std::string(32, 'n')},      // the longest
      {std::u16string(33, u'n'), 0, ""},                                   // one unit too long
      {u"", 0, ""},
      {u"  \u3000", 0, ""},                                                // blanks only
      {u"a\"b", 0, ""},                                                    // would end the job line's value
      {u"a\\b", 0, ""},
      {u"a\nb", 0, ""},
  };
  for (const auto& c : cases) {
    // The longest accepted name needs 6 + 32 bytes and a NUL, 39 in all, so 257 never refuses for
    // lack of room and a 0 here comes from the name itself.
    const Answer a = Ask(257, [&](char* buffer, WORD* size, WORD* extra) {
      return lib.from_input(plat::jobowner::kCode, c.name.c_str(), plat::jobowner::kKind, nullptr, buffer, size,
                            extra);
    });
    EXPECT_EQ(a.result, c.result) << c.text;
    EXPECT_EQ(a.text, c.text);
    // The validity check takes the length in UTF-16 units without the NUL and must agree with
    // from_input on each case.
    EXPECT_EQ(lib.is_valid(c.name.c_str(), static_cast<int>(c.name.size())), c.result) << c.text;
    if (c.result == 1) {
      EXPECT_EQ(a.size, c.text.size());
      EXPECT_EQ(a.extra, 0);
    }
  }
  // Another code or kind is refused.
  for (const std::pair<WORD, WORD>& code_kind : {std::pair<WORD, WORD>{4, 1}, {5, 2}}) {
    // The first pair changes just the code and the second just the kind; 5 with 1 is accepted
    // elsewhere in these tests, so each argument is shown to be checked on its own.
    const Answer a = Ask(257, [&](char* buffer, WORD* size, WORD* extra) {
      return lib.from_input(code_kind.first, u"alice", code_kind.second, nullptr, buffer, size, extra);
    });
    EXPECT_EQ(a.result, 0);
    EXPECT_EQ(a.text, "");
  }
}

TEST(JobOwnerLibrary, ATextThatDoesNotFitIsRefusedWithTheSizeItNeeds) {
  Library lib;
  ASSERT_TRUE(lib.Bound());
  // "@JOAU=alice" is 11 bytes: 12 with its NUL.
  for (const auto& [capacity, result] : {std::pair<WORD, int>{11, 0}, {12, 1}}) {
    const Answer a = Ask(capacity, [&](char* buffer, WORD* size, WORD* extra) {
      return lib.from_input(5, u"alice", 1, nullptr, buffer, size, extra);
    });
    EXPECT_EQ(a.result, result) << capacity;
    EXPECT_EQ(a.text, result ? "@JOAU=alice" : "") << capacity;
    // The size means two things: bytes written without the NUL on success (11), bytes needed with
    // it on refusal (12).
    EXPECT_EQ(a.size, result ? 11 : 12) << capacity;
  }
}

TEST(JobOwnerLibrary, TheLoginOwnerIsTheUserAndTheComputer) {
  Library lib;
  ASSERT_TRUE(lib.Bound());
  plat::SystemProfile profile = plat::GetSystemProfile();
  profile.user_name = u"erin";
  profile.computer_name = u"DESK7";
  plat::SetSystemProfile(profile);
  Answer a = Ask(257, [&](char* buffer, WORD* size, WORD* extra) {
    return lib.from_user_host(5, 1, nullptr, buffer, size, extra);
  });
  EXPECT_EQ(a.result, 1);
  EXPECT_EQ(a.text, "@JOAU=erin\\DESK7");
  // A user name the job line cannot carry is refused.
  profile.user_name = u"er\"in";
  // The same bound entry is asked again without reloading, so it has to read the profile at call
  // time.
  plat::SetSystemProfile(profile);
  a = Ask(257, [&](char* buffer, WORD* size, WORD* extra) {
    return lib.from_user_host(5, 1, nullptr, buffer, size, extra);
  });
  EXPECT_EQ(a.result, 0);
  EXPECT_EQ(a.text, "");
}

TEST(JobOwnerLibrary, TheHostAddressIsTheFirstRoutableIPv4AddressOfAnAdapter) {
  Library lib;
  ASSERT_TRUE(lib.Bound());
  // Builds an adapter from address literals. The parse result is dereferenced unchecked, so the
  // literals must be well formed.
  auto adapter = [](DWORD type, bool up, std::vector<const char*> addresses) {
    plat::NetworkAdapter a;
    a.type = type;
    a.up = up;
    for (const char* text : addresses) a.addresses.push_back({*plat::IpAddress::Parse(text), 24});
    return a;
  };
  plat::NetworkHost host;
  host.host_name = "desk7";
  host.adapters = {adapter(plat::kIfTypeSoftwareLoopback, true, {"127.0.0.1"}),
                   adapter(plat::kIfTypeEthernet, false, {"203.0.113.9"}),  // down
                   adapter(plat::kIfTypeEthernet, true, {"fe80::1", "169.254.3.4", "192.0.2.7"})};
  plat::SetNetworkHost(host);
  // The entry has the three parameters that Ask supplies, so it is passed without a lambda. Each
  // ask() is a new call into the library.
  auto ask = [&] { return Ask(257, lib.host_address); };
  EXPECT_EQ(ask().text, "@HOAD=192.0.2.7");
  EXPECT_EQ(ask().result, 1);
  plat::jobowner::SetHostAddress("198.51.100.4");
  EXPECT_EQ(ask().text, "@HOAD=198.51.100.4");
  plat::jobowner::SetHostAddress("");
  EXPECT_EQ(ask().result, 0);
  plat::jobowner::SetHostAddress(std::nullopt);
  // Without the third adapter a loopback and a down adapter remain, and neither supplies an
  // address.
  host.adapters.pop_back();
  plat::SetNetworkHost(host);
  EXPECT_EQ(ask().result, 0);
  EXPECT_EQ(ask().text, "");
  // The stand-in makes no N-up text.
  EXPECT_EQ(Ask(257, lib.nup).result, 0);
  const std::vector<std::string>& calls = plat::jobowner::Calls();
  ASSERT_FALSE(calls.empty());
  // The front record must be this test's first ask(), so the list may hold nothing from earlier
  // tests.
  EXPECT_EQ(calls.front(), "HostAddress -> @HOAD=192.0.2.7");
  EXPECT_EQ(calls.back(), "Nup -> refused");
}

}  // namespace
