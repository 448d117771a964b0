// The job-owner information block: its schema, set and get, the override
// rules and the serialized form.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <vector>

#include "common/string_codec.h"
#include "support/fake_model.h"
#include "jobheader/job_owner_info.h"
#include "platform/job_owner_library.h"
#include "platform/layer.h"
#include "platform/library.h"
#include "platform/paths.h"
#include "platform/profile.h"
#include "platform/registry.h"
#include "platform/spooler.h"

namespace Qvpf {
namespace {

// Makes GetUserNameW and GetComputerNameW fail (names longer than their
// buffers).
void FailUserAndHostCalls() {
  // The current profile is read first and written back with two fields changed, so the other
  // values survive. Call this before creating a CJobOwnerInfo: the constructor already fetches
  // both names.
  plat::SystemProfile profile = plat::GetSystemProfile();
  profile.user_name = std::u16string(300, u'u');
  profile.computer_name = std::u16string(40, u'h');
  plat::SetSystemProfile(profile);
}

// Reads four bytes as a little-endian number, whatever the host's byte order. The top byte is cast
// first because it would otherwise be shifted as a signed int, where 0x80 and above do not fit.
// The caller must make sure that at + 3 lies inside the vector.
DWORD Le32(const std::vector<BYTE>& b, std::size_t at) {
  return b[at] | (b[at + 1] << 8) | (b[at + 2] << 16) | (static_cast<DWORD>(b[at + 3]) << 24);
}

TEST(JobOwnerInfo, BufferSizeAndLastOffsetFollowTheSchema) {
  CJobOwnerInfo info;
  // The total is pinned as a number so that a change to the schema shows up here, even if it was
  // made by accident.
  EXPECT_EQ(info.GetBufferSize(), 117357u);
  DWORD type = 0, capacity = 0;
  // Entry 33 is the last one: it answers with its type and capacity, and 34 is refused.
  ASSERT_TRUE(JobOwnerEntrySchema(33, type, capacity));
  EXPECT_EQ(type, kJoiTypeString);
  EXPECT_EQ(capacity, 1041u);
  EXPECT_FALSE(JobOwnerEntrySchema(34, type, capacity));
}

// The size adds up from a 16-byte header and three entries, each with 12 bytes for id, type and
// length before its data. That is 16 + (12 + 12) + (12 + 12) + (12 + 2092) = 2168.
TEST(JobOwnerInfo, NewBlockWithFailingNameCallsSerializesTo2168Bytes) {
  FailUserAndHostCalls();
  CJobOwnerInfo info;
  EXPECT_EQ(info.GetString(kJoiUserName), "UnknownUser");
  EXPECT_EQ(info.GetString(kJoiHostName), "UnknownHost");
  // The filler 0xEE differs from the zeros a block contains, so bytes that were never written
  // cannot pass for correct ones.
  std::vector<BYTE> out(4096, 0xEE);
  ASSERT_EQ(info.Serialize(out.data(), out.size()), 2168u);
  // The first twelve header bytes in little-endian order: the magic, then version 2, then the
  // entry count 3.
  const BYTE head[] = {0x49, 0x4A, 0x76, 0x51, 0x02, 0, 0, 0, 0x03, 0, 0, 0};
  EXPECT_EQ(std::memcmp(out.data(), head, sizeof(head)), 0);
  // The length field leaves out the header itself: 2168 - 16 = 2152.
  EXPECT_EQ(Le32(out, 12), 2152u);
  // Entries in ascending id order: 3 (12 bytes of text), 5, 16.
  EXPECT_EQ(Le32(out, 16), 3u);
  EXPECT_EQ(Le32(out, 20), kJoiTypeString);
  EXPECT_EQ(Le32(out, 24), 12u);
  EXPECT_EQ(std::memcmp(&out[28], "UnknownUser\0", 12), 0);
  // The first entry starts at 16 and takes 12 + 12 bytes, so the second begins at 40 and, being
  // the same size, ends at 64.
  EXPECT_EQ(Le32(out, 40), 5u);
  EXPECT_EQ(Le32(out, 64), 16u);
  // An entry's length stands 8 bytes after its start, here 64 + 8.
  EXPECT_EQ(Le32(out, 72), 2092u);

  // One byte too few is enough for a refusal. The first byte must still hold the filler, since the
  // size has to be checked before anything is written.
  std::vector<BYTE> small(2167, 0xEE);
  EXPECT_EQ(info.Serialize(small.data(), small.size()), 0u);
  EXPECT_EQ(small[0], 0xEE);
}

TEST(JobOwnerInfo, InitBufferTakesTheLoginAndComputerNames) {
  CJobOwnerInfo info;  // profile defaults: "user", "QVHOST"
  EXPECT_EQ(info.GetString(kJoiUserName), "user");
  EXPECT_EQ(info.GetString(kJoiHostName), "QVHOST");
}

TEST(JobOwnerInfo, RoundTripKeepsEveryEntry) {
  CJobOwnerInfo sender;
  ASSERT_TRUE(sender.SetString(kJoiDocumentName, "Report"));
  ASSERT_TRUE(sender.SetString(kJoiJobType, "SecurePrint"));
  WORD nup = 4;
  ASSERT_TRUE(sender.SetBytes(kJoiNupCount, &nup, 2));
  DWORD job = 77;
  ASSERT_TRUE(sender.SetBytes(kJoiJobId, &job, 4));
  // The size is asked for first and the buffer made to fit exactly, so this also checks that the
  // announced and the written size agree.
  std::vector<BYTE> block(sender.GetSerializedSize());
  ASSERT_EQ(sender.Serialize(block.data(), block.size()), block.size());

  // From here on a new block would start with UnknownUser. Reading "user" from the receiver then
  // proves that the name came out of the serialized data and not from its own constructor.
  FailUserAndHostCalls();
  CJobOwnerInfo receiver;
  ASSERT_TRUE(receiver.Deserialize(block.data(), block.size()));
  EXPECT_EQ(receiver.GetString(kJoiDocumentName), "Report");
  EXPECT_EQ(receiver.GetString(kJoiJobType), "SecurePrint");
  EXPECT_EQ(receiver.GetString(kJoiUserName), "user");
  EXPECT_EQ(receiver.GetWord(kJoiNupCount), 4);
  EXPECT_EQ(receiver.GetDword(kJoiJobId), 77u);
}

// Builds a serialized block by hand, so that tests can feed in headers and entries the real
// serializer would not write. The entry count comes from the list.
std::vector<BYTE> Block(DWORD version, std::vector<std::vector<BYTE>> entries) {
  std::vector<BYTE> b;
  auto put = [&](DWORD v) {
    for (int i = 0; i < 4; ++i) b.push_back(static_cast<BYTE>(v >> (8 * i)));
  };
  put(kJoiMagic);
  put(version);
  put(static_cast<DWORD>(entries.size()));
  // This is the length field, left at zero rather than computed. The "good" case below still
  // expects success, so Deserialize must go by the size it is given.
  put(0);
  for (auto& e : entries) b.insert(b.end(), e.begin(), e.end());
  return b;
}

// The length is a separate argument and is not checked against the data, which lets a case claim
// 70 bytes while supplying 7.
std::vector<BYTE> Entry(DWORD id, DWORD type, const std::string& data, DWORD length) {
  std::vector<BYTE> e;
  for (DWORD v : {id, type, length}) {
    for (int i = 0; i < 4; ++i) e.push_back(static_cast<BYTE>(v >> (8 * i)));
  }
  e.insert(e.end(), data.begin(), data.end());
  return e;
}

TEST(JobOwnerInfo, DeserializeRefusesAndSkipsWhatDoesNotFit) {
  struct Case {
    const char* name;
    std::vector<BYTE> block;
    bool result;
    std::string doc_name;  // entry 2 afterwards
  };
  // The explicit count of 7 keeps the terminating zero in the string; without it the constructor
  // would stop at six characters and make a different case.
  const std::string report("Report\0", 7);
  // A wrong version fails the whole call. A bad entry is only left out and the call still
  // succeeds: the unknown id 40 and the oversized entry 8 do not keep entry 2 behind them from
  // being read. A string entry must include its zero, and one that claims more bytes than remain
  // is not taken.
  std::vector<Case> cases = {
      {"version 3", Block(3, {Entry(2, 4, report, 7)}), false, ""},
      {"good", Block(2, {Entry(2, 4, report, 7)}), true, "Report"},
      {"id outside the schema", Block(2, {Entry(40, 4, report, 7), Entry(2, 4, report, 7)}), true, "Report"},
      {"text without its zero", Block(2, {Entry(2, 4, "Report", 6)}), true, ""},
      {"entry running past the end", Block(2, {Entry(2, 4, report, 70)}), true, ""},
      {"above the capacity", Block(2, {Entry(8, 1, "abc", 3), Entry(2, 4, report, 7)}), true, "Report"},
  };
  for (auto& c : cases) {
    CJobOwnerInfo info;
    EXPECT_EQ(info.Deserialize(c.block.data(), c.block.size()), c.result) << c.name;
    EXPECT_EQ(info.GetString(kJoiDocumentName), c.doc_name) << c.name;
  }
  CJobOwnerInfo info;
  // Three bytes cannot hold even the magic, so the size must be tested before any header field is
  // read.
  std::vector<BYTE> shortBlock = {0x49, 0x4A, 0x76};
  EXPECT_FALSE(info.Deserialize(shortBlock.data(), shortBlock.size()));
}

TEST(JobOwnerInfo, OverridesYieldToTheOutsideToolExceptUserAndDocument) {
  CJobOwnerInfo info;
  BYTE record[kOverrideDocNameOffset + 1041] = {};
  // 0x7F sets the seven lowest flag bits, which marks the override texts as present, also those
  // left empty here.
  WORD flags = 0x7F;
  std::memcpy(record, &flags, 2);
  std::strcpy(reinterpret_cast<char*>(record + 2), "owner");
  // The texts start behind the two flag bytes. Five fields of kOverrideTextSize come before the
  // user name, and the document name has an offset of its own.
  std::strcpy(reinterpret_cast<char*>(record + 2 + 5 * kOverrideTextSize), "bob");
  std::strcpy(reinterpret_cast<char*>(record + kOverrideDocNameOffset), "Doc");
  ASSERT_TRUE(info.SetOverrides(record));
  std::u16string text;
  // The size argument matches two bytes per character: 130 for 65 characters here, 522 for 261 in
  // the user and document name calls.
  EXPECT_TRUE(info.GetOverrideString(kJoiOverrideJobOwner, text, 130));
  EXPECT_EQ(text, u"owner");

  BYTE account[kAccountRecordSize] = {};
  // The flag in the account record decides the outcome: the job-owner override, accepted a moment
  // ago, is now refused while the record of overrides itself is unchanged.
  SetAccountFlags(account, kAccFlagOutsideTool);
  ASSERT_TRUE(info.SetBytes(kJoiAccountRecord, account, sizeof(account)));
  EXPECT_FALSE(info.GetOverrideString(kJoiOverrideJobOwner, text, 130));
  // Clears the earlier result, so that "bob" must come from the next call.
  text.clear();
  EXPECT_TRUE(info.GetOverrideString(kJoiOverrideUserName, text, 522));
  EXPECT_EQ(text, u"bob");
  EXPECT_TRUE(info.GetOverrideString(kJoiOverrideDocumentName, text, 522));
  EXPECT_EQ(text, u"Doc");
  // kJoiDocumentName is the ordinary entry, not an override, so the call refuses it although the
  // override for the document name is set.
  EXPECT_FALSE(info.GetOverrideString(kJoiDocumentName, text, 522));
}

// The record is the render core's 850-byte job-owner block: each text is
// read within its own field, the login and document names within their
// 261 bytes, whatever bytes follow.
TEST(JobOwnerInfo, OverrideTextsAreReadWithinTheirFields) {
  BYTE record[kOverrideRecordSize];
  // Filling the record with one letter removes each terminating zero. A reader that looks for the
  // end of a text would run on into the neighbouring field, and the lengths below would come out
  // too large. The flags are written afterwards because they share these bytes.
  std::memset(record, 'x', sizeof record);  // no field ends
  const WORD flags = 0x7F;
  std::memcpy(record, &flags, 2);
  CJobOwnerInfo info;
  ASSERT_TRUE(info.SetOverrides(record));
  const struct {
    DWORD entry;
    std::size_t length;
  } cases[] = {{kJoiOverrideJobOwner, 65}, {kJoiOverrideDomainId, 65}, {kJoiOverrideUserName, 261},
               {kJoiOverrideDocumentName, 261}};
  for (const auto& c : cases) EXPECT_EQ(info.GetString(c.entry), std::string(c.length, 'x')) << c.entry;

  // A login name of 100 characters is kept whole.
  std::memset(record, 0, sizeof record);
  // The memset has cleared the flags as well, so they must be set again before the record is used.
  std::memcpy(record, &flags, 2);
  // 100 characters exceed the 65 of the short fields. If the user name were read with their limit,
  // it would come back cut.
  std::memset(record + kOverrideUserNameOffset, 'u', 100);
  ASSERT_TRUE(info.SetOverrides(record));
  std::u16string text;
  EXPECT_TRUE(info.GetOverrideString(kJoiOverrideUserName, text, 522));
  EXPECT_EQ(text, std::u16string(100, u'u'));
}

TEST(JobOwnerInfo, SystemLoginWithoutDefaultLogonUserIsUnknownUser) {
  plat::SystemProfile profile = plat::GetSystemProfile();
  profile.user_name = u"SYSTEM";
  plat::SetSystemProfile(profile);
  CJobOwnerInfo info;
  // Without a printer handle the login name is still worked out, so this path can be tested with
  // no spooler set up.
  info.FillJobEnvironment(nullptr);
  EXPECT_EQ(info.GetString(kJoiUserName), "UnknownUser");

  // With a default logon user in the registry, the same block is filled again and must replace
  // UnknownUser by alice.
  ASSERT_TRUE(plat::registry::SetString(u"HKLM\\SOFTWARE\\Microsoft\\Windows NT\\CurrentVersion\\Winlogon",
                                        u"DefaultUserName", u"alice"));
  info.FillJobEnvironment(nullptr);
  EXPECT_EQ(info.GetString(kJoiUserName), "alice");
}

TEST(JobOwnerInfo, FillFromSettingsEncodesSecretsAndReadsTheNupCount) {
  test::FakeModel model;
  // 5Up is not accepted as a count and ends as 1 in the two-byte entry.
  model.Set("MultipleUp", "5Up");
  model.Set("AccountMode", "User");
  model.SetWide("JobOwnerName_User", u"Ann");
  model.SetWide("JobOwnerNamePassword_User", u"pw");
  model.SetWide("SecurePrintPasscode", u"1234");
  model.Set("AccountPopup_User", "On");
  model.Set("AccountSpecify", "JobOwner");
  // Longer than the account record's field on purpose: of the 100 characters, 64 are expected back
  // at the end of the test.
  model.SetWide("DomainID_Popup", std::u16string(100, u'd'));
  CJobOwnerInfo info;
  info.SetDeviceModel(&model);
  info.FillJobEnvironment(nullptr);
  EXPECT_EQ(info.GetWord(kJoiNupCount), 1);
  // No JobType is set in this test, so NormalPrint is the value used when the setting is missing.
  EXPECT_EQ(info.GetString(kJoiJobType), "NormalPrint");
  EXPECT_EQ(info.GetString(kJoiJobOwnerName), "Ann");
  // The passcode must be stored in its encoded form, never as typed. For the password the next
  // line checks just that the plain text is gone.
  EXPECT_EQ(info.GetString(kJoiSecurePasscode), ScrambleAndEncodeBase64("1234"));
  EXPECT_NE(info.GetString(kJoiJobOwnerPassword), "pw");
  BYTE record[kAccountRecordSize];
  ASSERT_TRUE(info.GetAccountBlob(record));
  EXPECT_EQ(AccountFlags(record), kAccFlagPopup);
  EXPECT_EQ(AccountText(record, kAccJobOwnerName), u"Ann");
  EXPECT_EQ(AccountText(record, kAccPopupDomainId), std::u16string(64, u'd'));  // cut to its field
}

// The block is filled again for each document: a setting emptied since the
// previous one empties its entry instead of sending the old name or secret.
TEST(JobOwnerInfo, AnEmptiedSettingEmptiesItsEntryOnTheNextFill) {
  // The wide-string setting to change and the entry it ends up in. The loop runs the same two
  // fills for each pair.
  struct Case {
    const char* feature;
    DWORD id;
  };
  const Case cases[] = {
      {"JobOwnerName_User", kJoiJobOwnerName},     {"JobOwnerNamePassword_User", kJoiJobOwnerPassword},
      {"SecurePrintUserID", kJoiSecureUserId},     {"SecurePrintPasscode", kJoiSecurePasscode},
      {"EMailAddress", kJoiMailAddress},
  };
  for (const Case& c : cases) {
    test::FakeModel model;
    model.Set("AccountMode", "User");
    model.Set("MailNotify", "On");
    model.SetWide(c.feature, u"1234");
    CJobOwnerInfo info;
    info.SetDeviceModel(&model);
    info.FillFromSettings();
    // Proves that the first fill stored something; otherwise the empty result later would mean
    // nothing. The comparison is with an empty text and not with "1234", because the password and
    // the passcode are stored encoded.
    ASSERT_NE(info.GetString(c.id), "") << c.feature;
    model.SetWide(c.feature, u"");
    info.FillFromSettings();
    // GetString answers with an empty text for an entry that was never set as well, so IsSet and
    // the size are needed to show that the entry exists and was emptied.
    EXPECT_TRUE(info.IsSet(c.id)) << c.feature;
    EXPECT_EQ(info.GetString(c.id), "") << c.feature;
    EXPECT_EQ(info.GetValueSize(c.id), 1u) << c.feature;  // just the terminating zero
  }
  // A user ID too long for its entry does not leave the previous one either.
  test::FakeModel model;
  model.SetWide("SecurePrintUserID", u"alice");
  CJobOwnerInfo info;
  info.SetDeviceModel(&model);
  info.FillFromSettings();
  ASSERT_EQ(info.GetString(kJoiSecureUserId), "alice");
  // The entry holds 257 bytes including the zero, so 300 characters are refused. The fill must
  // still clear alice; keeping it would attach the previous user's ID to this job.
  model.SetWide("SecurePrintUserID", std::u16string(300, u'b'));
  info.FillFromSettings();
  EXPECT_EQ(info.GetString(kJoiSecureUserId), "");
}

TEST(JobOwnerInfo, SetWideStringStoresAnEmptyTextAndRefusesOneTooLong) {
  CJobOwnerInfo info;
  ASSERT_TRUE(info.SetWideString(kJoiSecureUserId, u"alice"));
  EXPECT_TRUE(info.SetWideString(kJoiSecureUserId, u""));
  EXPECT_EQ(info.GetValueSize(kJoiSecureUserId), 1u);
  // The largest text that fits: 256 characters plus the zero fill the entry exactly, and one more
  // is refused on the next line.
  EXPECT_TRUE(info.SetWideString(kJoiSecureUserId, std::u16string(256, u'a')));  // 257 bytes with the zero
  EXPECT_FALSE(info.SetWideString(kJoiSecureUserId, std::u16string(257, u'a')));
  EXPECT_FALSE(info.SetWideString(kJoiNupCount, u""));  // not a string entry
}

TEST(JobOwnerInfo, JobOwnerNameFromTheHelperLibrary) {
  const std::u16string helper = u"C:\\Drivers\\qv\\qvdh.dll";
  const std::string posix = plat::MapPath(helper);
  std::filesystem::create_directories(std::filesystem::path(posix).parent_path());
  // The helper library is copied to the place where the mapped Windows path points. The directory
  // has to exist first, and overwriting lets the test run again over files left from an earlier
  // run.
  std::filesystem::copy_file(QV_JOB_OWNER_LIBRARY_PATH, posix, std::filesystem::copy_options::overwrite_existing);
  // The attribute set further down gives a bare file name, so the library is looked for next to
  // this file; both paths therefore share the C:\Drivers\qv directory.
  plat::SetExecutableFileName(u"C:\\Drivers\\qv\\qvui.dll");
  test::FakeModel model;
  CJobOwnerInfo info;
  info.SetDeviceModel(&model);
  info.FillJobOwnerName();  // no "*DHDLL:": nothing changes
  EXPECT_FALSE(info.IsSet(kJoiJobOwnerVjcl));
  EXPECT_FALSE(info.IsSet(kJoiHostAddressAttr));
  // Naming the library is what switches the feature on. The mode and the host address are also set
  // before the second call, because that call reads them.
  model.globals_["*DHDLL:"] = "qvdh.dll";
  model.Set("SpecifyJobOwnerName_Admin", "LoginName");
  plat::jobowner::SetHostAddress("192.0.2.7");
  info.FillJobOwnerName();
  // The login user and computer of the system profile.
  EXPECT_EQ(info.GetString(kJoiJobOwnerVjcl), "@JOAU=user\\QVHOST");
  EXPECT_EQ(info.GetString(kJoiHostAddressAttr), "@HOAD=192.0.2.7");
}

// A printer with a job whose document name is `name`; the job's id in `job`.
HANDLE PrinterWithJob(const std::u16string& name, DWORD& job) {
  // The order follows the spooler's own dependencies: driver, printer that names it, handle, then
  // the job. The caller owns the handle and must end the document and close the printer.
  plat::spooler::DriverSpec driver;
  driver.name = u"Owner Test Driver";
  EXPECT_TRUE(plat::spooler::InstallDriverFiles(driver, {}));
  plat::spooler::PrinterSpec spec;
  spec.name = u"Owner Test";
  spec.driver = driver.name;
  spec.port = u"IP_192.0.2.7";
  EXPECT_TRUE(plat::spooler::AddPrinter(spec));
  HANDLE printer = nullptr;
  EXPECT_TRUE(OpenPrinterW(const_cast<LPWSTR>(spec.name.c_str()), &printer, nullptr));
  // DOC_INFO_1W takes a pointer to writable text, so the name is copied into a local string that
  // outlives the call.
  std::u16string doc = name;
  DOC_INFO_1W info{doc.data(), nullptr, nullptr};
  // StartDocPrinterW returns the id of the new job, and 0 if it failed.
  job = StartDocPrinterW(printer, 1, reinterpret_cast<LPBYTE>(&info));
  EXPECT_NE(job, 0u);
  return printer;
}

TEST(JobOwnerInfo, JobEnvironmentFromTheSpooler) {
  for (bool utf8 : {false, true}) {
    DWORD job = 0;
    HANDLE printer = PrinterWithJob(std::u16string(300, u'd'), job);
    CJobOwnerInfo info;
    // The mode must be chosen before the fill, since it changes where the document name is cut:
    // 300 characters come out as 260 normally and as 261 in UTF-8 mode.
    info.SetUtf8Mode(utf8);
    // The job id goes in first, as it tells the fill which of the printer's jobs to read the name
    // from.
    info.SetBytes(kJoiJobId, &job, sizeof(job));
    info.FillJobEnvironment(printer);
    EXPECT_EQ(info.GetString(kJoiDocumentName), std::string(utf8 ? 261 : 260, 'd')) << utf8;
    EXPECT_EQ(info.GetString(kJoiPrinterName), "Owner Test");
    EXPECT_EQ(info.GetString(kJoiPortName), "IP_192.0.2.7");
    EXPECT_EQ(info.GetDword(kJoiJobId), job);
    // The document is ended while the handle is still open; after ClosePrinter the handle may no
    // longer be used.
    EndDocPrinter(printer);
    ClosePrinter(printer);
    // Removes the driver and printer, so the second round can install them again under the same
    // names.
    plat::ResetAll();
  }
}

TEST(JobOwnerInfo, WithoutBufferAnswersEmpty) {
  CJobOwnerInfo info;
  // The constructor has already stored a user name. After the release it must read as empty, which
  // shows that the getters check for the missing buffer.
  info.Release();
  EXPECT_FALSE(info.SetString(kJoiDocumentName, "x"));
  EXPECT_EQ(info.GetString(kJoiUserName), "");
  EXPECT_EQ(info.GetValueSize(kJoiUserName), 0u);
  BYTE out[64];
  EXPECT_EQ(info.Serialize(out, sizeof(out)), 0u);
  const std::string report("Report\0", 7);
  // The same bytes are accepted as the "good" case above, so the refusal is due to the released
  // buffer alone; Deserialize does not allocate a new one.
  auto block = Block(2, {Entry(2, 4, report, 7)});
  EXPECT_FALSE(info.Deserialize(block.data(), block.size()));
}

}  // namespace
}  // namespace Qvpf
