/*
 * Keeps a process-wide registry of resources that modules fill through RegisterResource and
 * RegisterString and that the Win32 lookups read. An HRSRC is the address of an Entry and an
 * HGLOBAL the address of its bytes, so the registry never frees or moves either. Put and Find do
 * the work and expect the caller to hold the registry's lock. That lock is not recursive:
 * LoadStringW, which is built on the public functions, must not hold it while calling them.
 */
#include "platform/file/Resource.h"

#include "platform/base/WinError.h"
#include "platform/file/FileError.h"

#include <cstring>
#include <dlfcn.h>
#include <functional>
#include <list>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <sys/auxv.h>
#include <tuple>
#include <unordered_map>
#include <unordered_set>
#include <vector>

namespace zu::file {
namespace {

// An integer id, or a name folded to upper case.
struct Id {
  // One of the two fields stays at its default: an integer id has an empty name, a text id has
  // number 0.
  WORD number = 0;
  std::u16string name;
  bool operator==(const Id& o) const { return number == o.number && name == o.name; }
};

size_t Mix(size_t seed, size_t value) { return seed ^ (value + 0x9e3779b97f4a7c15ULL + (seed << 6) + (seed >> 2)); }
size_t HashOf(const Id& id) { return Mix(std::hash<std::u16string>()(id.name), id.number); }

// A module's resources of one type and name (any language), and a module's resources of one type.
struct NameKey {
  HMODULE module;
  Id type, name;
  bool operator==(const NameKey& o) const { return module == o.module && type == o.type && name == o.name; }
};
struct TypeKey {
  HMODULE module;
  Id type;
  bool operator==(const TypeKey& o) const { return module == o.module && type == o.type; }
};
struct KeyHash {
  size_t operator()(const NameKey& k) const {
    return Mix(Mix(std::hash<const void*>()(k.module), HashOf(k.type)), HashOf(k.name));
  }
  size_t operator()(const TypeKey& k) const { return Mix(std::hash<const void*>()(k.module), HashOf(k.type)); }
};

// The integer test must come first, since such a value is a small number in a pointer and cannot
// be read as text. Only a to z are folded, so "Logo" matches "LOGO" while other letters must match
// exactly.
Id MakeId(LPCWSTR r) {
  Id id;
  if (IS_INTRESOURCE(r)) {
    id.number = static_cast<WORD>(reinterpret_cast<ULONG_PTR>(r));
    return id;
  }
  for (const char16_t* p = r; *p; ++p) id.name += (*p >= u'a' && *p <= u'z') ? static_cast<char16_t>(*p - 32) : *p;
  return id;
}

struct Entry {
  HMODULE module;
  Id type, name;
  WORD language;
  std::shared_ptr<const std::vector<BYTE>> data;
};

struct Registry {
  std::mutex lock;
  std::list<Entry> entries;  // stable addresses: an HRSRC is an Entry*
  // Lookups come with every string a status or a dialog loads: indexed, not scanned.
  std::unordered_map<NameKey, std::vector<Entry*>, KeyHash> byName;
  // Lets Find tell an unknown type from an unknown name without a scan.
  std::unordered_set<TypeKey, KeyHash> types;
  // Data replaced by a later registration stays alive for pointers handed out before.
  std::vector<std::shared_ptr<const std::vector<BYTE>>> retired;
  // String tables being built: (module, language, block) -> 16 strings.
  struct Table {
    HMODULE module;
    WORD language, block;
    std::u16string strings[16];
  };
  std::map<std::tuple<HMODULE, WORD, WORD>, Table> tables;
};

Registry& Reg() {
  static Registry* r = new Registry;  // never destroyed: modules may look up while the process ends
  return *r;
}

// The auxiliary vector tells where the executable's program headers are mapped; dladdr turns that
// address into the image's base, the same form ModuleOfAddress returns.
HMODULE MainModule() {
  static const HMODULE s_main = [] {
    Dl_info dl{};
    void* phdr = reinterpret_cast<void*>(getauxval(AT_PHDR));
    return phdr && dladdr(phdr, &dl) ? static_cast<HMODULE>(dl.dli_fbase) : nullptr;
  }();
  return s_main;
}

// The caller holds the lock. An entry with the same language is updated in place, so an HRSRC
// found earlier stays valid and leads to the new data.
void Put(HMODULE module, Id type, Id name, WORD language, std::vector<BYTE> bytes) {
  Registry& r = Reg();
  auto data = std::make_shared<const std::vector<BYTE>>(std::move(bytes));
  std::vector<Entry*>& same = r.byName[NameKey{module, type, name}];
  for (Entry* e : same)
    if (e->language == language) {
      // The entry may be the last owner of the old bytes; without this line, pointers from
      // LoadResource would dangle.
      r.retired.push_back(e->data);
      e->data = data;
      return;
    }
  // Must precede the next line, which moves type away.
  r.types.insert(TypeKey{module, type});
  same.push_back(&r.entries.emplace_back(Entry{module, std::move(type), std::move(name), language, data}));
}

// The caller holds the lock. With anyLanguage the lowest rank wins: 0 ranks 0, 0x0409 ranks 1 and
// 0x0407 ranks 2 + 0x0407, so US English beats it.
const Entry* Find(HMODULE module, const Id& type, const Id& name, WORD language, bool anyLanguage) {
  const Registry& r = Reg();
  const Entry* best = nullptr;
  auto rank = [](WORD lang) { return lang == 0 ? 0 : lang == 0x0409 ? 1 : 2 + lang; };
  auto it = r.byName.find(NameKey{module, type, name});
  const bool nameSeen = it != r.byName.end();
  const bool typeSeen = nameSeen || r.types.count(TypeKey{module, type}) != 0;
  if (nameSeen)
    for (const Entry* e : it->second)
      if (anyLanguage ? (!best || rank(e->language) < rank(best->language)) : e->language == language) best = e;
  if (!best)
    SetLastError(!typeSeen ? ERROR_RESOURCE_TYPE_NOT_FOUND
                           : !nameSeen ? ERROR_RESOURCE_NAME_NOT_FOUND : ERROR_RESOURCE_LANG_NOT_FOUND);
  return best;
}

HMODULE Resolve(HMODULE module) { return module ? module : MainModule(); }

}  // namespace

HMODULE ModuleOfAddress(const void* address) {
  if (!address) return MainModule();
  Dl_info dl{};
  return dladdr(address, &dl) ? static_cast<HMODULE>(dl.dli_fbase) : nullptr;
}

void RegisterResource(const void* anchor, LPCWSTR type, LPCWSTR name, WORD language, const void* data, DWORD size) {
  if (!type || !name || (!data && size)) return;
  const auto* bytes = static_cast<const BYTE*>(data);
  const HMODULE module = ModuleOfAddress(anchor);
  std::lock_guard<std::mutex> lock(Reg().lock);
  Put(module, MakeId(type), MakeId(name), language, std::vector<BYTE>(bytes, bytes + size));
}

void RegisterString(const void* anchor, WORD language, UINT id, std::u16string_view text) {
  const HMODULE module = ModuleOfAddress(anchor);
  // Id 35 goes to block 35 / 16 + 1 = 3, slot 35 % 16 = 3; LoadStringW computes the same.
  const WORD block = static_cast<WORD>(id / 16 + 1);
  Registry& r = Reg();
  std::lock_guard<std::mutex> lock(r.lock);
  auto found = r.tables.try_emplace(std::make_tuple(module, language, block), Registry::Table{module, language, block, {}});
  Registry::Table* table = &found.first->second;
  // The length is stored as a WORD, so longer text is cut to 65535 characters.
  table->strings[id % 16] = std::u16string(text.substr(0, 0xFFFF));
  // The block in the Windows layout: 16 times a WORD length and that many characters.
  std::vector<BYTE> bytes;
  // The table holds the strings set so far, so each call rebuilds the full block. An unset slot is
  // written as length 0, which keeps later slots in place.
  for (const auto& s : table->strings) {
    bytes.push_back(static_cast<BYTE>(s.size() & 0xFF));
    bytes.push_back(static_cast<BYTE>(s.size() >> 8));
    for (char16_t c : s) {
      bytes.push_back(static_cast<BYTE>(c & 0xFF));
      bytes.push_back(static_cast<BYTE>(c >> 8));
    }
  }
  Put(module, MakeId(RT_STRING), MakeId(MAKEINTRESOURCEW(block)), language, std::move(bytes));
}

}  // namespace zu::file

