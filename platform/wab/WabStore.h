#pragma once
// The store behind the layer's Windows Address Book: one file per entry (persons and distribution lists) in
// $ZU_ROOT/wab/entries, named by the entry's random identifier in hex ("<32 hex digits>.entry"). A file is text
// lines "TAG=VALUE": TAG eight hex digits, VALUE by the tag's type (PT_UNICODE as UTF-8 with "\\", "\n" and
// "\r" escaped, PT_LONG in decimal, PT_BINARY in hex). PR_ENTRYID is the file's name and is never stored.
// Writers take $ZU_ROOT/wab/.lock and replace a file whole; readers need no lock.
//
// Test seam: FailCallOnUse makes the n-th use (from 1) of one interface method fail with the given code.
#include <map>
#include <string>
#include <vector>

#include "platform/base/Export.h"
#include "platform/wab/Wab.h"

namespace zu::wab {

struct Value {
  std::u16string text;    // PT_UNICODE
  LONG number = 0;        // PT_LONG
  std::string bytes;      // PT_BINARY
};

struct ZU_API Entry {
  std::string id;                 // hex of the entry identifier; empty until first written
  std::map<ULONG, Value> props;   // by tag
  ULONG ObjectType() const;       // PR_OBJECT_TYPE, a person when absent
  std::u16string DisplayName() const;
};

ZU_API std::string StoreDir();
// Every readable entry, by display name (case ignored for ASCII), then by identifier. A damaged file is passed
// over and named in `damaged` when given.
ZU_API std::vector<Entry> ListEntries(std::vector<std::string>* damaged = nullptr);
// False when there is no such entry or its file cannot be read.
ZU_API bool ReadEntry(const std::string& id, Entry& entry);
// Writes the entry, giving it a new random identifier when it has none. 0 or the errno of the failing step.
ZU_API int WriteEntry(Entry& entry);
// 0, ENOENT when there is no such entry, or the errno of the failing step.
ZU_API int RemoveEntry(const std::string& id);

// The identifier's bytes and its hex form; an identifier text that is not 32 hex digits converts to nothing.
ZU_API std::string IdBytes(const std::string& id);
ZU_API std::string IdText(const void* bytes, size_t cb);
// The personal address book's own entry identifier (never an entry's: those are 16 bytes).
ZU_API std::string PabId();

// The n-th use (counted from 1, from now) of `call` ("IAddrBook::GetPAB", "IMailUser::SaveChanges",
// "IWABObject::AllocateMore" ...) fails with hr. Several may be set; ClearFailures ends them all.
ZU_API void FailCallOnUse(const std::string& call, unsigned n, HRESULT hr = MAPI_E_CALL_FAILED);
ZU_API void ClearFailures();
// True (with the code to return) when this use of `call` is to fail.
bool FaultAt(const char* call, HRESULT& hr);

}  // namespace zu::wab
