// The PC-fax library binding against the stand-in library: what it passes
// (flags, data key, address maximum, the third start function's block) and
// what it takes back (the text, the cover-sheet answer, the cancel mark).
#include "ui/shell/sheet/pc_fax_handler_proxy.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "platform/kernel.h"
#include "platform/registry.h"
#include "ui/shell/pc_fax_fixture.h"
#include "ui/shell/sheet/system_ui_info.h"

namespace {

using Qvpf::CPcFaxHandlerProxy;
using Qvpf::CPrintingUIInfo;

class PcFaxProxyTest : public qvtest::PcFaxTest {};

// A null pointer turns into the text "<null>", so a test can tell a text the library left out from
// an empty one, and no string is ever built from null.
std::u16string Wide(const WCHAR* text) { return text ? std::u16string(text) : std::u16string(u"<null>"); }

// What the sink was handed: the head's bytes and its eight texts, read while
// the library's memory was valid (the address list up to its empty text,
// joined by "|").
struct Captured {
  // Counts the runs of the sink, so zero shows that no answer was delivered and the other fields
  // still hold their initial values.
  int calls = 0;
  BYTE head[8] = {};
  std::u16string texts[8];
  // The returned function keeps a pointer to this object, so the Captured must stay in place for
  // as long as a proxy call may run the sink.
  Qvpf::PcFaxCoverSheetSink Sink() {
    return [this](const void* answer) {
      ++calls;
      const auto* bytes = static_cast<const BYTE*>(answer);
      std::memcpy(head, bytes, 8);
      for (std::size_t i = 0; i < 8; ++i) {
        const WCHAR* text = nullptr;
        // The eight pointers follow the eight head bytes directly. With 8-byte pointers text 2 is
        // read at offset 8 + 2 * 8 = 24. The copy avoids reading a pointer through a byte address.
        std::memcpy(&text, bytes + 8 + i * sizeof text, sizeof text);
        texts[i] = Wide(text);
        if (i == 0 && text) {
          texts[0].clear();
          // Each step skips one string and its NUL, and the empty string ends the walk. "0311",
          // "0322" and the empty string give "0311|0322|". A list without that empty string would
          // be read past its end.
          for (const WCHAR* p = text; *p; p += std::u16string(p).size() + 1) texts[0] += std::u16string(p) + u"|";
        }
      }
    };
  }
};

TEST_F(PcFaxProxyTest, APostScriptUtf8AddressbookLetterJobPassesItsFlagsAndTheDataKey) {
  InstallFax();
  // This has to follow InstallFax, which sets a metric region itself and would bring the default
  // paper back to A4.
  qvtest::SetLocale(1, 1);  // the default paper becomes Letter
  Set("PDLKind", "PS");
  Set("pfsst_PJLUTF8", "On");
  Set("AddressSpecifyingMethod", "Addressbook");
  CPrintingUIInfo info(printer());
  CPcFaxHandlerProxy proxy(&info, context->data());
  ASSERT_EQ(proxy.binding().loaded, 1);
  // 0x20 | 0x10 | 0x200000 | 0x80000 | 0x100000, and 0x4 | 0x8 with the paper.
  EXPECT_EQ(proxy.GetFaxFlags(), 0x380030u);
  EXPECT_EQ(proxy.GetFaxFlagsWithPaper(), 0x38003Cu);

  fax->text = "0312345678";
  std::string text;
  Captured captured;
  bool cancelled = false;
  EXPECT_EQ(proxy.RunStartDocFaxEx3(nullptr, text, captured.Sink(), cancelled, false), 1);
  EXPECT_EQ(text, "0312345678");
  EXPECT_FALSE(cancelled);
  EXPECT_EQ(fax->flags, 0x38003Cu);
  EXPECT_EQ(fax->printer, printer());
  EXPECT_FALSE(fax->answer_given);
  EXPECT_TRUE(fax->free_answer_null);
  EXPECT_EQ(std::u16string(fax->data_key), qvtest::kFaxDataKey);
  EXPECT_EQ(std::u16string(fax->sys_object_id), u"1.3.6.1.4");
  EXPECT_EQ(std::u16string(fax->pcfax_ex_dll), u"qvfaxex.dll");
  EXPECT_EQ(std::u16string(fax->add_reso_dll), u"");
  EXPECT_TRUE(fax->layout_library_given);
  EXPECT_EQ(fax->form_account_prompt, 0);
  EXPECT_EQ(captured.calls, 0);
  // The help file went to the library first; the data folder was made and
  // written as the key's default value.
  EXPECT_EQ(fax->help_calls, 1);
  EXPECT_TRUE(std::u16string(fax->help_file).ends_with(u"\\qvhelp.chm"));
  const auto value = plat::registry::GetValue(std::u16string(u"HKCU\\") + qvtest::kFaxDataKey, u"");
  ASSERT_TRUE(value.has_value());
  EXPECT_EQ(value->type, static_cast<DWORD>(REG_SZ));
  // The registry size is in bytes and includes the terminating NUL. The folder has 37 characters,
  // so 76 bytes give 76 / 2 - 1 = 37.
  const std::u16string folder(reinterpret_cast<const char16_t*>(value->data.data()), value->data.size() / 2 - 1);
  EXPECT_EQ(folder, qvtest::kFaxDataFolder);
  EXPECT_NE(GetFileAttributesW(qvtest::kFaxDataFolder), INVALID_FILE_ATTRIBUTES);
}

TEST_F(PcFaxProxyTest, TheAddressMaximumCountsOnlyAbove2000) {
  InstallFax();
  CPrintingUIInfo info(printer());
  CPcFaxHandlerProxy proxy(&info, context->data());
  // The limit itself still counts as no maximum: 2000 passes 0 and 2001 passes 2001. A value that
  // is not a number also passes 0.
  const struct {
    const char* value;
    std::int32_t passed;
  } cases[] = {{"1500", 0}, {"2000", 0}, {"2001", 2001}, {"2500", 2500}, {"many", 0}};
  for (const auto& c : cases) {
    // The option changes after the proxy was built, so the proxy has to read it again on each call
    // instead of keeping the first value.
    ASSERT_EQ(context->data()->SetCurrentOption("PhonebookAddressMax", c.value), S_OK) << c.value;
    EXPECT_EQ(proxy.GetPhonebookAddressMax(), c.passed) << c.value;
    std::string text;
    bool cancelled = false;
    proxy.RunStartDocFaxEx3(nullptr, text, nullptr, cancelled, true);
    EXPECT_EQ(fax->address_max, c.passed) << c.value;
  }
}

TEST_F(PcFaxProxyTest, TheCoverSheetAnswerGoesToTheSinkBeforeTheLibraryFreesIt) {
  InstallFax();
  CPrintingUIInfo info(printer());
  CPcFaxHandlerProxy proxy(&info, context->data());
  // An octal escape takes at most three digits, so "\0000322" is a NUL followed by "0322". The
  // written "\0" ends the second address, and the literal's own NUL forms the empty string that
  // closes the list.
  static const char16_t addresses[] = u"0311\0000322\0";  // two addresses and the final empty string
  fax->addresses = addresses;
  fax->comment = u"Urgent";
  fax->sender1 = u"Sales";
  fax->paper = 1;
  fax->recipient_mode = 1;
  fax->sender = 1;
  Captured captured;
  std::string text;
  bool cancelled = false;
  ASSERT_EQ(proxy.RunStartDocFaxEx3(nullptr, text, captured.Sink(), cancelled, true), 1);
  EXPECT_TRUE(fax->answer_given);
  EXPECT_EQ(fax->free_calls, 1);
  EXPECT_FALSE(fax->free_answer_null);
  ASSERT_EQ(captured.calls, 1);
  // The head is read as one 32-bit integer in bytes 0 to 3, then as single bytes from 4 on.
  // Copying the integer out avoids a cast of the byte array.
  std::int32_t wanted = 0;
  std::memcpy(&wanted, captured.head, 4);
  EXPECT_EQ(wanted, 1);
  EXPECT_EQ(captured.head[4], 1);
  EXPECT_EQ(captured.head[5], 1);
  EXPECT_EQ(captured.head[6], 1);
  EXPECT_EQ(captured.texts[0], u"0311|0322|");
  EXPECT_EQ(captured.texts[1], u"<null>");
  EXPECT_EQ(captured.texts[2], u"Urgent");
  EXPECT_EQ(captured.texts[3], u"Sales");
  for (std::size_t i = 4; i < 8; ++i) EXPECT_EQ(captured.texts[i], u"<null>") << i;
}

TEST_F(PcFaxProxyTest, ResultsOtherThanOneLeaveTheTextAndOnlyZeroMarksACancel) {
  InstallFax();
  CPrintingUIInfo info(printer());
  CPcFaxHandlerProxy proxy(&info, context->data());
  for (int result : {0, 2, -1}) {
    fax->start_result = result;
    std::string text = "before";
    Captured captured;
    bool cancelled = false;
    EXPECT_EQ(proxy.RunStartDocFax(nullptr, text, cancelled), result);
    EXPECT_EQ(text, "before");
    EXPECT_EQ(cancelled, result == 0) << result;
    // The result 0 has just set the mark, so it is cleared to show that the second start function
    // sets it by itself.
    cancelled = false;
    EXPECT_EQ(proxy.RunStartDocFaxEx3(nullptr, text, captured.Sink(), cancelled, true), result);
    EXPECT_EQ(cancelled, result == 0) << result;
    EXPECT_EQ(captured.calls, 0);
  }
  // None of the three results led to a call of the library's free function, which matches the sink
  // never being run.
  EXPECT_EQ(fax->free_calls, 0);
}

TEST_F(PcFaxProxyTest, ATextWithoutItsNulIsCutAtTheBuffersLastByte) {
  InstallFax();
  CPrintingUIInfo info(printer());
  CPcFaxHandlerProxy proxy(&info, context->data());
  fax->fill_buffer = true;
  std::string text;
  bool cancelled = false;
  ASSERT_EQ(proxy.RunStartDocFax(nullptr, text, cancelled), 1);
  EXPECT_EQ(text, std::string(25711, 'x'));
}

TEST_F(PcFaxProxyTest, WithoutTheThirdFunctionTheCoverSheetFunctionServes) {
  InstallFax(qvtest::PcFaxDescription(), QV_FAKE_FAX_WITHOUT_EX3_PATH);
  CPrintingUIInfo info(printer());
  CPcFaxHandlerProxy proxy(&info, context->data());
  ASSERT_EQ(proxy.binding().loaded, 1);
  // The third start function is optional: its absence leaves a null pointer but still counts as a
  // loaded binding. Callers have to handle that pointer.
  EXPECT_EQ(proxy.binding().StartDocFaxEx3, nullptr);
  fax->comment = u"Note";
  std::string text;
  Captured captured;
  bool cancelled = false;
  // The 0 here comes from the proxy, as there is no function to call. Unlike a 0 returned by the
  // library, it must not be taken for a cancel by the user.
  EXPECT_EQ(proxy.RunStartDocFaxEx3(nullptr, text, captured.Sink(), cancelled, true), 0);
  EXPECT_FALSE(cancelled);
  fax->text = "0399";
  EXPECT_EQ(proxy.RunStartDocFaxEx(nullptr, text, captured.Sink(), cancelled), 1);
  EXPECT_EQ(text, "0399");
  // With the default options and A4 paper only 0x100000 | 0x20 | 0x4 is left. The bits 0x200000,
  // 0x80000, 0x10 and 0x8 of the first test are absent.
  EXPECT_EQ(fax->flags, 0x100024u);
  EXPECT_EQ(captured.texts[2], u"Note");
}

TEST_F(PcFaxProxyTest, TheLayoutLibraryIsTheFirstOfItsList) {
  // The first name of the list loads (the second does not exist).
  InstallFax(qvtest::PcFaxDescription("qvtest_lay.dll,missing.dll"));
  CPrintingUIInfo info(printer());
  CPcFaxHandlerProxy proxy(&info, context->data());
  EXPECT_EQ(proxy.binding().loaded, 1);
  EXPECT_NE(proxy.binding().layout_library, nullptr);
}

TEST_F(PcFaxProxyTest, WithoutTheLayoutLibraryTheFaxLibraryIsNotTried) {
  // Only the second name exists.
  InstallFax(qvtest::PcFaxDescription("missing.dll,qvtest_lay.dll"));
  CPrintingUIInfo info(printer());
  CPcFaxHandlerProxy proxy(&info, context->data());
  EXPECT_EQ(proxy.binding().loaded, 0);
  EXPECT_EQ(proxy.binding().fax_library, nullptr);
  std::string text;
  bool cancelled = false;
  EXPECT_EQ(proxy.RunStartDocFax(nullptr, text, cancelled), 0);
  EXPECT_FALSE(cancelled);
  EXPECT_EQ(fax->start_calls, 0);
}

TEST_F(PcFaxProxyTest, ThePhoneBookTakesTheExtendedEntryForTheDmpFlag) {
  InstallFax();
  CPrintingUIInfo info(printer());
  CPcFaxHandlerProxy proxy(&info, context->data());
  EXPECT_TRUE(proxy.ShowPhonebook(nullptr));
  EXPECT_EQ(fax->phonebook_calls, 1);
  Set("pfsst_DMP", "DMP_XII");
  EXPECT_TRUE(proxy.ShowPhonebook(nullptr));
  EXPECT_EQ(fax->phonebook_ex_calls, 1);
  // The default flags 0x100024 gain 0x1000000 once the option is DMP_XII, which gives 0x1100024.
  EXPECT_EQ(fax->flags, 0x1100024u);
  EXPECT_EQ(std::u16string(fax->data_key), qvtest::kFaxDataKey);
  // A help call that returns 0 makes the phone book fail before it opens: the two counters stay at
  // one call each, 2 in total.
  fax->help_result = 0;
  EXPECT_FALSE(proxy.ShowPhonebook(nullptr));
  EXPECT_EQ(fax->phonebook_calls + fax->phonebook_ex_calls, 2);
}

}  // namespace
