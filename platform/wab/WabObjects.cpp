// The layer's Windows Address Book objects over the store of WabStore.h. Every method first asks the test seam
// whether this use is to fail.
#include <cstddef>
#include <cstring>
#include <vector>

#include "platform/base/ErrnoMap.h"
#include "platform/base/Trace.h"
#include "platform/com/ComObject.h"
#include "platform/mapi/MapiStubs.h"
#include "platform/wab/Wab.h"
#include "platform/wab/WabMemory.h"
#include "platform/wab/WabStore.h"

namespace zu::wab {
namespace {

// Code placed before this macro, such as the clearing of out pointers, still runs when a failure
// is forced; nothing after it in the method does, because the macro itself returns. Passing it
// also counts as one use of the call, even if the arguments are refused further down.
#define ZU_WAB_FAULT(call)               \
  do {                                   \
    HRESULT zuFault = S_OK;              \
    if (::zu::wab::FaultAt(call, zuFault)) { \
      zu::trace::Line(zu::trace::Channel::File, "wab: %s fails by request", call); \
      return zuFault;                    \
    }                                    \
  } while (false)

HRESULT FromErrno(int err) { return err == 0 ? S_OK : HRESULT_FROM_WIN32(zu::Win32FromErrno(err)); }

// Copies a value into WAB memory linked to `head`.
SCODE PutValue(ULONG ulTag, const Value& value, LPVOID head, SPropValue& out) {
  // The tag is written before the type is known to be supported, so on MAPI_E_NO_SUPPORT the slot
  // holds a tag without a value. BuildValues then overwrites it through PutError.
  out.ulPropTag = ulTag;
  out.dwAlignPad = 0;
  switch (PROP_TYPE(ulTag)) {
    case PT_UNICODE: {
      LPVOID p = nullptr;
      // The size counts the terminating null: the text "Ann" takes four WCHARs, and c_str()
      // supplies the fourth.
      const ULONG cb = static_cast<ULONG>((value.text.size() + 1) * sizeof(WCHAR));
      if (SCODE sc = AllocateMore(cb, head, &p)) return sc;
      std::memcpy(p, value.text.c_str(), cb);
      out.Value.lpszW = static_cast<LPWSTR>(p);
      return S_OK;
    }
    case PT_BINARY: {
      LPVOID p = nullptr;
      // An empty value still gets a block of its own, since the allocator rounds zero up to one
      // byte; the caller sees cb 0 with a non-null lpb.
      if (SCODE sc = AllocateMore(static_cast<ULONG>(value.bytes.size()), head, &p)) return sc;
      std::memcpy(p, value.bytes.data(), value.bytes.size());
      out.Value.bin.cb = static_cast<ULONG>(value.bytes.size());
      out.Value.bin.lpb = static_cast<LPBYTE>(p);
      return S_OK;
    }
    case PT_LONG:
      out.Value.l = value.number;
      return S_OK;
    default:
      return MAPI_E_NO_SUPPORT;
  }
}

// Keeps the property's identifier and swaps only its type for PT_ERROR, so the caller can still
// tell which tag failed. The error is MAPI_E_NOT_FOUND even when the cause was an unsupported
// type.
void PutError(ULONG ulTag, SPropValue& out) {
  out.ulPropTag = CHANGE_PROP_TYPE(ulTag, PT_ERROR);
  out.dwAlignPad = 0;
  out.Value.err = MAPI_E_NOT_FOUND;
}

// The entry's value for a column: its identifier, its stored property or nothing.
bool ValueOf(const Entry& entry, ULONG ulTag, Value& value) {
  // An entry has no identifier until WriteEntry gives it one. IdBytes then returns nothing, and
  // the column is reported as missing.
  if (ulTag == PR_ENTRYID) {
    value.bytes = IdBytes(entry.id);
    return !value.bytes.empty();
  }
  // ObjectType falls back to MAPI_MAILUSER, so this column has a value even when the entry stores
  // none.
  if (ulTag == PR_OBJECT_TYPE) {
    value.number = static_cast<LONG>(entry.ObjectType());
    return true;
  }
  // The key is the whole tag, type included: a name stored as PT_UNICODE is not found under the
  // PT_STRING8 tag of the same property.
  auto it = entry.props.find(ulTag);
  if (it == entry.props.end()) return false;
  value = it->second;
  return true;
}

// The values of the tags in one WAB block (array and strings); a tag the entry lacks gives an error value.
SCODE BuildValues(const Entry& entry, const std::vector<ULONG>& tags, LPSPropValue* out, bool* missing) {
  LPVOID head = nullptr;
  // An empty tag list still gets room for one SPropValue, so the caller receives an array to free
  // in that case too.
  if (SCODE sc = AllocateBuffer(static_cast<ULONG>(sizeof(SPropValue) * (tags.empty() ? 1 : tags.size())), &head))
    return sc;
  auto* values = static_cast<LPSPropValue>(head);
  for (size_t i = 0; i < tags.size(); ++i) {
    Value value;
    if (!ValueOf(entry, tags[i], value)) {
      PutError(tags[i], values[i]);
      if (missing) *missing = true;
      continue;
    }
    if (SCODE sc = PutValue(tags[i], value, head, values[i])) {
      // Only an unsupported type becomes an error value in its slot. Another failure ends the
      // whole call, and freeing the head also frees the strings and binaries already linked to it
      // for earlier tags.
      if (sc != MAPI_E_NO_SUPPORT) {
        FreeBuffer(head);
        return sc;
      }
      PutError(tags[i], values[i]);
      if (missing) *missing = true;
    }
  }
  *out = values;
  return S_OK;
}

// Copies the tags, so an object can keep them after the caller frees its array. The pointer is
// read unchecked; each caller refuses null first.
std::vector<ULONG> TagsOf(const SPropTagArray* tags) {
  return std::vector<ULONG>(tags->aulPropTag, tags->aulPropTag + tags->cValues);
}

// A problem array of the given problems, or none.
SCODE Problems(const std::vector<SPropProblem>& problems, LPSPropProblemArray* out) {
  // A caller that passes no out pointer is not told which properties were refused; SetProps still
  // returns S_OK.
  if (out == nullptr) return S_OK;
  *out = nullptr;
  if (problems.empty()) return S_OK;
  LPVOID p = nullptr;
  const ULONG cb = static_cast<ULONG>(offsetof(SPropProblemArray, aProblem) + problems.size() * sizeof(SPropProblem));
  // The array is a head block with nothing linked to it, so one FreeBuffer by the caller releases
  // it.
  if (SCODE sc = AllocateBuffer(cb, &p)) return sc;
  auto* array = static_cast<LPSPropProblemArray>(p);
  array->cProblem = static_cast<ULONG>(problems.size());
  std::memcpy(array->aProblem, problems.data(), problems.size() * sizeof(SPropProblem));
  *out = array;
  return S_OK;
}

// Holds its own copy of an entry. SetProps and DeleteProps change only that copy, GetProps reads
// it, and nothing reaches the store until SaveChanges. Changes are dropped if the object is
// released before that.
class MailUser final
    : public zu::com::ComObject<zu::com::Answer<zu::mapi::PropStubs<IMailUser>, IID_IMAPIProp, IID_IMailUser>> {
 public:
  MailUser(Entry entry, bool writable) : m_entry(std::move(entry)), m_writable(writable) {}

  HRESULT STDMETHODCALLTYPE SaveChanges(ULONG) override {
    ZU_WAB_FAULT("IMailUser::SaveChanges");
    if (!m_writable) return MAPI_E_NO_ACCESS;
    // WriteEntry takes the entry by reference and fills in the identifier of a new one. After the
    // first save GetProps can return PR_ENTRYID, and a second save writes the same file instead of
    // making another entry.
    return FromErrno(WriteEntry(m_entry));
  }

  HRESULT STDMETHODCALLTYPE GetProps(LPSPropTagArray lpTags, ULONG, ULONG* lpcValues, LPSPropValue* lppProps) override {
    ZU_WAB_FAULT("IMailUser::GetProps");
    if (lpTags == nullptr || lpcValues == nullptr || lppProps == nullptr) return MAPI_E_INVALID_PARAMETER;
    *lpcValues = 0;
    *lppProps = nullptr;
    bool missing = false;
    const std::vector<ULONG> tags = TagsOf(lpTags);
    if (SCODE sc = BuildValues(m_entry, tags, lppProps, &missing)) return sc;
    *lpcValues = static_cast<ULONG>(tags.size());
    // The warning is a success code: the array is complete, with one slot per tag in the order
    // asked, and the caller must look for PT_ERROR slots.
    return missing ? MAPI_W_ERRORS_RETURNED : S_OK;
  }

  HRESULT STDMETHODCALLTYPE SetProps(ULONG cValues, LPSPropValue lpProps, LPSPropProblemArray* lppProblems) override {
    if (lppProblems) *lppProblems = nullptr;
    ZU_WAB_FAULT("IMailUser::SetProps");
    if (cValues > 0 && lpProps == nullptr) return MAPI_E_INVALID_PARAMETER;
    if (!m_writable) return MAPI_E_NO_ACCESS;
    std::vector<SPropProblem> problems;
    for (ULONG i = 0; i < cValues; ++i) {
      const SPropValue& v = lpProps[i];
      Value value;
      switch (PROP_TYPE(v.ulPropTag)) {
        case PT_UNICODE:
          // A null string is stored as an empty one, so the property exists afterwards; only
          // DeleteProps takes it away.
          if (v.Value.lpszW) value.text = v.Value.lpszW;
          break;
        case PT_LONG:
          value.number = v.Value.l;
          break;
        case PT_BINARY:
          if (v.Value.bin.cb > 0 && v.Value.bin.lpb == nullptr) return MAPI_E_INVALID_PARAMETER;
          value.bytes.assign(reinterpret_cast<const char*>(v.Value.bin.lpb), v.Value.bin.cb);
          break;
        default:
          problems.push_back({i, v.ulPropTag, MAPI_E_NO_SUPPORT});
          // This continues the for loop, not the switch, so a refused property is noted by its
          // index and the ones after it are still set.
          continue;
      }
      // The identifier names the entry's file and is given out by WriteEntry, so a caller cannot
      // set it.
      if (v.ulPropTag == PR_ENTRYID) {
        problems.push_back({i, v.ulPropTag, MAPI_E_NO_ACCESS});
        continue;
      }
      m_entry.props[v.ulPropTag] = std::move(value);
    }
    return Problems(problems, lppProblems);
  }

  HRESULT STDMETHODCALLTYPE DeleteProps(LPSPropTagArray lpTags, LPSPropProblemArray* lppProblems) override {
    if (lppProblems) *lppProblems = nullptr;
    ZU_WAB_FAULT("IMailUser::DeleteProps");
    if (lpTags == nullptr) return MAPI_E_INVALID_PARAMETER;
    if (!m_writable) return MAPI_E_NO_ACCESS;
    // Erasing a tag the entry does not have does nothing and is not reported as a problem.
    for (ULONG tag : TagsOf(lpTags)) m_entry.props.erase(tag);
    return S_OK;
  }

 private:
  Entry m_entry;
  bool m_writable;
};

// A cursor over rows fixed at construction: entries written or removed later do not show. The
// cursor stays between 0 and the row count, which QueryRows relies on when it subtracts.
class Table final : public zu::com::ComObject<zu::com::Answer<zu::mapi::TableStubs<IMAPITable>, IID_IMAPITable>> {
 public:
  explicit Table(std::vector<Entry> rows) : m_rows(std::move(rows)) {}

