/*
 * Gives each test an empty address book and helpers to fill it and to read entries back. SetUp
 * clears pending failures first, then removes the entries and the DLLPath key; TearDown does the
 * same, so nothing reaches the next test.
 */
#pragma once
// A test's Windows Address Book: the store emptied, no DLLPath value, no failures pending.
#include <gtest/gtest.h>

#include <initializer_list>
#include <utility>

#include "platform/registry/Registry.h"
#include "platform/wab/WabStore.h"

namespace zu::testing::wab {

class WabFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    zu::wab::ClearFailures();
    for (const zu::wab::Entry& e : zu::wab::ListEntries()) zu::wab::RemoveEntry(e.id);
    RegDeleteKeyW(HKEY_LOCAL_MACHINE, u"Software\\Microsoft\\WAB\\DLLPath");
  }
  void TearDown() override { SetUp(); }

  static std::string AddPerson(std::initializer_list<std::pair<ULONG, std::u16string>> props) {
    zu::wab::Entry entry;
    // A tag given twice keeps the later text.
    for (const auto& [tag, text] : props) entry.props[tag].text = text;
    EXPECT_EQ(0, zu::wab::WriteEntry(entry));
    // The id is read after the write, for later lookups of the entry.
    return entry.id;
  }
  static void AddDistList(const std::u16string& name) {
    zu::wab::Entry entry;
    entry.props[PR_DISPLAY_NAME_W].text = name;
    // The object type is what makes this entry a distribution list.
    entry.props[PR_OBJECT_TYPE].number = static_cast<LONG>(MAPI_DISTLIST);
    EXPECT_EQ(0, zu::wab::WriteEntry(entry));
  }
  static void SetDllPath(DWORD type, const std::u16string& value) {
    HKEY key = nullptr;
    ASSERT_EQ(ERROR_SUCCESS, RegCreateKeyExW(HKEY_LOCAL_MACHINE, u"Software\\Microsoft\\WAB\\DLLPath", 0, nullptr, 0,
                                             KEY_ALL_ACCESS, nullptr, &key, nullptr));
    // A null name sets the key's default value; the size in bytes includes the terminator.
    ASSERT_EQ(ERROR_SUCCESS, RegSetValueExW(key, nullptr, 0, type, reinterpret_cast<const BYTE*>(value.c_str()),
                                            static_cast<DWORD>((value.size() + 1) * sizeof(WCHAR))));
    RegCloseKey(key);
  }
  static bool Has(const zu::wab::Entry& e, ULONG tag) { return e.props.count(tag) != 0; }
  static std::u16string Text(const zu::wab::Entry& e, ULONG tag) {
    auto it = e.props.find(tag);
    // The marker tells a missing property from an empty text.
    return it == e.props.end() ? u"<absent>" : it->second.text;
  }
};

}  // namespace zu::testing::wab
