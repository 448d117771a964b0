/*
 * Exercises the platform layer's COM runtime and identifier functions: initialisation counts per
 * thread, activation through a creator, a server library or a registered class object, task
 * memory, and the making and parsing of GUIDs. The Com fixture registers a creator that builds
 * Probe objects, and a shared counter tells whether each reference was given back. Registrations,
 * queued GUIDs and forced failures are held by the layer rather than by the tests, which is why
 * some tests call plat::ResetAll.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <set>
#include <thread>

#include "platform/com.h"
#include "platform/com_object.h"
#include "platform/kernel.h"
#include "platform/layer.h"
#include "platform/library.h"
#include "platform/paths.h"

// The fixture server's interface, shared by name with the tests.
struct IQvFakeAnswer : IUnknown {
  // Called across a library boundary, so this slot, right after the three of IUnknown, must match
  // the server's own declaration.
  virtual int Answer() = 0;

 protected:
  ~IQvFakeAnswer() = default;
};

namespace {

namespace fs = std::filesystem;

// {A42E2D77-C774-403C-9057-756A67FAE5BA}
constexpr CLSID kProbeClass = {0xA42E2D77, 0xC774, 0x403C, {0x90, 0x57, 0x75, 0x6A, 0x67, 0xFA, 0xE5, 0xBA}};
// {EA44CD26-6251-4777-ACC6-F5999F6F2857}
constexpr IID kProbeIid = {0xEA44CD26, 0x6251, 0x4777, {0xAC, 0xC6, 0xF5, 0x99, 0x9F, 0x6F, 0x28, 0x57}};
// The fixture server's class and interface.
constexpr CLSID kFakeClass = {0x6B1F0C2E, 0x3D4A, 0x4E5F, {0x8A, 0x9B, 0x0C, 0x1D, 0x2E, 0x3F, 0x4A, 0x5B}};
constexpr IID kAnswerIid = {0x9E8D7C6B, 0x5A49, 0x4837, {0xA6, 0x25, 0x14, 0x03, 0xF2, 0xE1, 0xD0, 0xC9}};

// An object that answers IUnknown and kProbeIid and counts the live ones.
class Probe final : public plat::ComObject<IUnknown, kProbeIid> {
 public:
  explicit Probe(std::atomic<int>* live) : live_(live) { ++*live_; }
  ~Probe() override { --*live_; }

 private:
  // Borrowed, not owned: the counter must outlive the probe, because the destructor still writes
  // to it.
  std::atomic<int>* live_;
};

class Com : public ::testing::Test {
 protected:
  void RegisterProbe() {
    // The lambda captures the fixture, whose live_ the probes count in, so the creator must not
    // run once the test's fixture is gone.
    plat::RegisterClassCreator(kProbeClass, [this](REFIID riid, void** object) {
      auto* p = new Probe(&live_);
      HRESULT hr = p->QueryInterface(riid, object);
      // Drops the reference that new gave. On success the caller's reference from QueryInterface
      // remains; on E_NOINTERFACE none is left and the probe is destroyed, which is how live_
      // returns to 0 when an unknown interface is asked for.
      p->Release();
      return hr;
    });
  }
  // Atomic because ProbeOnAWorkerThread creates and destroys its probe off the main thread.
  std::atomic<int> live_{0};
};

TEST_F(Com, InitialisationIsCountedPerThread) {
  EXPECT_EQ(CoInitialize(nullptr), S_OK);
  // S_FALSE is still a success and raises the count, while the refused change of mode on the next
  // line does not. That gives 2, so two CoUninitialize calls undo it.
  EXPECT_EQ(CoInitialize(nullptr), S_FALSE);
  EXPECT_EQ(CoInitializeEx(nullptr, COINIT_MULTITHREADED), RPC_E_CHANGED_MODE);
  EXPECT_EQ(plat::ComInitializeCount(), 2);
  std::thread([] {
    EXPECT_EQ(plat::ComInitializeCount(), 0);
    // A new thread starts at zero and may pick the multithreaded mode that was just refused to the
    // main thread.
    EXPECT_EQ(CoInitializeEx(nullptr, COINIT_MULTITHREADED), S_OK);
    CoUninitialize();
  }).join();
  CoUninitialize();
  CoUninitialize();
  CoUninitialize();  // one too many: ignored
  EXPECT_EQ(plat::ComInitializeCount(), 0);
  EXPECT_EQ(CoInitialize(nullptr), S_OK);
  // One initialisation is still outstanding here; the reset clears it without a CoUninitialize.
  plat::ResetAll();
  EXPECT_EQ(plat::ComInitializeCount(), 0);
}

TEST_F(Com, ActivationAndItsErrors) {
  // Non-null at first, so the check after the failed call proves that the output was cleared.
  void* object = reinterpret_cast<void*>(1);
  EXPECT_EQ(CoCreateInstance(kProbeClass, nullptr, CLSCTX_INPROC_SERVER, kProbeIid, &object), CO_E_NOTINITIALIZED);
  EXPECT_EQ(object, nullptr);
  ASSERT_EQ(CoInitialize(nullptr), S_OK);
  EXPECT_EQ(CoCreateInstance(kProbeClass, nullptr, CLSCTX_INPROC_SERVER, kProbeIid, &object), REGDB_E_CLASSNOTREG);
  RegisterProbe();
  ASSERT_EQ(CoCreateInstance(kProbeClass, nullptr, CLSCTX_INPROC_SERVER, kProbeIid, &object), S_OK);
  ASSERT_NE(object, nullptr);
  EXPECT_EQ(live_, 1);
  static_cast<IUnknown*>(object)->Release();
  EXPECT_EQ(live_, 0);
  EXPECT_EQ(CoCreateInstance(kProbeClass, nullptr, CLSCTX_INPROC_SERVER, IID_IClassFactory, &object), E_NOINTERFACE);
  EXPECT_EQ(object, nullptr);
  EXPECT_EQ(live_, 0);
  // The registered creator serves in-process requests, so asking for a local server alone does not
  // find the class.
  EXPECT_EQ(CoCreateInstance(kProbeClass, nullptr, CLSCTX_LOCAL_SERVER, kProbeIid, &object), REGDB_E_CLASSNOTREG);
  // This probe lives on the stack, so its reference count must never fall to zero: balanced AddRef
  // and Release pairs are fine, but one Release too many would make it destroy itself.
  Probe outer(&live_);
  EXPECT_EQ(CoCreateInstance(kProbeClass, &outer, CLSCTX_INPROC_SERVER, kProbeIid, &object), CLASS_E_NOAGGREGATION);
  EXPECT_EQ(CoCreateInstance(kProbeClass, nullptr, CLSCTX_ALL, kProbeIid, nullptr), E_POINTER);

  void* factory = nullptr;
  ASSERT_EQ(CoGetClassObject(kProbeClass, CLSCTX_INPROC_SERVER, nullptr, IID_IClassFactory, &factory), S_OK);
  // The two-step route: the class object and the instance it creates each carry a reference, and
  // both have to be released.
  ASSERT_EQ(static_cast<IClassFactory*>(factory)->CreateInstance(nullptr, IID_IUnknown, &object), S_OK);
  static_cast<IUnknown*>(object)->Release();
  static_cast<IClassFactory*>(factory)->Release();
  plat::UnregisterClass(kProbeClass);
  EXPECT_EQ(CoCreateInstance(kProbeClass, nullptr, CLSCTX_INPROC_SERVER, kProbeIid, &object), REGDB_E_CLASSNOTREG);
  // The test makes eight CoCreateInstance calls and only one succeeds, so failed attempts count as
  // well. Adding or removing a call above changes this number.
  EXPECT_EQ(plat::ComActivationCount(), 8);
  CoUninitialize();
}

// The accounting-component probe: a worker thread initialises COM, creates
// the object, releases it and uninitialises.
TEST_F(Com, ProbeOnAWorkerThread) {
  RegisterProbe();
  bool found = false;
  std::thread([&] {
    HRESULT init = CoInitialize(nullptr);
    void* object = nullptr;
    if (SUCCEEDED(CoCreateInstance(kProbeClass, nullptr, CLSCTX_INPROC_SERVER, kProbeIid, &object)) && object) {
      found = true;
      static_cast<IUnknown*>(object)->Release();
    }
    // Balances only an initialisation that succeeded; S_FALSE would pass this test too, and
    // rightly, since it also raises the count.
    if (SUCCEEDED(init)) CoUninitialize();
  }).join();
  EXPECT_TRUE(found);
  EXPECT_EQ(live_, 0);
  EXPECT_EQ(plat::ComInitializeCount(), 0);  // the worker's count is its own
}

TEST_F(Com, InprocServerLibrary) {
  std::string posix = plat::DriveRoot() + "/Program Files/Fake/FakeSrv.dll";
  fs::create_directories(fs::path(posix).parent_path());
  fs::copy_file(QV_FAKE_COM_PATH, posix);
  plat::RegisterInprocServer(kFakeClass, u"C:\\Program Files\\Fake\\FakeSrv.dll");
  ASSERT_EQ(CoInitialize(nullptr), S_OK);
  void* object = nullptr;
  ASSERT_EQ(CoCreateInstance(kFakeClass, nullptr, CLSCTX_INPROC_SERVER, kAnswerIid, &object), S_OK);
  auto* answer = static_cast<IQvFakeAnswer*>(object);
  EXPECT_EQ(answer->Answer(), 42);
  // Found by bare name and in another letter case, which works because activation has already
  // loaded the library.
  HMODULE server = GetModuleHandleW(u"fakesrv.dll");
  ASSERT_NE(server, nullptr);
  // The server's own count of live objects. The pointer is called again after the last Release, so
  // the library has to stay loaded until then.
  auto live = reinterpret_cast<int (*)()>(GetProcAddress(server, "FakeComLiveObjects"));
  ASSERT_NE(live, nullptr);
  EXPECT_EQ(live(), 1);
  answer->Release();
  EXPECT_EQ(live(), 0);
  // A server that does not know the class, and a missing server library.
  plat::RegisterInprocServer(kProbeClass, u"C:\\Program Files\\Fake\\FakeSrv.dll");
  EXPECT_EQ(CoCreateInstance(kProbeClass, nullptr, CLSCTX_INPROC_SERVER, kProbeIid, &object),
            CLASS_E_CLASSNOTAVAILABLE);
  // Registering the class again replaces its path, so nothing has to be unregistered between the
  // two cases. The loader's error 126 then comes back wrapped as 0x8007007E.
  plat::RegisterInprocServer(kProbeClass, u"C:\\Program Files\\Fake\\Missing.dll");
  EXPECT_EQ(CoCreateInstance(kProbeClass, nullptr, CLSCTX_INPROC_SERVER, kProbeIid, &object),
            HRESULT_FROM_WIN32(ERROR_MOD_NOT_FOUND));
  CoUninitialize();
}

TEST_F(Com, RegisteredClassObjectsAreHeldAndReleased) {
  std::atomic<int> live{0};
  auto* object = new Probe(&live);
  DWORD cookie = 0;
  // The registered object need not be a class factory: CoGetClassObject below asks this very probe
  // for kProbeIid and hands out the same pointer.
  ASSERT_EQ(CoRegisterClassObject(kProbeClass, object, CLSCTX_INPROC_SERVER, REGCLS_MULTIPLEUSE, &cookie), S_OK);
  EXPECT_NE(cookie, 0u);
  object->Release();  // the registration keeps it alive
  EXPECT_EQ(live, 1);
  ASSERT_EQ(CoInitialize(nullptr), S_OK);
  void* got = nullptr;
  ASSERT_EQ(CoGetClassObject(kProbeClass, CLSCTX_INPROC_SERVER, nullptr, kProbeIid, &got), S_OK);
  EXPECT_EQ(got, object);
  static_cast<IUnknown*>(got)->Release();
  EXPECT_EQ(CoRevokeClassObject(cookie), S_OK);
  EXPECT_EQ(live, 0);
  EXPECT_EQ(CoRevokeClassObject(cookie), CO_E_OBJNOTREG);

  // A reset releases what is still registered.
  RegisterProbe();
  // This also drops the CoInitialize made above, so the test needs no CoUninitialize of its own.
  plat::ResetAll();
  EXPECT_EQ(CoCreateInstance(kProbeClass, nullptr, CLSCTX_INPROC_SERVER, kProbeIid, &got), CO_E_NOTINITIALIZED);
}

TEST(TaskMemory, AllocatesAndFrees) {
  void* p = CoTaskMemAlloc(16);
  ASSERT_NE(p, nullptr);
  // A successful reallocation takes over the old block, so only the new pointer may be freed.
  p = CoTaskMemRealloc(p, 64);
  ASSERT_NE(p, nullptr);
  CoTaskMemFree(p);
  CoTaskMemFree(nullptr);
}

// ---------------------------------------------------------------------------
// Identifiers
// ---------------------------------------------------------------------------
constexpr GUID kKnown = {0x01234567, 0x89AB, 0xCDEF, {0x01, 0x23, 0x45, 0x67, 0x89, 0xAB, 0xCD, 0xEF}};

TEST(Guids, RandomValuesAreVersion4) {
  std::set<std::u16string> seen;
  for (int i = 0; i < 64; ++i) {
    UUID u;
    ASSERT_EQ(UuidCreate(&u), RPC_S_OK);
    // The top four bits of Data3 hold the version, so 0x4ABC >> 12 gives 4. The top two bits of
    // Data4[0] hold the variant, binary 10, hence 0x80 under the mask 0xC0.
    EXPECT_EQ(u.Data3 >> 12, 4);
    EXPECT_EQ(u.Data4[0] & 0xC0, 0x80);
    GUID g;
    ASSERT_EQ(CoCreateGuid(&g), S_OK);
    EXPECT_EQ(g.Data3 >> 12, 4);
    seen.insert(plat::GuidToString(u));
    seen.insert(plat::GuidToString(g));
  }
  // 64 rounds with one value from each function make 128; a single duplicate would leave the set
  // smaller.
  EXPECT_EQ(seen.size(), 128u);
}

TEST(Guids, TextForms) {
  RPC_WSTR text = nullptr;
  ASSERT_EQ(UuidToStringW(&kKnown, &text), RPC_S_OK);
  EXPECT_EQ(std::u16string(text), u"01234567-89ab-cdef-0123-456789abcdef");
  UUID back;
  EXPECT_EQ(UuidFromStringW(text, &back), RPC_S_OK);
  EXPECT_TRUE(back == kKnown);
  // Takes the address of the pointer so that it can null it after freeing the text.
  EXPECT_EQ(RpcStringFreeW(&text), RPC_S_OK);
  EXPECT_EQ(text, nullptr);

  RPC_CSTR narrow = nullptr;
  ASSERT_EQ(UuidToStringA(&kKnown, &narrow), RPC_S_OK);
  EXPECT_STREQ(reinterpret_cast<char*>(narrow), "01234567-89ab-cdef-0123-456789abcdef");
  RpcStringFreeA(&narrow);

  // 32 digits, 4 dashes and 2 braces make 38 characters, and the terminator makes 39. A buffer of
  // 38 is refused with 0 instead of being cut short.
  WCHAR braced[39];
  EXPECT_EQ(StringFromGUID2(kKnown, braced, 39), 39);
  EXPECT_EQ(std::u16string(braced), u"{01234567-89AB-CDEF-0123-456789ABCDEF}");
  EXPECT_EQ(StringFromGUID2(kKnown, braced, 38), 0);
  CLSID clsid;
  EXPECT_EQ(CLSIDFromString(u"{a42e2d77-C774-403c-9057-756a67fae5ba}", &clsid), S_OK);
  EXPECT_TRUE(clsid == kProbeClass);
  // In turn: no braces, a digit that is not hexadecimal, a missing dash with an extra digit that
  // keeps the length at 38, and no text at all.
  for (const char16_t* bad : {u"a42e2d77-c774-403c-9057-756a67fae5ba", u"{a42e2d77-c774-403c-9057-756a67fae5bz}",
                              u"{a42e2d77c774-403c-9057-756a67fae5ba0}", u""}) {
    EXPECT_EQ(CLSIDFromString(bad, &clsid), CO_E_CLASSSTRING) << plat::ToUtf8(bad);
  }
  IID iid;
  EXPECT_EQ(IIDFromString(u"{EA44CD26-6251-4777-ACC6-F5999F6F2857}", &iid), S_OK);
  EXPECT_TRUE(iid == kProbeIid);
  // The same kind of bad text gives a different error here than from CLSIDFromString.
  EXPECT_EQ(IIDFromString(u"nonsense", &iid), E_INVALIDARG);
  // The Uuid functions take the bare form, so braces, which CLSIDFromString requires, are an
  // error.
  EXPECT_EQ(UuidFromStringW(const_cast<RPC_WSTR>(u"{01234567-89ab-cdef-0123-456789abcdef}"), &back),
            RPC_S_INVALID_STRING_UUID);
}

TEST(Guids, InjectedValuesAndFailures) {
  // Both creating functions draw from this one queue in order: UuidCreate takes the first value,
  // CoCreateGuid the second, and then random values resume.
  plat::QueueGuids({kKnown, kProbeClass});
  UUID u;
  ASSERT_EQ(UuidCreate(&u), RPC_S_OK);
  EXPECT_TRUE(u == kKnown);
  GUID g;
  ASSERT_EQ(CoCreateGuid(&g), S_OK);
  EXPECT_TRUE(g == kProbeClass);
  ASSERT_EQ(UuidCreate(&u), RPC_S_OK);
  EXPECT_FALSE(u == kKnown);  // random again

  plat::SetUuidCreateStatus(RPC_S_UUID_NO_ADDRESS);
  EXPECT_EQ(UuidCreate(&u), RPC_S_UUID_NO_ADDRESS);
  plat::SetCoCreateGuidResult(E_OUTOFMEMORY);
  EXPECT_EQ(CoCreateGuid(&g), E_OUTOFMEMORY);
  plat::SetUuidToStringStatus(RPC_S_OUT_OF_MEMORY);
  // A non-null placeholder that is never read through; it shows that a failed conversion nulls the
  // output.
  RPC_WSTR text = reinterpret_cast<RPC_WSTR>(&g);
  EXPECT_EQ(UuidToStringW(&kKnown, &text), RPC_S_OUT_OF_MEMORY);
  EXPECT_EQ(text, nullptr);
  // After the reset all three functions succeed again, so no forced failure reaches a later test.
  plat::ResetAll();
  EXPECT_EQ(UuidCreate(&u), RPC_S_OK);
  EXPECT_EQ(CoCreateGuid(&g), S_OK);
  ASSERT_EQ(UuidToStringW(&u, &text), RPC_S_OK);
  RpcStringFreeW(&text);
}

}  // namespace
