// A printer for the settings escape's tests: installed with a description,
// its global DEVMODE holding a default private section, and helpers that
// build request blocks and send them to a session.
#pragma once

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "ddm/app_settings_session.h"
#include "ddm/ddm_test_util.h"
#include "support/escape_devmode.h"

namespace qvtest {

inline constexpr char16_t kEscapePrinter[] = u"QV Final Solutions printer";

// A request block: header then `data_size` bytes of data (or the given data).
struct Request {
  std::vector<BYTE> bytes;
  // The 16-byte header holds the result at offset 0, the class at 4, the command at 6, the
  // argument at 8 and the size at 12. Data shorter than `size` is padded with zeros; longer data
  // is kept whole, so the header can name fewer bytes than really follow it.
  Request(uint16_t request_class, uint16_t command, int32_t argument, uint32_t size, std::vector<BYTE> data = {}) {
    if (data.size() < size) data.resize(size, 0);
    bytes.assign(16, 0);
    // A block that comes back without an answer still reads 12345, which sets it apart from a
    // result of 0 or 1.
    const int32_t unset = 12345;
    std::memcpy(bytes.data(), &unset, 4);
    std::memcpy(bytes.data() + 4, &request_class, 2);
    std::memcpy(bytes.data() + 6, &command, 2);
    std::memcpy(bytes.data() + 8, &argument, 4);
    std::memcpy(bytes.data() + 12, &size, 4);
    bytes.insert(bytes.end(), data.begin(), data.end());
  }
  int32_t result() const {
    int32_t r;
    std::memcpy(&r, bytes.data(), 4);
    return r;
  }
  uint32_t size() const {
    uint32_t s;
    std::memcpy(&s, bytes.data() + 12, 4);
    return s;
  }
  BYTE* data() { return bytes.data() + 16; }
  std::vector<BYTE> Data() const { return {bytes.begin() + 16, bytes.end()}; }
};

// Copies the characters without a terminating zero.
inline std::vector<BYTE> Text(const std::string& text) { return {text.begin(), text.end()}; }

class EscapePrinter {
 public:
  explicit EscapePrinter(const std::string& description) : printer_("*RegSubKey: \"QV\\Escape Test\"\n" + description) {
    // The DEVMODE is built from the printer's own handle, core and description, so printer_ has to
    // be constructed before this body runs.
    const std::vector<BYTE> devmode =
        BuildWholeDevmode(printer_.handle(), printer_.core(), printer_.description());
    EXPECT_FALSE(devmode.empty());
    devmode_length_ = static_cast<DWORD>(devmode.size());
    EXPECT_TRUE(plat::spooler::SetGlobalDevmode(kEscapePrinter, devmode));
  }
  HANDLE handle() const { return printer_.handle(); }
  IPrintCoreHelper* core() const { return printer_.core(); }
  DWORD devmode_length() const { return devmode_length_; }

  // Opens (mode 0 or 1) and begins a session.
  std::unique_ptr<Qvpf::AppSettingsSession> Begun(int mode = 0, bool postscript = false) {
    Request open(0, 1000, mode, 0);
    auto session = Qvpf::OpenAppSettingsSession(handle(), core(), Qvpf::kAppSettingsEscape, open.bytes.data(),
                                                static_cast<DWORD>(open.bytes.size()));
    EXPECT_NE(session, nullptr);
    // ASSERT_* cannot leave a function that returns a value, so a failed open is recorded above
    // and then returned as null.
    if (!session) return nullptr;
    EXPECT_EQ(open.result(), 1);
    Request begin(0, 1001, 0, 0);
    // `postscript` reaches this request alone; later calls to Send pass their own. A failed begin
    // is recorded, but the session is still returned.
    EXPECT_EQ(Send(*session, begin, postscript), 1);
    return session;
  }
  // The answer is written into the request's own bytes, so a Request sent twice starts its second
  // trip with the first result.
  int32_t Send(Qvpf::AppSettingsSession& session, Request& request, bool postscript = false) {
    EXPECT_TRUE(Qvpf::HandleAppSettingsEscape(&session, core(), Qvpf::kAppSettingsEscape, request.bytes.data(),
                                              static_cast<DWORD>(request.bytes.size()), postscript));
    return request.result();
  }

 private:
  InstalledPrinter printer_;
  DWORD devmode_length_ = 0;
};

}  // namespace qvtest
