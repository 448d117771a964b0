/*
 * Checks that plat::ComObject supplies working IUnknown methods for two small classes, one listing
 * two IIDs and adding a third through QueryOther, the other listing none. A global count, raised
 * in the constructor and lowered in the destructor, shows the moment the last Release destroys the
 * object, so the reference arithmetic in the tests has to balance exactly.
 */
#include "platform/com_object.h"

#include <gtest/gtest.h>

#include "platform/com.h"

namespace {

// {3F1B6A52-8C0D-4E27-9A41-5D6E7F809A1B}, {3F1B6A53-...}, {3F1B6A54-...}
constexpr IID kBaseIid = {0x3F1B6A52, 0x8C0D, 0x4E27, {0x9A, 0x41, 0x5D, 0x6E, 0x7F, 0x80, 0x9A, 0x1B}};
constexpr IID kOwnIid = {0x3F1B6A53, 0x8C0D, 0x4E27, {0x9A, 0x41, 0x5D, 0x6E, 0x7F, 0x80, 0x9A, 0x1B}};
constexpr IID kOtherIid = {0x3F1B6A54, 0x8C0D, 0x4E27, {0x9A, 0x41, 0x5D, 0x6E, 0x7F, 0x80, 0x9A, 0x1B}};

struct IBase : IUnknown {
  virtual int Base() = 0;

 protected:
  // Protected, so code holding an IBase pointer cannot delete it and has to go through Release.
  ~IBase() = default;
};
struct IOwn : IBase {
  virtual int Own() = 0;

 protected:
  ~IOwn() = default;
};

int g_live = 0;
int g_side = 0;  // what QueryOther hands out for kOtherIid

class Object final : public plat::ComObject<IOwn, kBaseIid, kOwnIid> {
 public:
  Object() { ++g_live; }
  ~Object() override { --g_live; }
  int Base() override { return 1; }
  int Own() override { return 2; }

 protected:
  void* QueryOther(REFIID riid) override { return riid == kOtherIid ? &g_side : nullptr; }
};

TEST(ComObject, QueryInterfaceAnswersTheListedIidsAndWhatTheDerivedClassAdds) {
  g_live = 0;
  IOwn* object = new Object;
  const struct {
    const IID* iid;
    HRESULT result;
    void* pointer;
  } cases[] = {
      {&IID_IUnknown, S_OK, object},
      {&kBaseIid, S_OK, object},
      {&kOwnIid, S_OK, object},
      {&kOtherIid, S_OK, &g_side},
      {&IID_IClassFactory, E_NOINTERFACE, nullptr},
  };
  for (const auto& c : cases) {
    // Starts from a non-null junk value, so the E_NOINTERFACE row proves that QueryInterface
    // itself clears the output.
    void* got = reinterpret_cast<void*>(0x1);
    EXPECT_EQ(object->QueryInterface(*c.iid, &got), c.result);
    EXPECT_EQ(got, c.pointer);
  }
  EXPECT_EQ(object->QueryInterface(kOwnIid, nullptr), E_POINTER);
  // Four answers hold four references beside the creator's.
  EXPECT_EQ(object->AddRef(), 6u);
  EXPECT_EQ(object->Base() + object->Own(), 3);
  // The count is 6 here: one from new, four from the successful rows, one from the AddRef above.
  // Five releases leave one, so the object must still be alive.
  for (int i = 0; i < 5; ++i) object->Release();
  EXPECT_EQ(g_live, 1);
  EXPECT_EQ(object->Release(), 0u);
  EXPECT_EQ(g_live, 0);
}

TEST(ComObject, AnObjectWithoutIidsAnswersOnlyIUnknown) {
  class Plain final : public plat::ComObject<IUnknown> {};
  IUnknown* object = new Plain;
  void* got = nullptr;
  EXPECT_EQ(object->QueryInterface(kOwnIid, &got), E_NOINTERFACE);
  EXPECT_EQ(got, nullptr);
  ASSERT_EQ(object->QueryInterface(IID_IUnknown, &got), S_OK);
  EXPECT_EQ(got, object);
  EXPECT_EQ(object->Release(), 1u);
  EXPECT_EQ(object->Release(), 0u);
}

}  // namespace