  HRESULT STDMETHODCALLTYPE SetColumns(LPSPropTagArray lpTags, ULONG) override {
    ZU_WAB_FAULT("IMAPITable::SetColumns");
    if (lpTags == nullptr) return MAPI_E_INVALID_PARAMETER;
    m_columns = TagsOf(lpTags);
    return S_OK;
  }

  HRESULT STDMETHODCALLTYPE SeekRow(BOOKMARK bkOrigin, LONG lRowCount, LONG* lplRowsSought) override {
    if (lplRowsSought) *lplRowsSought = 0;
    ZU_WAB_FAULT("IMAPITable::SeekRow");
    long long from;
    switch (bkOrigin) {
      case BOOKMARK_BEGINNING: from = 0; break;
      case BOOKMARK_CURRENT: from = static_cast<long long>(m_cursor); break;
      case BOOKMARK_END: from = static_cast<long long>(m_rows.size()); break;
      default: return MAPI_E_INVALID_PARAMETER;
    }
    // The sum is made in 64 bits, so a large lRowCount cannot overflow before the clamping. With
    // 10 rows and the cursor at 7, a seek of 5 from the current row gives 12, is cut to 10 and
    // reports 3 rows sought.
    long long to = from + lRowCount;
    if (to < 0) to = 0;
    if (to > static_cast<long long>(m_rows.size())) to = static_cast<long long>(m_rows.size());
    m_cursor = static_cast<size_t>(to);
    if (lplRowsSought) *lplRowsSought = static_cast<LONG>(to - from);
    return S_OK;
  }