using namespace zu::file;

HRSRC FindResourceExW(HMODULE hModule, LPCWSTR lpType, LPCWSTR lpName, WORD wLanguage) {
  if (!lpType || !lpName) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  std::lock_guard<std::mutex> lock(Reg().lock);
  const Entry* e = Find(Resolve(hModule), MakeId(lpType), MakeId(lpName), wLanguage, wLanguage == LANG_NEUTRAL);
  return reinterpret_cast<HRSRC>(const_cast<Entry*>(e));
}

HRSRC FindResourceW(HMODULE hModule, LPCWSTR lpName, LPCWSTR lpType) {
  // The name and type parameters swap places between the two functions.
  return FindResourceExW(hModule, lpType, lpName, LANG_NEUTRAL);
}

HGLOBAL LoadResource(HMODULE, HRSRC hResInfo) {
  if (!hResInfo) {
    SetLastError(ERROR_RESOURCE_DATA_NOT_FOUND);
    return nullptr;
  }
  std::lock_guard<std::mutex> lock(Reg().lock);
  const auto& data = reinterpret_cast<const Entry*>(hResInfo)->data;
  // An empty resource still gets a non-null address.
  static const BYTE kEmpty = 0;
  return const_cast<BYTE*>(data->empty() ? &kEmpty : data->data());
}

