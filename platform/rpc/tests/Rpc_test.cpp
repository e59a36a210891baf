/*
 * Checks the identifier functions through their public calls: the random form, the field order in
 * the text, the forced failure and null arguments. The tests share the process-wide forced status,
 * so the one that sets it must restore it before it ends.
 */
#include "platform/rpc/Rpc.h"

#include <gtest/gtest.h>

#include <regex>
#include <string>

namespace {

std::string Text(const UUID& u) {
  RPC_CSTR s = nullptr;
  EXPECT_EQ(UuidToStringA(&u, &s), RPC_S_OK);
  // Copied before the free, since s points at the buffer that RpcStringFreeA releases.
  std::string out = reinterpret_cast<char*>(s);
  RpcStringFreeA(&s);
  EXPECT_EQ(s, nullptr);
  return out;
}

TEST(Rpc, UuidsAreRandomVersion4InTheStandardForm) {
  UUID a{}, b{};
  ASSERT_EQ(UuidCreate(&a), RPC_S_OK);
  ASSERT_EQ(UuidCreate(&b), RPC_S_OK);
  const std::string ta = Text(a), tb = Text(b);
  EXPECT_TRUE(std::regex_match(ta, std::regex("^[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}$")))
      << ta;
  EXPECT_NE(ta, tb);
}

TEST(Rpc, TextOfTheFieldsAsNumbers) {
  const UUID u = {0x01234567, 0x89ab, 0xcdef, {0x01, 0x23, 0x45, 0x67, 0x89, 0xab, 0xcd, 0xef}};
  EXPECT_EQ(Text(u), "01234567-89ab-cdef-0123-456789abcdef");
}

TEST(Rpc, TestSeamAnswersNoAddress) {
  zu::rpc::SetUuidCreateStatusForTest(RPC_S_UUID_NO_ADDRESS);
  UUID u{};
  // Nonzero beforehand, so the nil text below proves that the failing call cleared the output.
  u.Data1 = 5;
  EXPECT_EQ(UuidCreate(&u), RPC_S_UUID_NO_ADDRESS);
  EXPECT_EQ(Text(u), "00000000-0000-0000-0000-000000000000");
  zu::rpc::SetUuidCreateStatusForTest(RPC_S_OK);
  EXPECT_EQ(UuidCreate(&u), RPC_S_OK);
}

TEST(Rpc, NullArguments) {
  RPC_CSTR s = nullptr;
  EXPECT_EQ(UuidCreate(nullptr), RPC_S_INVALID_ARG);
  EXPECT_EQ(UuidToStringA(nullptr, &s), RPC_S_INVALID_ARG);
  EXPECT_EQ(RpcStringFreeA(nullptr), RPC_S_INVALID_ARG);
}

}  // namespace