  HRESULT STDMETHODCALLTYPE QueryRows(LONG lRowCount, ULONG, LPSRowSet* lppRows) override {
    if (lppRows == nullptr) return MAPI_E_INVALID_PARAMETER;
    *lppRows = nullptr;
    ZU_WAB_FAULT("IMAPITable::QueryRows");
    if (lRowCount <= 0) return MAPI_E_INVALID_PARAMETER;
    // At the end of the table n is 0, and the call succeeds with an empty row set; a caller can
    // loop until cRows is 0.
    const size_t n = std::min(static_cast<size_t>(lRowCount), m_rows.size() - m_cursor);
    LPVOID p = nullptr;
    if (SCODE sc = AllocateBuffer(static_cast<ULONG>(offsetof(SRowSet, aRow) + (n == 0 ? 1 : n) * sizeof(SRow)), &p))
      return sc;
    auto* rows = static_cast<LPSRowSet>(p);
    for (size_t i = 0; i < n; ++i) {
      SRow& row = rows->aRow[i];
      // Each row's values are a head block of their own, not linked to the row set. The caller
      // therefore frees every lpProps and then the set, and the failure path below does the same
      // for the rows already built.
      if (SCODE sc = BuildValues(m_rows[m_cursor + i], m_columns, &row.lpProps, nullptr)) {
        for (size_t k = 0; k < i; ++k) FreeBuffer(rows->aRow[k].lpProps);
        FreeBuffer(rows);
        return sc;
      }
      row.cValues = static_cast<ULONG>(m_columns.size());
      row.ulAdrEntryPad = 0;
    }
    rows->cRows = static_cast<ULONG>(n);
    // The cursor moves only once all rows are built, so a call that ran out of memory can be
    // repeated from the same row.
    m_cursor += n;
    *lppRows = rows;
    return S_OK;
  }

