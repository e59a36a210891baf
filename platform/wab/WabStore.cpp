/*
 * Keeps address book entries as text files, one per entry, named by the entry's 32-digit
 * identifier, with one "tag=value" line per property. Serialise and Parse are the two directions
 * of that format, and WriteEntry and ReadEntry join them to the files. Writing and removing take
 * the same lock file; reading does not. Separately, a mutex guards a list of requested failures
 * and a use count per call name, which FaultAt consults for the objects built on this store.
 */
#include "platform/wab/WabStore.h"

#include <dirent.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <mutex>
#include <random>

#include "platform/base/FileStore.h"
#include "platform/base/Root.h"
#include "platform/base/Trace.h"
#include "platform/base/Utf.h"

namespace zu::wab {
namespace {

constexpr size_t kEntryCap = 1 << 20;
constexpr char kSuffix[] = ".entry";
// Five characters can never equal a stored entry's identifier, which is 16 bytes raw and 32 digits
// as text.
constexpr char kPabId[] = "ZUPAB";

std::string EntriesDir() { return StoreDir() + "/entries"; }
std::string EntryPath(const std::string& id) { return EntriesDir() + "/" + id + kSuffix; }

// Identifiers become file names, so this check keeps slashes and dots out of the path. Capitals
// are refused, as IdText writes lower case only.
bool IsHexId(const std::string& id) {
  return id.size() == 32 && std::all_of(id.begin(), id.end(), [](char c) {
           return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f');
         });
}

// Parse ends a value at the first line feed, so one inside the text must not be written as it is.
// Working byte by byte on UTF-8 is sound because bytes of multi-byte characters are never equal to
// these ASCII ones.
std::string Escape(const std::u16string& text) {
  std::string out;
  for (char c : zu::ToUtf8(text)) {
    if (c == '\\') out += "\\\\";
    else if (c == '\n') out += "\\n";
    else if (c == '\r') out += "\\r";
    else out += c;
  }
  return out;
}

bool Unescape(const std::string& text, std::u16string& out) {
  std::string raw;
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] != '\\') {
      raw += text[i];
      continue;
    }
    // A backslash at the end of the text, or before a character Escape never writes, marks the
    // entry as damaged.
    if (++i == text.size()) return false;
    if (text[i] == '\\') raw += '\\';
    else if (text[i] == 'n') raw += '\n';
    else if (text[i] == 'r') raw += '\r';
    else return false;
  }
  out = zu::ToUtf16(raw);
  return true;
}

std::string Serialise(const Entry& entry) {
  std::string out;
  char tag[16];
  for (const auto& [ulTag, value] : entry.props) {
    // The identifier is already the file's name; ReadEntry takes it from there.
    if (ulTag == PR_ENTRYID) continue;
    // Eight digits are always written, because Parse expects the equals sign at index 8. A display
    // name of "Ann" becomes "3001001F=Ann".
    std::snprintf(tag, sizeof tag, "%08X=", static_cast<unsigned>(ulTag));
    out += tag;
    switch (PROP_TYPE(ulTag)) {
      case PT_UNICODE: out += Escape(value.text); break;
      case PT_LONG: out += std::to_string(value.number); break;
      case PT_BINARY: out += IdText(value.bytes.data(), value.bytes.size()); break;
      default: break;
    }
    out += '\n';
  }
  return out;
}

bool Parse(const std::string& text, Entry& entry) {
  size_t pos = 0;
  while (pos < text.size()) {
    size_t end = text.find('\n', pos);
    if (end == std::string::npos) end = text.size();
    const std::string line = text.substr(pos, end - pos);
    pos = end + 1;
    if (line.empty()) continue;
    // Nine characters are enough: a tag and its equals sign with nothing after them is an empty
    // string or binary value.
    if (line.size() < 9 || line[8] != '=') return false;
    // The stop pointer points into the text parsed: the text is kept until it has been read.
    char* stop = nullptr;
    const std::string tagText = line.substr(0, 8);
    const unsigned long ulTag = std::strtoul(tagText.c_str(), &stop, 16);
    if (*stop != '\0') return false;
    const std::string raw = line.substr(9);
    Value value;
    switch (PROP_TYPE(static_cast<ULONG>(ulTag))) {
      case PT_UNICODE:
        if (!Unescape(raw, value.text)) return false;
        break;
      case PT_LONG: {
        // strtol reports overflow only through errno and leaves it alone on success, so an old
        // error would otherwise refuse a good number. The range test is needed as well, since long
        // may be wider than 32 bits.
        errno = 0;
        const long n = std::strtol(raw.c_str(), &stop, 10);
        if (raw.empty() || *stop != '\0' || errno != 0 || n < INT32_MIN || n > INT32_MAX) return false;
        value.number = static_cast<LONG>(n);
        break;
      }
      case PT_BINARY:
        if (raw.size() % 2 != 0) return false;
        for (size_t i = 0; i < raw.size(); i += 2) {
          const std::string byteText = raw.substr(i, 2);
          const unsigned long b = std::strtoul(byteText.c_str(), &stop, 16);
          if (*stop != '\0') return false;
          value.bytes += static_cast<char>(b);
        }
        break;
      default:
        return false;
    }
    entry.props[static_cast<ULONG>(ulTag)] = std::move(value);
  }
  return true;
}

// Folds only A to Z, so "ann" and "Ann" sort together while other letters compare by their code
// units.
std::u16string SortKey(const Entry& entry) {
  std::u16string key = entry.DisplayName();
  for (char16_t& c : key)
    if (c >= u'A' && c <= u'Z') c = static_cast<char16_t>(c - u'A' + u'a');
  return key;
}

