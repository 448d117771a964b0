/*
 * Runs the print-ticket provider and its DOM helpers on small tickets put together from the text
 * pieces below. The provider tests parse a ticket, pass it in and compare the result in canonical
 * XML form with the expected text. What happens depends on the core helper published before: with
 * the Unidrv one two features are removed, with the PostScript one the ticket stays, and with none
 * the devmode is not written. The DOM tests share the fixture but call the helper classes
 * directly. COM objects are released by hand, and some tests end by counting what is still alive.
 */
#include <gtest/gtest.h>

#include <string>

#include "platform/com.h"
#include "platform/msxml.h"
#include "support/installed_manager_util.h"
#include "ui/shell/com/print_ticket_provider.h"
#include "ui/shell/com/pschema_dom.h"

namespace {

// Opens the root element without closing it, so each ticket text has to end with kTail. The
// prefixes used by the other pieces are declared here and are undefined without it.
const std::string kHead =
    "<psf:PrintTicket xmlns:psf=\"http://schemas.microsoft.com/windows/2003/08/printing/printschemaframework\" "
    "xmlns:psk=\"http://schemas.microsoft.com/windows/2003/08/printing/printschemakeywords\" "
    "xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\" xmlns:xsd=\"http://www.w3.org/2001/XMLSchema\" "
    "xmlns:ns0000=\"http://www.qvdriver.example/kz/2021/04/printing/printticket\" version=\"1\">";
// This feature and the next one are the two that the provider takes out of a Unidrv ticket. The
// media and copies pieces are there to show that other content survives.
const std::string kNup =
    "<psf:Feature name=\"psk:JobNUpAllDocumentsContiguously\"><psf:Option name=\"psk:OneUp\"/></psf:Feature>";
const std::string kMark =
    "<psf:Feature name=\"ns0000:JobIsSetByPrintTicket\"><psf:Option name=\"ns0000:True\"/></psf:Feature>";
const std::string kMedia = "<psf:Feature name=\"psk:PageMediaSize\"><psf:Option name=\"psk:ISOA4\"/></psf:Feature>";
const std::string kCopies =
    "<psf:ParameterInit name=\"psk:JobCopiesAllDocuments\"><psf:Value xsi:type=\"xsd:integer\">2</psf:Value>"
    "</psf:ParameterInit>";
const std::string kTail = "</psf:PrintTicket>";

class PrintTicketTest : public testing::Test {
 protected:
  // COM has to be running before the XML classes are registered and the core helper is made.
  // TearDown goes the other way and releases the helper before it closes COM.
  void SetUp() override {
    CoInitialize(nullptr);
    plat::RegisterMsxmlClasses();
    uni_ = qvtest::MakeUniCore();
  }
  void TearDown() override {
    if (uni_) uni_->Release();
    CoUninitialize();
  }
  // The caller owns the returned document and has to release it. A text that does not parse is
  // reported as a failure, but the test goes on with the null pointer.
  static IXMLDOMDocument2* Parse(const std::string& text) {
    IXMLDOMDocument2* document = plat::ParseXmlDocument(text);
    EXPECT_NE(document, nullptr);
    return document;
  }
  // With a null core nothing is published, which gives a provider in its initial state. The caller
  // releases the provider.
  Qvpf::COemPrintTicketProvider* Provider(IUnknown* core) {
    auto* provider = new Qvpf::COemPrintTicketProvider;
    if (core) {
      EXPECT_EQ(provider->PublishDriverInterface(core), S_OK);
    }
    return provider;
  }
  IPrintCoreHelperUni* uni_ = nullptr;
};

TEST_F(PrintTicketTest, UnidrvTicketLosesBothGeneratedFeatures) {
  // The second case has only one of the two features and the third has neither, so a missing
  // feature must neither fail the conversion nor stop the removal of the other.
  struct Case {
    std::string ticket, expected;
  } cases[] = {
      {kHead + kNup + kMedia + kMark + kCopies + kTail, kHead + kMedia + kCopies + kTail},
      {kHead + kMedia + kMark + kTail, kHead + kMedia + kTail},  // no n-up feature
      {kHead + kMedia + kTail, kHead + kMedia + kTail},
  };
  Qvpf::COemPrintTicketProvider* provider = Provider(uni_);
  // One buffer holds the public DEVMODEW and 64 private bytes behind it, so the private pointer
  // passed below is the buffer's start plus sizeof(DEVMODEW).
  std::vector<BYTE> devmode(sizeof(DEVMODEW) + 64, 0);
  for (const Case& c : cases) {
    IXMLDOMDocument2* ticket = Parse(c.ticket);
    EXPECT_EQ(provider->ConvertDevModeToPrintTicket(static_cast<ULONG>(devmode.size()),
                                                    reinterpret_cast<DEVMODEW*>(devmode.data()), 64,
                                                    devmode.data() + sizeof(DEVMODEW), ticket),
              S_OK);
    EXPECT_EQ(plat::CanonicalXml(ticket), plat::CanonicalXmlText(c.expected));
    ticket->Release();
  }
  // The capabilities lose them too.
  IXMLDOMDocument2* capabilities = Parse(kHead + kNup + kMedia + kMark + kTail);
  EXPECT_EQ(provider->CompletePrintCapabilities(nullptr, capabilities), S_OK);
  EXPECT_EQ(plat::CanonicalXml(capabilities), plat::CanonicalXmlText(kHead + kMedia + kTail));
  capabilities->Release();
  EXPECT_EQ(provider->CompletePrintCapabilities(nullptr, nullptr), E_INVALIDARG);
  provider->Release();
}

TEST_F(PrintTicketTest, PostScriptTicketStaysAsItIs) {
  IPrintCoreHelperPS* ps = qvtest::MakePpdCore();
  Qvpf::COemPrintTicketProvider* provider = Provider(ps);
  // The kind of driver is known from the published core helper alone, before any ticket has been
  // seen.
  EXPECT_TRUE(provider->IsPostScript());
  // Holds both features that a Unidrv ticket would lose, so an unchanged result shows that the
  // removal was skipped and not that there was nothing to remove.
  const std::string text = kHead + kNup + kMedia + kMark + kTail;
  IXMLDOMDocument2* ticket = Parse(text);
  std::vector<BYTE> devmode(sizeof(DEVMODEW) + 8, 0);
  EXPECT_EQ(provider->ConvertDevModeToPrintTicket(static_cast<ULONG>(devmode.size()),
                                                  reinterpret_cast<DEVMODEW*>(devmode.data()), 8,
                                                  devmode.data() + sizeof(DEVMODEW), ticket),
            S_OK);
  EXPECT_EQ(plat::CanonicalXml(ticket), plat::CanonicalXmlText(text));
  ticket->Release();
  provider->Release();
  ps->Release();
}

TEST_F(PrintTicketTest, BindingVersionsAndValidation) {
  Qvpf::COemPrintTicketProvider* provider = Provider(nullptr);
  // The count and the pointer start with wrong values on purpose: the refused version has to set
  // them to 0 and null, so that a caller does not free garbage.
  INT count = 7;
  BSTR* namespaces = reinterpret_cast<BSTR*>(1);
  OEMPTOPTS options = 5;
  // Any value other than null will do here, as binding checks the handle but this one was never
  // opened.
  HANDLE printer = reinterpret_cast<HANDLE>(0x40);
  EXPECT_EQ(provider->BindPrinter(printer, 2, &options, &count, &namespaces), E_VERSION_NOT_SUPPORTED);
  EXPECT_EQ(static_cast<DWORD>(E_VERSION_NOT_SUPPORTED), 0x80040001u);
  EXPECT_EQ(count, 0);
  EXPECT_EQ(namespaces, nullptr);
  EXPECT_EQ(provider->BindPrinter(nullptr, 1, &options, &count, &namespaces), E_INVALIDARG);
  ASSERT_EQ(provider->BindPrinter(printer, 1, &options, &count, &namespaces), S_OK);
  ASSERT_EQ(count, 1);
  EXPECT_EQ(options, 0u);
  EXPECT_EQ(std::u16string(namespaces[0]), u"http://www.qvdriver.example/kz/2021/04/printing/printticket");
  // The caller owns both the strings and the array. Each string has to be freed before the array
  // that holds its pointer.
  SysFreeString(namespaces[0]);
  CoTaskMemFree(namespaces);

  INT* versions = nullptr;
  ASSERT_EQ(provider->GetSupportedVersions(printer, &versions, &count), S_OK);
  EXPECT_EQ(count, 1);
  EXPECT_EQ(versions[0], 1);
  CoTaskMemFree(versions);
  EXPECT_EQ(provider->GetSupportedVersions(printer, nullptr, &count), E_INVALIDARG);

  IXMLDOMDocument2* ticket = Parse(kHead + kMedia + kTail);
  // S_NO_CONFLICT is a success code different from S_OK, so a caller that compares with S_OK would
  // take a valid ticket for a failed one.
  EXPECT_EQ(provider->ValidatePrintTicket(ticket), S_NO_CONFLICT);
  EXPECT_EQ(static_cast<DWORD>(S_NO_CONFLICT), 0x00040001u);
  EXPECT_EQ(provider->ValidatePrintTicket(nullptr), E_INVALIDARG);
  ticket->Release();
  EXPECT_EQ(provider->PublishDriverInterface(nullptr), E_INVALIDARG);
  provider->Release();
  // Counts the strings still allocated after the provider is gone. It holds only because the
  // namespace string was freed above.
  EXPECT_EQ(plat::LiveBstrs(), 0);
}

TEST_F(PrintTicketTest, TicketToDevmodeMarksTheDevmodeOnlyFromAWellFormedTicket) {
  plat::CoreHelperControl* control = plat::CoreHelperControlOf(uni_);
  ASSERT_NE(control, nullptr);
  // Makes a devmode with 16 private bytes. They are found through dmSize, which is the size of the
  // public part in this very devmode.
  std::vector<BYTE> devmode = control->MakeDevmode(16);
  auto* dm = reinterpret_cast<DEVMODEW*>(devmode.data());
  Qvpf::COemPrintTicketProvider* before = Provider(nullptr);
  IXMLDOMDocument2* ticket = Parse(kHead + kMedia + kTail);
  // Before a core helper is published nothing is written.
  EXPECT_EQ(before->ConvertPrintTicketToDevMode(ticket, static_cast<ULONG>(devmode.size()), dm, 16,
                                                devmode.data() + dm->dmSize),
            S_OK);
  EXPECT_EQ(control->CountCalls("SetOptions"), 0u);
  before->Release();

  Qvpf::COemPrintTicketProvider* provider = Provider(uni_);
  // The copy lets the failed conversion be checked byte by byte: a ticket that is not well formed
  // must leave the devmode untouched.
  const std::vector<BYTE> original = devmode;
  IXMLDOMDocument2* broken = plat::CreateXmlDocument();
  // Starts as true, so the false expected below can only come from the parser.
  VARIANT_BOOL loaded = VARIANT_TRUE;
  // The inner Feature element is never closed, so loading fails and the document stays without a
  // root.
  std::u16string text = u"<psf:PrintTicket xmlns:psf=\"x\"><psf:Feature></psf:PrintTicket>";
  BSTR xml = SysAllocString(text.c_str());
  broken->loadXML(xml, &loaded);
  SysFreeString(xml);
  EXPECT_EQ(loaded, VARIANT_FALSE);
  EXPECT_EQ(provider->ConvertPrintTicketToDevMode(broken, static_cast<ULONG>(devmode.size()), dm, 16,
                                                  devmode.data() + dm->dmSize),
            E_FAIL);
  EXPECT_EQ(devmode, original);
  EXPECT_EQ(control->CountCalls("SetOptions"), 0u);
  broken->Release();

  EXPECT_EQ(provider->ConvertPrintTicketToDevMode(ticket, static_cast<ULONG>(devmode.size()), dm, 16,
                                                  devmode.data() + dm->dmSize),
            S_OK);
  const auto calls = control->Calls();
  ASSERT_FALSE(calls.empty());
  // The last recorded call is the one that counts, as the provider may ask the helper for other
  // things first. It writes the single option IsSetByPrintTicket=True.
  EXPECT_EQ(calls.back().method, "SetOptions");
  EXPECT_EQ(calls.back().args, (std::vector<std::string>{"resolve", "IsSetByPrintTicket=True"}));
  // A devmode size of 0 is refused even though the ticket and the pointers are good.
  EXPECT_EQ(provider->ConvertPrintTicketToDevMode(ticket, 0, dm, 16, devmode.data()), E_INVALIDARG);
  ticket->Release();
  provider->Release();
}

// The DOM helpers on their own.
class SchemaDomTest : public PrintTicketTest {};

TEST_F(SchemaDomTest, RemoveFeatureFindsTheDocumentsOwnPrefix) {
  // Another prefix for the keywords: "k".
  const std::string head =
      "<f:PrintTicket xmlns:f=\"http://schemas.microsoft.com/windows/2003/08/printing/printschemaframework\" "
      "xmlns:k=\"http://schemas.microsoft.com/windows/2003/08/printing/printschemakeywords\">";
  const std::string nup =
      "<f:Feature name=\"k:JobNUpAllDocumentsContiguously\"><f:Option name=\"k:OneUp\"/></f:Feature>";
  const std::string inner =
      "<f:Feature name=\"k:Outer\"><f:Feature name=\"k:Inner\"><f:Option name=\"k:On\"/></f:Feature></f:Feature>";
  IXMLDOMDocument2* ticket = Parse(head + nup + inner + "</f:PrintTicket>");
  {
    // The inner block destroys the wrapper before the ticket is released, so that the count of
    // live XML objects at the end can reach zero.
    Qvpf::CPtDocument document(ticket, uni_);
    EXPECT_TRUE(document.RemoveFeature(Qvpf::kPskNamespace, u"JobNUpAllDocumentsContiguously"));
    // The same call now returns false: the first one removed the feature, and a feature that is
    // not there is reported and not treated as an error.
    EXPECT_FALSE(document.RemoveFeature(Qvpf::kPskNamespace, u"JobNUpAllDocumentsContiguously"));
    // Found below the root but not a child of it: not removed.
    EXPECT_FALSE(document.RemoveFeature(Qvpf::kPskNamespace, u"Inner"));
    // A namespace the document does not declare.
    EXPECT_FALSE(document.RemoveFeature(u"urn:undeclared", u"Outer"));
  }
  EXPECT_EQ(plat::CanonicalXml(ticket), plat::CanonicalXmlText(head + inner + "</f:PrintTicket>"));
  ticket->Release();
  EXPECT_EQ(plat::LiveXmlObjects(), 0);
}

TEST_F(SchemaDomTest, CreateAndReadBack) {
  IXMLDOMDocument2* ticket = Parse(kHead + kTail);
  {
    Qvpf::CPtDocument document(ticket, uni_);
    // The nodes are attached to the ticket as they are created, from the feature down to the
    // value, which is why the document compared at the end holds them without a separate save.
    auto feature = document.CreateFeature(Qvpf::kPskNamespace, u"PageOutputColor");
    ASSERT_NE(feature, nullptr);
    auto option = feature->CreateOption(Qvpf::kPskNamespace, u"Color", nullptr, nullptr);
    ASSERT_NE(option, nullptr);
    auto property = option->CreateScoredProperty(Qvpf::kPskNamespace, u"DeviceBitsPerPixel");
    ASSERT_NE(property, nullptr);
    ASSERT_NE(property->CreateIntegerValue(24), nullptr);
    // Without a namespace and a name the option gets no name attribute. Its name is then kept in
    // an OptionName property, as the expected text below shows.
    auto unnamed = feature->CreateOption(nullptr, nullptr, nullptr, nullptr);
    ASSERT_NE(unnamed, nullptr);
    auto name = unnamed->CreateScoredProperty(Qvpf::kPsfNamespace, u"OptionName");
    ASSERT_NE(name->CreateStringValue(u"Custom"), nullptr);

    WCHAR buffer[32];
    DWORD size = 32;
    // The option has no attribute to read, so its name comes from the OptionName property and
    // carries no prefix, unlike "psk:Color" further down.
    ASSERT_TRUE(unnamed->GetName(buffer, &size));
    EXPECT_EQ(std::u16string(buffer), u"Custom");
    // The size is passed by address and may have been changed by the call, so the full 32
    // characters are set again before the buffer is reused.
    size = 32;
    ASSERT_TRUE(option->GetName(buffer, &size));
    EXPECT_EQ(std::u16string(buffer), u"psk:Color");
    std::u16string ns, local;
    // Splits the name and turns the prefix back into the namespace it stands for, so the result
    // does not depend on the prefix a document chose.
    ASSERT_TRUE(option->GetNameParts(ns, local));
    EXPECT_EQ(ns, Qvpf::kPskNamespace);
    EXPECT_EQ(local, u"Color");
    // A 10-character name into a 5-character buffer.
    size = 5;
    EXPECT_FALSE(document.CopyQualifiedName(nullptr, u"ABCDEFGHIJ", buffer, &size));
    EXPECT_EQ(size, 11u);
    ASSERT_NE(document.FindFeature(Qvpf::kPskNamespace, u"PageOutputColor"), nullptr);
  }
  const std::string expected =
      kHead +
      "<psf:Feature name=\"psk:PageOutputColor\"><psf:Option name=\"psk:Color\">"
      "<psf:ScoredProperty name=\"psk:DeviceBitsPerPixel\"><psf:Value xsi:type=\"xsd:integer\">24</psf:Value>"
      "</psf:ScoredProperty></psf:Option><psf:Option><psf:ScoredProperty name=\"psf:OptionName\">"
      "<psf:Value xsi:type=\"xsd:string\">Custom</psf:Value></psf:ScoredProperty></psf:Option></psf:Feature>" +
      kTail;
  EXPECT_EQ(plat::CanonicalXml(ticket), plat::CanonicalXmlText(expected));
  ticket->Release();
}

TEST_F(SchemaDomTest, TooLongTextsAndEmptyDocuments) {
  IXMLDOMDocument2* ticket = Parse(kHead + kTail);
  Qvpf::CPrintSchemaDomHelper helper;
  ASSERT_EQ(helper.Init(ticket, uni_), S_OK);
  // One character over the limit is refused, and exactly 10000 is still accepted. The null
  // namespace means that no prefix adds to the length.
  std::u16string name(10001, u'a');
  std::u16string qualified;
  EXPECT_EQ(helper.MakeQualifiedName(nullptr, name.c_str(), qualified), E_INVALIDARG);
  name.resize(10000);
  EXPECT_EQ(helper.MakeQualifiedName(nullptr, name.c_str(), qualified), S_OK);
  ticket->Release();

  // A document that never loaded anything has no root. The wrapper has to answer with null or
  // false in that state instead of following a missing node.
  IXMLDOMDocument2* empty = plat::CreateXmlDocument();
  Qvpf::CPtDocument document(empty, uni_);
  EXPECT_EQ(document.GetNode(), nullptr);
  EXPECT_FALSE(document.RemoveFeature(Qvpf::kPskNamespace, u"X"));
  EXPECT_EQ(document.CreateFeature(Qvpf::kPskNamespace, u"X"), nullptr);
  empty->Release();
}

}  // namespace