  HRESULT STDMETHODCALLTYPE GetRowCount(ULONG, ULONG* lpulCount) override {
    if (lpulCount == nullptr) return MAPI_E_INVALID_PARAMETER;
    *lpulCount = static_cast<ULONG>(m_rows.size());
    return S_OK;
  }

 private:
  std::vector<Entry> m_rows;
  std::vector<ULONG> m_columns{PR_ENTRYID, PR_DISPLAY_NAME_W, PR_OBJECT_TYPE};
  size_t m_cursor = 0;
};

// The one container of the book, which OpenEntry returns for an empty identifier or that of
// GetPAB. It keeps no entries itself: each contents table reads the store afresh.
class Container final
    : public zu::com::ComObject<zu::com::Answer<zu::mapi::ContainerStubs<IABContainer>, IID_IMAPIProp,
                                                IID_IMAPIContainer, IID_IABContainer>> {
 public:
  explicit Container(bool writable) : m_writable(writable) {}

  HRESULT STDMETHODCALLTYPE GetContentsTable(ULONG, LPMAPITABLE* lppTable) override {
    if (lppTable == nullptr) return MAPI_E_INVALID_PARAMETER;
    *lppTable = nullptr;
    ZU_WAB_FAULT("IABContainer::GetContentsTable");
    *lppTable = new Table(ListEntries());
    return S_OK;
  }

  HRESULT STDMETHODCALLTYPE CreateEntry(ULONG cbEntryID, LPENTRYID, ULONG, LPMAPIPROP* lppEntry) override {
    if (lppEntry == nullptr) return MAPI_E_INVALID_PARAMETER;
    *lppEntry = nullptr;
    ZU_WAB_FAULT("IABContainer::CreateEntry");
    // Templates are not kept: a new entry is always a person.
    if (cbEntryID != 0) return MAPI_E_NO_SUPPORT;
    if (!m_writable) return MAPI_E_NO_ACCESS;
    Entry entry;
    // The new entry has a type but no identifier and no file yet; both the identifier and the file
    // come with SaveChanges on the returned object.
    entry.props[PR_OBJECT_TYPE].number = static_cast<LONG>(MAPI_MAILUSER);
    *lppEntry = new MailUser(std::move(entry), true);
    return S_OK;
  }

  HRESULT STDMETHODCALLTYPE DeleteEntries(LPENTRYLIST lpEntries, ULONG) override {
    ZU_WAB_FAULT("IABContainer::DeleteEntries");
    if (lpEntries == nullptr || (lpEntries->cValues > 0 && lpEntries->lpbin == nullptr))
      return MAPI_E_INVALID_PARAMETER;
    bool partial = false;
    for (ULONG i = 0; i < lpEntries->cValues; ++i) {
      const SBinary& id = lpEntries->lpbin[i];
      // An identifier with no bytes, one of the wrong length and one whose file is gone all end as
      // ENOENT. These are skipped and the rest still removed, while another error stops the loop
      // with the earlier removals done.
      const int err = id.lpb == nullptr ? ENOENT : RemoveEntry(IdText(id.lpb, id.cb));
      if (err == ENOENT) partial = true;
      else if (err != 0) return FromErrno(err);
    }
    return partial ? MAPI_W_PARTIAL_COMPLETION : S_OK;
  }

 private:
  bool m_writable;
};

// Hands out the other objects by identifier. GetPAB gives the container's, OpenEntry turns it into
// a Container, and the PR_ENTRYID values from that container's table open as MailUser objects.
class AddrBook final
    : public zu::com::ComObject<zu::com::Answer<zu::mapi::AddrBookStubs<IAddrBook>, IID_IMAPIProp, IID_IAddrBook>> {
 public:
  HRESULT STDMETHODCALLTYPE OpenEntry(ULONG cbEntryID, LPENTRYID lpEntryID, LPCIID lpInterface, ULONG ulFlags,
                                      ULONG* lpulObjType, LPUNKNOWN* lppUnk) override {
    if (lppUnk == nullptr) return MAPI_E_INVALID_PARAMETER;
    *lppUnk = nullptr;
    if (lpulObjType) *lpulObjType = 0;
    ZU_WAB_FAULT("IAddrBook::OpenEntry");
    if (cbEntryID > 0 && lpEntryID == nullptr) return MAPI_E_INVALID_PARAMETER;
    const std::string id(reinterpret_cast<const char*>(lpEntryID), lpEntryID ? cbEntryID : 0);
    // Either flag makes the object writable; without one, SaveChanges, SetProps and CreateEntry
    // answer MAPI_E_NO_ACCESS.
    const bool writable = (ulFlags & (MAPI_MODIFY | MAPI_BEST_ACCESS)) != 0;
    IUnknown* object = nullptr;
    ULONG ulType = 0;
    if (id.empty() || id == PabId()) {
      object = static_cast<IABContainer*>(new Container(writable));
      ulType = MAPI_ABCONT;
    } else {
      Entry entry;
      // Callers hold the identifier as 16 raw bytes, while the store names it by 32 hex digits,
      // hence IdText. A damaged entry gives the same MAPI_E_NOT_FOUND as an absent one.
      if (!ReadEntry(IdText(id.data(), id.size()), entry)) return MAPI_E_NOT_FOUND;
      ulType = entry.ObjectType();
      object = static_cast<IMailUser*>(new MailUser(std::move(entry), writable));
    }
    HRESULT hr = S_OK;
    if (lpInterface != nullptr) {
      void* asked = nullptr;
      hr = object->QueryInterface(*lpInterface, &asked);
      // QueryInterface added a reference for the caller, so the one from creation is dropped here.
      // If the interface was refused, that was the last reference and the object goes away.
      object->Release();
      object = static_cast<IUnknown*>(asked);
      if (FAILED(hr)) return MAPI_E_INTERFACE_NOT_SUPPORTED;
    }
    *lppUnk = object;
    if (lpulObjType) *lpulObjType = ulType;
    return S_OK;
  }

  HRESULT STDMETHODCALLTYPE GetPAB(ULONG* lpcbEntryID, LPENTRYID* lppEntryID) override {
    if (lpcbEntryID == nullptr || lppEntryID == nullptr) return MAPI_E_INVALID_PARAMETER;
    *lpcbEntryID = 0;
    *lppEntryID = nullptr;
    ZU_WAB_FAULT("IAddrBook::GetPAB");
    const std::string id = PabId();
    LPVOID p = nullptr;
    // The identifier is a copy in a head block, which the caller frees through
    // IWABObject::FreeBuffer.
    if (SCODE sc = AllocateBuffer(static_cast<ULONG>(id.size()), &p)) return sc;
    std::memcpy(p, id.data(), id.size());
    *lpcbEntryID = static_cast<ULONG>(id.size());
    *lppEntryID = static_cast<LPENTRYID>(p);
    return S_OK;
  }
};

// Gives callers the same allocator that the other objects use for their results, so its FreeBuffer
// accepts the blocks from GetProps, QueryRows and GetPAB.
class WabObject final : public zu::com::ComObject<zu::com::Answer<IWABObject>> {
 public:
  SCODE STDMETHODCALLTYPE AllocateBuffer(ULONG cb, LPVOID* pp) override {
    if (pp) *pp = nullptr;
    ZU_WAB_FAULT("IWABObject::AllocateBuffer");
    return zu::wab::AllocateBuffer(cb, pp);
  }
  SCODE STDMETHODCALLTYPE AllocateMore(ULONG cb, LPVOID pObject, LPVOID* pp) override {
    if (pp) *pp = nullptr;
    ZU_WAB_FAULT("IWABObject::AllocateMore");
    return zu::wab::AllocateMore(cb, pObject, pp);
  }
  ULONG STDMETHODCALLTYPE FreeBuffer(LPVOID p) override { return zu::wab::FreeBuffer(p); }
};

}  // namespace
}  // namespace zu::wab

HRESULT STDMETHODCALLTYPE WABOpen(LPADRBOOK* lppAdrBook, LPWABOBJECT* lppWABObject, LPWAB_PARAM, DWORD) {
  if (lppAdrBook == nullptr || lppWABObject == nullptr) return MAPI_E_INVALID_PARAMETER;
  *lppAdrBook = nullptr;
  *lppWABObject = nullptr;
  // Both out pointers are already null here, so a forced failure hands the caller no objects.
  ZU_WAB_FAULT("WABOpen");
  *lppAdrBook = new zu::wab::AddrBook();
  *lppWABObject = new zu::wab::WabObject();
  return S_OK;
}