struct Fault {
  std::string call;
  unsigned at;
  HRESULT hr;
};

std::mutex g_faultMutex;
std::vector<Fault> g_faults;
std::map<std::string, unsigned> g_uses;

}  // namespace

ULONG Entry::ObjectType() const {
  auto it = props.find(PR_OBJECT_TYPE);
  return it == props.end() ? MAPI_MAILUSER : static_cast<ULONG>(it->second.number);
}

std::u16string Entry::DisplayName() const {
  auto it = props.find(PR_DISPLAY_NAME_W);
  return it == props.end() ? std::u16string() : it->second.text;
}

std::string StoreDir() { return zu::RootDir() + "/wab"; }

std::string IdText(const void* bytes, size_t cb) {
  static constexpr char kHex[] = "0123456789abcdef";
  std::string out;
  const auto* p = static_cast<const unsigned char*>(bytes);
  for (size_t i = 0; i < cb; ++i) {
    out += kHex[p[i] >> 4];
    out += kHex[p[i] & 15];
  }
  return out;
}

std::string IdBytes(const std::string& id) {
  if (!IsHexId(id)) return {};
  std::string out;
  for (size_t i = 0; i < id.size(); i += 2) out += static_cast<char>(std::stoul(id.substr(i, 2), nullptr, 16));
  return out;
}

std::string PabId() { return kPabId; }

std::vector<Entry> ListEntries(std::vector<std::string>* damaged) {
  std::vector<Entry> entries;
  DIR* dir = opendir(EntriesDir().c_str());
  if (dir == nullptr) return entries;
  while (dirent* d = readdir(dir)) {
    std::string name = d->d_name;
    // The size of kSuffix includes its null, hence the minus one. A file named just ".entry" is
    // passed over, as it would leave no identifier.
    if (name.size() <= sizeof kSuffix - 1 || name.compare(name.size() - (sizeof kSuffix - 1), std::string::npos,
                                                          kSuffix) != 0)
      continue;
    const std::string id = name.substr(0, name.size() - (sizeof kSuffix - 1));
    if (!IsHexId(id)) continue;
    Entry entry;
    if (ReadEntry(id, entry)) entries.push_back(std::move(entry));
    else if (damaged) damaged->push_back(name);
  }
  closedir(dir);
  std::sort(entries.begin(), entries.end(), [](const Entry& a, const Entry& b) {
    const std::u16string ka = SortKey(a), kb = SortKey(b);
    // Names that are equal after folding are ordered by identifier, so the order does not depend
    // on how the directory lists its files.
    return ka != kb ? ka < kb : a.id < b.id;
  });
  return entries;
}

bool ReadEntry(const std::string& id, Entry& entry) {
  if (!IsHexId(id)) return false;
  std::string text;
  if (zu::store::ReadFile(EntryPath(id), text, kEntryCap) != 0) return false;
  // Parsing goes into a local entry, so the caller's stays untouched when a later line turns out
  // to be damaged.
  Entry read;
  read.id = id;
  if (!Parse(text, read)) {
    zu::trace::Line(zu::trace::Channel::File, "wab: entry %s is damaged", id.c_str());
    return false;
  }
  entry = std::move(read);
  return true;
}

int WriteEntry(Entry& entry) {
  // The folders come first, because the lock file lies inside the store folder.
  if (int err = zu::store::MakeFolders(EntriesDir())) return err;
  zu::store::Lock lock(StoreDir() + "/.lock", true);
  if (lock.Error()) return lock.Error();
  if (entry.id.empty()) {
    std::random_device random;
    unsigned char bytes[16];
    // The name is tested while the lock is held, so another writer using this lock cannot take it
    // before the file is written.
    do {
      for (unsigned char& b : bytes) b = static_cast<unsigned char>(random());
      entry.id = IdText(bytes, sizeof bytes);
    } while (access(EntryPath(entry.id).c_str(), F_OK) == 0);
  } else if (!IsHexId(entry.id)) {
    return EINVAL;
  }
  return zu::store::ReplaceFile(EntryPath(entry.id), Serialise(entry));
}

int RemoveEntry(const std::string& id) {
  if (!IsHexId(id)) return ENOENT;
  zu::store::Lock lock(StoreDir() + "/.lock", true);
  if (lock.Error()) return lock.Error();
  return unlink(EntryPath(id).c_str()) == 0 ? 0 : errno;
}

void FailCallOnUse(const std::string& call, unsigned n, HRESULT hr) {
  std::lock_guard lock(g_faultMutex);
  // The target is counted from now: after 3 uses, n = 2 gives use 5, the second call from here.
  // Clearing the failures can therefore leave the counts as they are.
  g_faults.push_back({call, g_uses[call] + n, hr});
}

void ClearFailures() {
  std::lock_guard lock(g_faultMutex);
  g_faults.clear();
}

bool FaultAt(const char* call, HRESULT& hr) {
  std::lock_guard lock(g_faultMutex);
  const unsigned use = ++g_uses[call];
  for (auto it = g_faults.begin(); it != g_faults.end(); ++it) {
    if (it->call == call && it->at == use) {
      hr = it->hr;
      // A failure is spent once it has matched, so the next use of the same call goes through
      // unless another was requested for it.
      g_faults.erase(it);
      return true;
    }
  }
  return false;
}

}  // namespace zu::wab