LPVOID LockResource(HGLOBAL hResData) { return hResData; }

DWORD SizeofResource(HMODULE, HRSRC hResInfo) {
  if (!hResInfo) {
    SetLastError(ERROR_INVALID_HANDLE);
    return 0;
  }
  std::lock_guard<std::mutex> lock(Reg().lock);
  return static_cast<DWORD>(reinterpret_cast<const Entry*>(hResInfo)->data->size());
}

BOOL FreeResource(HGLOBAL) { return FALSE; }

int LoadStringW(HINSTANCE hInstance, UINT uID, LPWSTR lpBuffer, int cchBufferMax) {
  if (!lpBuffer || cchBufferMax < 0) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  HRSRC res = FindResourceExW(hInstance, RT_STRING, MAKEINTRESOURCEW(uID / 16 + 1), LANG_NEUTRAL);
  const BYTE* p = res ? static_cast<const BYTE*>(LockResource(LoadResource(hInstance, res))) : nullptr;
  const DWORD size = res ? SizeofResource(hInstance, res) : 0;
  size_t at = 0, len = 0;
  // Walks the slots, stepping over 2 length bytes plus 2 per character. With "ab", "" and "c" the
  // offsets are 0, 6 and 8.
  for (UINT i = 0; p && i <= uID % 16; ++i) {
    if (at + 2 > size) {
      p = nullptr;
      break;
    }
    len = static_cast<size_t>(p[at] | (p[at + 1] << 8));
    if (i < uID % 16) at += 2 + 2 * len;
  }
  // An empty slot counts as missing, since the block cannot tell the two apart.
  if (!p || len == 0 || at + 2 + 2 * len > size) {
    if (cchBufferMax > 0) lpBuffer[0] = u'\0';
    SetLastError(ERROR_RESOURCE_NAME_NOT_FOUND);
    return 0;
  }
  const auto* text = reinterpret_cast<const WCHAR*>(p + at + 2);  // blocks are built 2-byte aligned
  // Here lpBuffer is the address of a pointer variable, and memcpy stores the text's address in
  // it. The text has no terminator, so the caller needs the returned length.
  if (cchBufferMax == 0) {
    std::memcpy(lpBuffer, &text, sizeof text);
    return static_cast<int>(len);
  }
  // Leaves room for the terminator: with a buffer of 5, "status" is copied as "stat" and 4 is
  // returned.
  const size_t n = std::min(len, static_cast<size_t>(cchBufferMax - 1));
  std::memcpy(lpBuffer, text, n * sizeof(WCHAR));
  lpBuffer[n] = u'\0';
  return static_cast<int>(n);
}
