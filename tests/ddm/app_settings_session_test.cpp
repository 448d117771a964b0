// The settings escape's sessions: the dispatcher's checks, Begin and End,
// the whole DEVMODE, font substitutions, the hidden-watermark blob, and the
// watermark and margin requests.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>

#include "common/printer_data.h"
#include "common/user_registry.h"
#include "ddm/app_settings_services.h"
#include "ddm/app_settings_test_util.h"
#include "ddm/device_model_mgr_ddm.h"
#include "platform/kernel.h"
#include "platform/spooler.h"

namespace {

using qvtest::Request;
using qvtest::Text;
using Bytes = std::vector<BYTE>;

std::string IntFeature(const std::string& keyword, int value = 0) {
  return qvtest::FeatureText(keyword,
                             {"*OEMDataType: OEMDM_MUST", "*InputType: Integer", "*DataType: DWORD", "*MinValue: 0",
                              "*MaxValue: 100000", "*DefaultOption: " + std::to_string(value)});
}

// The margin tests name papers by their number as text: "9" for A4 and "1" for Letter. Two entries
// can be tied to a paper, with NotDefined marking a free one, so a third store has nowhere to go.
// The default x of wmText is what the predefined watermarks carry.
std::string Description(const std::string& orientation = "Landscape") {
  std::string text =
      qvtest::PickFeature("PDLKind", {"PCL", "PS", "PLW"}) +
      qvtest::PickFeature("PrinterPreference", {"False", "True"}) + qvtest::TextFeature("DocPropFileName", "\"\"") +
      qvtest::PickFeature("SWSupportInfo_PUFC", {"True", "False"}) +
      qvtest::FeatureText("Orientation", {"*OEMDataType: OEMDM_MUST", "*DefaultOption: " + orientation},
                          {"Portrait", "Landscape"}) +
      qvtest::FeatureText(
          "PaperSize", {"*OEMDataType: OEMDM_MUST", "*DefaultOption: A4"},
          {"A4|*Name: \"A4\"|*dmPaperSize: 9|*DdmMap: 9", "Letter|*Name: \"Letter\"|*dmPaperSize: 1|*DdmMap: 1"}) +
      qvtest::PickFeature("MarginsEntryList", {"Entry1_PaperSize", "Entry2_PaperSize", "MarginsEntry_OtherSize"}) +
      qvtest::FeatureText("Entry1_PaperSize", {"*OEMDataType: OEMDM_MUST", "*DefaultOption: NotDefined"},
                          {"NotDefined", "A4", "Letter"}) +
      qvtest::FeatureText("Entry2_PaperSize", {"*OEMDataType: OEMDM_MUST", "*DefaultOption: NotDefined"},
                          {"NotDefined", "A4", "Letter"}) +
      qvtest::PickFeature("WaterMarkDefaultList", {"Draft", "Secret"}) + qvtest::TextFeature("wmName", "none") +
      qvtest::TextFeature("NetworkAddress", "\"old\"") + qvtest::TextFeature("CommunityName", "\"public\"") +
      qvtest::PickFeature("CapsPapersChanged", {"Off", "On"}) + IntFeature("wmID") + qvtest::TextFeature("wmText", "x");
  for (const char* prefix : {"Entry1", "Entry2", "Margins"})
    for (const char* side : {"_Left", "_Top", "_Right", "_Bottom"}) text += IntFeature(std::string(prefix) + side);
  return text;
}

class Session : public ::testing::Test {
 protected:
  void Make(const std::string& orientation = "Landscape") {
    printer_ = std::make_unique<qvtest::EscapePrinter>(Description(orientation));
  }
  void SetUp() override {
    Make();
    // Every capability refresh the escape asks for, as it was asked.
    Qvpf::SetDevCapsRefreshHook([this](const Qvpf::DevCapsRefresh& refresh) { refreshes_.push_back(refresh); });
  }
  // The hook captures this fixture, so it must be gone before the fixture is.
  void TearDown() override { Qvpf::SetDevCapsRefreshHook(nullptr); }
  int32_t Send(Qvpf::AppSettingsSession& session, Request& request) { return printer_->Send(session, request); }
  std::string Option(Qvpf::AppSettingsSession& session, const std::string& feature) {
    return qvtest::OptionOf(*session.GetManager(), feature);
  }
  int Int(Qvpf::AppSettingsSession& session, const std::string& feature) {
    int v = -1;
    return session.GetManager()->GetOptionInt(feature.c_str(), v) == S_OK ? v : -1;
  }
  std::unique_ptr<qvtest::EscapePrinter> printer_;
  std::vector<Qvpf::DevCapsRefresh> refreshes_;
};

TEST_F(Session, TheDispatcherChecksTheBlockAndTheSessionState) {
  // The numbers are class, command, parameter and data size. Class 0 drives the session: 1000
  // opens, 1001 begins, 1002 ends. The 16 passed below is the length of the block's header, which
  // is the whole of a request without data.
  Request open(0, 1000, 0, 0);
  auto session = Qvpf::OpenAppSettingsSession(printer_->handle(), printer_->core(), 4608, open.bytes.data(), 16);
  ASSERT_NE(session, nullptr);
  EXPECT_EQ(open.result(), 1);
  Request other(0, 1000, 0, 0);
  // 4609 is not an escape served here, so no session comes back and the block is left alone: 12345
  // is what the result field holds until something answers.
  EXPECT_EQ(Qvpf::OpenAppSettingsSession(printer_->handle(), printer_->core(), 4609, other.bytes.data(), 16), nullptr);
  EXPECT_EQ(other.result(), 12345);
  // An open on an open session, an unknown command, another escape: unanswered.
  for (auto [cls, cmd] : {std::pair{0, 1000}, {1, 6}, {4, 1}, {2, 12}}) {
    Request r(static_cast<uint16_t>(cls), static_cast<uint16_t>(cmd), 0, 0);
    // False means that the request was not recognised and its result is untouched. A recognised
    // request that fails returns true and carries a negative result instead.
    EXPECT_FALSE(Qvpf::HandleAppSettingsEscape(session.get(), printer_->core(), 4608, r.bytes.data(), 16, false));
    EXPECT_EQ(r.result(), 12345);
  }
  Request any(1, 2, 0, 0);
  EXPECT_FALSE(Qvpf::HandleAppSettingsEscape(session.get(), printer_->core(), 4607, any.bytes.data(), 16, false));
  // Below 4 bytes nothing; below 16 bytes -5.
  EXPECT_FALSE(Qvpf::HandleAppSettingsEscape(session.get(), printer_->core(), 4608, any.bytes.data(), 3, false));
  EXPECT_EQ(any.result(), 12345);
  EXPECT_TRUE(Qvpf::HandleAppSettingsEscape(session.get(), printer_->core(), 4608, any.bytes.data(), 15, false));
  EXPECT_EQ(any.result(), -5);
  // Before Begin every recognised request fails.
  Request size(1, 2, 0, 0);
  EXPECT_EQ(Send(*session, size), -10);
  Request end(0, 1002, 0, 0);
  EXPECT_EQ(Send(*session, end), -10);
  Request begin(0, 1001, 0, 0);
  // Begin works once. A second try fails without harming the session, as the size request after it
  // shows.
  EXPECT_EQ(Send(*session, begin), 1);
  Request again(0, 1001, 0, 0);
  EXPECT_EQ(Send(*session, again), -10);
  EXPECT_EQ(Send(*session, size), 1);
  EXPECT_EQ(size.size(), printer_->devmode_length());
  // A get or set whose size field passes the input: -5.
  Request get(2, 2, 0, 8);
  // A get of 8 bytes needs 16 + 8 = 24, and 23 are passed.
  EXPECT_TRUE(Qvpf::HandleAppSettingsEscape(session.get(), printer_->core(), 4608, get.bytes.data(), 23, false));
  EXPECT_EQ(get.result(), -5);
}

TEST_F(Session, EndWritesThePreferencesAndDropsTheCapabilities) {
  auto session = printer_->Begun(0);
  ASSERT_TRUE(session);
  Request end(0, 1002, 0, 0);
  EXPECT_EQ(Send(*session, end), 1);
  // The user's DEVMODE of the printer now names the preference.
  DWORD needed = 0;
  // This first call just asks for the size. The pDevMode read later points into the block, so the
  // block has to stay alive as long as it is used.
  GetPrinterW(printer_->handle(), 9, nullptr, 0, &needed);
  Bytes block(needed);
  ASSERT_TRUE(GetPrinterW(printer_->handle(), 9, block.data(), needed, &needed));
  const DEVMODEW* user = reinterpret_cast<const PRINTER_INFO_9W*>(block.data())->pDevMode;
  ASSERT_NE(user, nullptr);
  const char* option = nullptr;
  ASSERT_EQ(session->GetManager()->GetOptionFromDevmode(user, user->dmSize + user->dmDriverExtra, "PrinterPreference",
                                                        &option),
            S_OK);
  // The test never set this option; End did.
  EXPECT_STREQ(option, "True");
  ASSERT_EQ(refreshes_.size(), 1u);
  EXPECT_EQ(refreshes_[0].indexes, (std::vector<WORD>{2, 6, 5, 22, 7, 30}));
  // Store kind 2 goes with the user's settings (mode 0), kind 1 with the printer's defaults (mode
  // 1).
  EXPECT_EQ(refreshes_[0].store_kind, 2);
  EXPECT_FALSE(refreshes_[0].only_changed);
  EXPECT_TRUE(refreshes_[0].machine_stamp);
  EXPECT_EQ(refreshes_[0].manager, session->GetManager());

  // The printer's defaults need the full-access handle.
  auto defaults = printer_->Begun(1);
  ASSERT_TRUE(defaults);
  // The refused End asks for no refresh and leaves the session open, so the same session can end
  // with parameter 1 afterwards.
  EXPECT_EQ(Send(*defaults, end), -10);
  EXPECT_EQ(refreshes_.size(), 1u);
  Request full(0, 1002, 1, 0);
  EXPECT_EQ(Send(*defaults, full), 1);
  ASSERT_EQ(refreshes_.size(), 2u);
  EXPECT_EQ(refreshes_.back().store_kind, 1);
  // The defaults are written through a handle of their own.
  EXPECT_NE(refreshes_.back().printer, nullptr);
}

TEST_F(Session, WholeDevmodeAndTheDocumentPropertiesFile) {
  auto session = printer_->Begun();
  ASSERT_TRUE(session);
  const DWORD length = printer_->devmode_length();
  Request small(2, 2, 2, length - 1);
  // Refused before a temporary file is made, so this failure leaves nothing to remove.
  EXPECT_EQ(Send(*session, small), -5);
  EXPECT_TRUE(session->TempFileName().empty());
  Request get(2, 2, 2, length);
  ASSERT_EQ(Send(*session, get), 1);
  // The first successful get makes the file and the session keeps its name; the second get below
  // returns the same one. The name goes into the copy handed out, and reaches the session's own
  // DEVMODE when that copy is set.
  const std::u16string file = session->TempFileName();
  WCHAR temp[MAX_PATH];
  GetTempPathW(MAX_PATH, temp);
  EXPECT_TRUE(file.starts_with(std::u16string(temp) + u"ddm")) << plat::ToUtf8(file);
  EXPECT_NE(GetFileAttributesW(file.c_str()), INVALID_FILE_ATTRIBUTES);
  const char* named = nullptr;
  ASSERT_EQ(session->GetManager()->GetOptionFromDevmode(reinterpret_cast<const DEVMODEW*>(get.data()), length,
                                                        "DocPropFileName", &named),
            S_OK);
  EXPECT_EQ(std::string(named), plat::ToUtf8(file));
  EXPECT_EQ(Option(*session, "DocPropFileName"), "");  // the session's copy keeps its name
  Request again(2, 2, 2, length);
  ASSERT_EQ(Send(*session, again), 1);
  EXPECT_EQ(session->TempFileName(), file);

  // Set: the length must match the session's and the data's own.
  Bytes data = get.Data();
  // One byte too many fails against the session's length. Further down the size is right, but
  // dmSize + dmDriverExtra comes to one less than the data, and that gives -8 as well.
  data.push_back(0);
  Request longer(3, 2, 0, length + 1, data);
  EXPECT_EQ(Send(*session, longer), -8);
  data.pop_back();
  Request set(3, 2, 0, length, data);
  EXPECT_EQ(Send(*session, set), 1);
  EXPECT_EQ(Option(*session, "DocPropFileName"), plat::ToUtf8(file));
  auto* dm = reinterpret_cast<DEVMODEW*>(data.data());
  dm->dmDriverExtra = static_cast<WORD>(dm->dmDriverExtra - 1);
  Request inconsistent(3, 2, 0, length, data);
  EXPECT_EQ(Send(*session, inconsistent), -8);

  // Release deletes the temporary file, so its name is of no use afterwards.
  session->Release();
  EXPECT_EQ(GetFileAttributesW(file.c_str()), INVALID_FILE_ATTRIBUTES);
}

TEST_F(Session, FontSubstitutionsAndTheBlob) {
  auto session = printer_->Begun();
  ASSERT_TRUE(session);
  // Pairs of font and substitute, each name closed by a zero, and one more zero to close the list:
  // 6 + 5 + 1 = 12 bytes.
  const Bytes pairs = {'A', 'r', 'i', 'a', 'l', 0, 'H', 'e', 'l', 'v', 0, 0};
  Request set(3, 3, 0, 12, pairs);
  EXPECT_EQ(Send(*session, set), 1);
  Request size(1, 3, 0, 0);
  EXPECT_EQ(Send(*session, size), 1);
  EXPECT_EQ(size.size(), 12u);
  Request get(2, 3, 0, 12);
  EXPECT_EQ(Send(*session, get), 1);
  EXPECT_EQ(get.Data(), pairs);
  // T to C and X to Y are complete, while the partner of ZZZ has no closing zero. The request
  // fails, yet the pairs read before that point stay in the session: a failed set is not undone.
  Request unterminated(3, 3, 0, 13, {'T', 0, 'C', 0, 'X', 0, 'Y', 0, 'Z', 'Z', 'Z', 0, 'Q'});
  EXPECT_EQ(Send(*session, unterminated), -10);
  EXPECT_EQ(session->FontSubstitutions().at("T"), "C");
  EXPECT_EQ(session->FontSubstitutions().at("X"), "Y");
  EXPECT_FALSE(session->FontSubstitutions().contains("ZZZ"));
  // Both names are complete here; the zero that closes the list is missing, and that is enough to
  // fail.
  Request without_end(3, 3, 0, 11, Bytes(pairs.begin(), pairs.end() - 1));
  EXPECT_EQ(Send(*session, without_end), -10);

  Request blob(3, 4, 0, 3, {1, 2, 3});
  EXPECT_EQ(Send(*session, blob), 1);
  Request empty(3, 4, 0, 0);
  EXPECT_EQ(Send(*session, empty), -10);
  Request blob_size(1, 4, 0, 0);
  EXPECT_EQ(Send(*session, blob_size), 1);
  EXPECT_EQ(blob_size.size(), 3u);
  Request blob_small(2, 4, 0, 2);
  EXPECT_EQ(Send(*session, blob_small), -5);
  // End stores the blob under the user's key (mode 0).
  Request end(0, 1002, 0, 0);
  EXPECT_EQ(Send(*session, end), 1);
  Bytes stored;
  ASSERT_TRUE(Qvpf::GetUserRegBinary(printer_->handle(), u"HVBInfo", u"HVBInfo", stored));
  EXPECT_EQ(stored, (Bytes{1, 2, 3}));
  // A new session loads it.
  auto next = printer_->Begun();
  ASSERT_TRUE(next);
  EXPECT_EQ(next->HvbBlob(), (Bytes{1, 2, 3}));

  Request query(2, 13, 0x10001, 0);
  EXPECT_EQ(Send(*next, query), 1);
  Request unknown(2, 13, 2, 0);
  EXPECT_EQ(Send(*next, unknown), -4);
}

TEST_F(Session, Watermarks) {
  auto session = printer_->Begun();
  ASSERT_TRUE(session);
  EXPECT_EQ(session->PredefinedWatermarks().size(), 2u);
  EXPECT_EQ(Option(*session, "wmName"), "none");  // put back after loading
  ASSERT_EQ(session->GetManager()->SetOptionString("wmText", "mine"), S_OK);
  // The parameter picks the action: 1 applies, 2 adds the current watermark options under the
  // name, 4 deletes, and 8 is none of them. The explicit length keeps the closing zero in the
  // string, which a bare literal would lose.
  Request add(3, 6, 2, 5, Text(std::string("Mine\0", 5)));
  EXPECT_EQ(Send(*session, add), 1);
  Request add_predefined(3, 6, 2, 6, Text(std::string("Draft\0", 6)));
  EXPECT_EQ(Send(*session, add_predefined), -10);
  // Predefined names come first, then the user's: 6 + 7 + 5 bytes with their zeros, and 1 to close
  // the list, make 19.
  Request names(2, 5, 0, 19);
  EXPECT_EQ(Send(*session, names), 1);
  EXPECT_EQ(names.Data(), Text(std::string("Draft\0Secret\0Mine\0\0", 19)));
  Request short_names(2, 5, 0, 18);
  EXPECT_EQ(Send(*session, short_names), -5);

  // Applying writes the record and the name.
  ASSERT_EQ(session->GetManager()->SetOptionString("wmText", "other"), S_OK);
  Request apply(3, 6, 1, 5, Text(std::string("Mine\0", 5)));
  EXPECT_EQ(Send(*session, apply), 1);
  EXPECT_EQ(Option(*session, "wmText"), "mine");
  EXPECT_EQ(Option(*session, "wmName"), "Mine");
  Request missing(3, 6, 1, 4, Text(std::string("Nix\0", 4)));
  EXPECT_EQ(Send(*session, missing), -22);
  Request no_bit(3, 6, 8, 5, Text(std::string("Mine\0", 5)));
  EXPECT_EQ(Send(*session, no_bit), -10);

  // End saves the user map; a later delete reaches the store only at End.
  Request end(0, 1002, 0, 0);
  EXPECT_EQ(Send(*session, end), 1);
  const std::shared_ptr<Qvpf::CAppWatermarks> store = Qvpf::AppWatermarks();
  EXPECT_EQ(store->UserNames(nullptr, printer_->handle()), std::vector<std::u16string>{u"Mine"});
  auto next = printer_->Begun();
  ASSERT_TRUE(next);
  EXPECT_TRUE(next->UserWatermarks().contains("Mine"));
  Request erase(3, 6, 4, 5, Text(std::string("Mine\0", 5)));
  // The first delete takes the name out of the session's map, so the second finds nothing. The
  // store keeps it until this session ends.
  EXPECT_EQ(Send(*next, erase), 1);
  EXPECT_EQ(Send(*next, erase), -22);
  EXPECT_EQ(store->UserNames(nullptr, printer_->handle()).size(), 1u);
  Request end_next(0, 1002, 0, 0);
  EXPECT_EQ(Send(*next, end_next), 1);
  EXPECT_TRUE(store->UserNames(nullptr, printer_->handle()).empty());
}

TEST_F(Session, ANameInBothMapsAppliesThePredefinedOne) {
  {
    // A user watermark stored under a predefined name.
    auto writer = printer_->Begun();
    ASSERT_TRUE(writer);
    ASSERT_EQ(writer->GetManager()->SetOptionString("wmText", "user"), S_OK);
    // SaveUser writes to the store directly, since the escape refuses to add a predefined name.
    // The scope then closes, so the writer is gone before the session under test loads the store.
    ASSERT_EQ(Qvpf::AppWatermarks()->SaveUser(writer->GetManager(), printer_->handle(), u"Draft"), 0);
  }
  auto session = printer_->Begun();
  ASSERT_TRUE(session);
  ASSERT_TRUE(session->UserWatermarks().contains("Draft"));
  Request apply(3, 6, 1, 6, Text(std::string("Draft\0", 6)));
  EXPECT_EQ(Send(*session, apply), 1);
  // The predefined Draft carries the default text x; the user's record would have given "user".
  EXPECT_EQ(Option(*session, "wmText"), "x");
}

TEST_F(Session, MarginEntries) {
  auto session = printer_->Begun();
  ASSERT_TRUE(session);
  EXPECT_EQ(session->CurrentMargins(), (std::array<uint16_t, 4>{0, 0, 0, 0}));
  // With no paper entry in use the list still holds key 0 for the other sizes: the digit, its zero
  // and the closing zero are 3 bytes.
  Request size(1, 9, 0, 0);
  EXPECT_EQ(Send(*session, size), 1);
  EXPECT_EQ(size.size(), 3u);
  Request list(2, 9, 0, 3);
  EXPECT_EQ(Send(*session, list), 1);
  EXPECT_EQ(list.Data(), (Bytes{'0', 0, 0}));

  // Landscape: left 1, top 2, right 3, bottom 4 go to _Bottom, _Left, _Top, _Right.
  Request margins(3, 11, 0, 8, {1, 0, 2, 0, 3, 0, 4, 0});
  EXPECT_EQ(Send(*session, margins), 1);
  Request store(3, 10, 2, 2, {'9', 0});
  EXPECT_EQ(Send(*session, store), 1);
  EXPECT_EQ(Option(*session, "Entry1_PaperSize"), "A4");
  EXPECT_EQ(Int(*session, "Entry1_Bottom"), 1);
  EXPECT_EQ(Int(*session, "Entry1_Left"), 2);
  EXPECT_EQ(Int(*session, "Entry1_Top"), 3);
  EXPECT_EQ(Int(*session, "Entry1_Right"), 4);
  Request unknown(3, 10, 2, 3, {'5', '5', 0});
  // Paper 55 is not in the description, and an entry is still free, so the answer is -21. Once
  // both entries are taken the same request gives -10: a full list is noticed first.
  EXPECT_EQ(Send(*session, unknown), -21);
  Request letter(3, 10, 2, 2, {'1', 0});
  EXPECT_EQ(Send(*session, letter), 1);
  Request full(3, 10, 2, 3, {'5', '5', 0});
  EXPECT_EQ(Send(*session, full), -10);  // no free entry left

  // Clears the current margins, so that the numbers read after selecting A4 must come from its
  // entry, turned back to left, top, right, bottom.
  Request zero(3, 11, 0, 8, Bytes(8, 0));
  EXPECT_EQ(Send(*session, zero), 1);
  Request select(3, 10, 1, 2, {'9', 0});
  EXPECT_EQ(Send(*session, select), 1);
  Request read(2, 11, 0, 8);
  EXPECT_EQ(Send(*session, read), 1);
  EXPECT_EQ(read.Data(), (Bytes{1, 0, 2, 0, 3, 0, 4, 0}));
  Request too_small(2, 11, 0, 7);
  EXPECT_EQ(Send(*session, too_small), -5);

  Request entries(2, 9, 0, 7);
  EXPECT_EQ(Send(*session, entries), 1);
  EXPECT_EQ(entries.Data(), (Bytes{'9', 0, '1', 0, '0', 0, 0}));
  Request remove(3, 10, 4, 2, {'9', 0});
  EXPECT_EQ(Send(*session, remove), 1);
  EXPECT_EQ(Option(*session, "Entry1_PaperSize"), "NotDefined");
  EXPECT_EQ(Send(*session, remove), -10);
  // Key "0" is the other-sizes entry, prefix "Margins".
  Request other(3, 10, 2, 2, {'0', 0});
  // The current margins are still 1 to 4 from the selection, and by the same turn the top margin 2
  // lands in Margins_Left.
  EXPECT_EQ(Send(*session, other), 1);
  EXPECT_EQ(Int(*session, "Margins_Left"), 2);
}

TEST_F(Session, DeviceConfiguration) {
  auto session = printer_->Begun();
  ASSERT_TRUE(session);
  auto request = [](const std::string& address, const std::string& community, std::size_t size) {
    // The address starts at 0 and the community at 512. Filling with x rather than zeros makes a
    // missing terminator show, as the filler cannot end a string by chance.
    Bytes data(size, 'x');
    std::memcpy(data.data(), address.c_str(), std::min(address.size() + 1, size));
    if (size > 512) std::memcpy(data.data() + 512, community.c_str(), std::min(community.size() + 1, size - 512));
    return Request(3, 12, 0, static_cast<uint32_t>(size), data);
  };
  EXPECT_EQ(Option(*session, "NetworkAddress"), "old");
  EXPECT_EQ(Option(*session, "CapsPapersChanged"), "Off");
  std::string seen_address, seen_community;
  int outcome = 0;
  Qvpf::SetDeviceConfigRunner([&](Qvpf::IDataMgr*, int mode) {
    EXPECT_EQ(mode, 3);
    // Read while the request is under way, which shows that address and community are in place
    // before the runner is called.
    seen_address = Option(*session, "NetworkAddress");
    seen_community = Option(*session, "CommunityName");
    return outcome;
  });
  // The address must end before 512, the community inside the data.
  Request unterminated = request(std::string(512, 'a'), "c", 520);
  EXPECT_EQ(Send(*session, unterminated), -10);
  Request no_community_end = request("10.0.0.1", "community", 515);
  EXPECT_EQ(Send(*session, no_community_end), -10);
  Request short_data = request("10.0.0.1", "", 100);
  EXPECT_EQ(Send(*session, short_data), -10);
  EXPECT_TRUE(seen_address.empty());

  Request ok = request("10.0.0.1", "private", 520);
  EXPECT_EQ(Send(*session, ok), 1);
  EXPECT_EQ(seen_address, "10.0.0.1");
  EXPECT_EQ(seen_community, "private");
  EXPECT_EQ(Option(*session, "NetworkAddress"), "10.0.0.1");
  // The new address stays after a success, while the community is lent to the runner for the call.
  EXPECT_EQ(Option(*session, "CommunityName"), "public");  // put back
  EXPECT_EQ(Option(*session, "CapsPapersChanged"), "On");
  ASSERT_FALSE(refreshes_.empty());
  EXPECT_EQ(refreshes_.back().store_kind, 1);

  const struct {
    int outcome;
    int32_t result;
  } outcomes[] = {{1, -27}, {3, -29}, {8, -34}, {9, -10}};
  for (const auto& c : outcomes) {
    // The runner holds outcome by reference, so each round changes what it returns. The address
    // falls back to that of the last success, not to "old".
    outcome = c.outcome;
    Request failed = request("10.0.0.2", "private", 520);
    EXPECT_EQ(Send(*session, failed), c.result) << c.outcome;
    EXPECT_EQ(Option(*session, "NetworkAddress"), "10.0.0.1");  // put back
  }
}

TEST_F(Session, AFailedBeginLeavesTheSessionFailed) {
  // With an empty DEVMODE stored for the printer, the open still works but Begin fails. Later
  // requests then fail too, and the session has no manager.
  ASSERT_TRUE(plat::spooler::SetGlobalDevmode(qvtest::kEscapePrinter, {}));
  Request open(0, 1000, 0, 0);
  auto session = Qvpf::OpenAppSettingsSession(printer_->handle(), printer_->core(), 4608, open.bytes.data(), 16);
  ASSERT_NE(session, nullptr);
  Request begin(0, 1001, 0, 0);
  EXPECT_EQ(Send(*session, begin), -10);
  Request size(1, 1, 0, 0);
  EXPECT_EQ(Send(*session, size), -10);
  EXPECT_EQ(session->GetManager(), nullptr);
}

TEST_F(Session, ANewCoreHelperReachesTheManager) {
  auto session = printer_->Begun();
  ASSERT_TRUE(session);
  // Not the helper the session was opened with. The session switches to it on the next request and
  // still points to it afterwards, so the session must be destroyed before the helper is released.
  IPrintCoreHelperUni* other = qvtest::MakeUniCore();
  Request size(1, 2, 0, 0);
  EXPECT_TRUE(Qvpf::HandleAppSettingsEscape(session.get(), other, 4608, size.bytes.data(), 16, false));
  EXPECT_EQ(size.result(), 1);
  EXPECT_EQ(session->GetCoreHelper(), other);
  session.reset();
  other->Release();
}

}  // namespace
