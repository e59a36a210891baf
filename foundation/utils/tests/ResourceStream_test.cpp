/*
 * Checks that LoadResourceStream puts a module's resource into a COM stream and treats the
 * caller's pointer as both input and output. Two resources are registered during static
 * initialisation under the address of kAnchor, and Module() turns that address back into the
 * handle used for the lookups. Ownership is judged by reference counts: a Release that returns 0
 * shows that the test held the last reference.
 */
#include "foundation/utils/ResourceStream.h"

#include "platform/com/Stream.h"
#include "platform/file/Resource.h"

#include <gtest/gtest.h>

#include <string>

using ZuUtils::LoadResourceStream;

namespace {

const char kAnchor = 0;
const char kPicture[] = "BM picture bytes";
// The comma operator runs both registrations for their side effect and yields true. The second has
// size 0, to stand for a resource that exists but is empty.
const bool kRegistered = (zu::file::RegisterResource(&kAnchor, RT_RCDATA, u"QUEUEPICTURE", 0, kPicture,
                                                     sizeof kPicture),
                          zu::file::RegisterResource(&kAnchor, RT_RCDATA, u"EMPTY", 0, kPicture, 0), true);

HMODULE Module() { return zu::file::ModuleOfAddress(&kAnchor); }

std::string Contents(IStream* pStream) {
  LARGE_INTEGER zero{};
  EXPECT_EQ(pStream->Seek(zero, STREAM_SEEK_SET, nullptr), S_OK);
  char buffer[64] = {};
  ULONG read = 0;
  EXPECT_EQ(pStream->Read(buffer, sizeof buffer, &read), S_OK);
  return std::string(buffer, read);
}

TEST(LoadResourceStream, StreamHoldsACopyOfTheResource) {
  ASSERT_TRUE(kRegistered);
  IStream* pStream = nullptr;
  ASSERT_TRUE(LoadResourceStream(Module(), u"QUEUEPICTURE", RT_RCDATA, &pStream));
  ASSERT_NE(pStream, nullptr);
  EXPECT_EQ(Contents(pStream), std::string(kPicture, sizeof kPicture));
  EXPECT_EQ(pStream->Release(), 0u);
}

TEST(LoadResourceStream, CallersStreamIsReleasedFirst) {
  IStream* pOld = nullptr;
  ASSERT_EQ(CreateStreamOnHGlobal(nullptr, TRUE, &pOld), S_OK);
  // The second reference keeps pOld valid after the call gives up the one held through pStream, so
  // it can still be compared and released.
  pOld->AddRef();
  IStream* pStream = pOld;
  ASSERT_TRUE(LoadResourceStream(Module(), u"queuepicture", RT_RCDATA, &pStream));
  EXPECT_NE(pStream, pOld);
  EXPECT_EQ(pOld->Release(), 0u) << "the call released its reference";
  pStream->Release();
}

TEST(LoadResourceStream, MissingOrEmptyResourceLeavesTheStream) {
  IStream* pOld = nullptr;
  ASSERT_EQ(CreateStreamOnHGlobal(nullptr, TRUE, &pOld), S_OK);
  struct Case {
    const char16_t* name;
    LPCWSTR type;
  } cases[] = {{u"NOSUCH", RT_RCDATA}, {u"QUEUEPICTURE", RT_BITMAP}, {u"EMPTY", RT_RCDATA}};
  for (const auto& c : cases) {
    // A fresh copy for each row, so a changed pointer in one row cannot affect the next.
    IStream* pStream = pOld;
    EXPECT_FALSE(LoadResourceStream(Module(), c.name, c.type, &pStream)) << std::u16string(c.name).size();
    EXPECT_EQ(pStream, pOld);
  }
  EXPECT_FALSE(LoadResourceStream(Module(), u"QUEUEPICTURE", RT_RCDATA, nullptr));
  EXPECT_EQ(pOld->Release(), 0u) << "never released by a failed call";
}

}  // namespace
