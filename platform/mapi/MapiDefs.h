/*
 * Fixes the binary layout that callers and implementers of the address-book interfaces must agree
 * on: flag and error values, property tags, plain structs and abstract classes. Data moves as
 * tagged values: the low half of a tag names the type, and that type selects the member of the
 * value union to read. Rows and address lists are counted arrays of such values, reached through
 * entry ids that open further objects. Nothing here allocates or frees, so ownership follows the
 * notes on the individual calls. Member order, field sizes and virtual function order are all part
 * of the contract; reordering any of them breaks binaries built against the old layout.
 */
#pragma once
// The MAPI definitions the Windows Address Book and Extended MAPI share: property values and tags, tables, rows,
// address lists and the interfaces IMAPITable, IMAPIProp, IMailUser, IMAPIContainer, IABContainer, IDistList and
// IAddrBook. Declared from public knowledge of the API.
#include "platform/base/WinError.h"
#include "platform/base/WinTypes.h"
#include "platform/com/ComTypes.h"
#include "platform/com/Unknown.h"

using SCODE = LONG;
using LPCIID = const IID*;

// Flags.
constexpr ULONG MAPI_LOGON_UI = 0x00000001;
constexpr ULONG MAPI_NEW_SESSION = 0x00000002;
constexpr ULONG MAPI_EXTENDED = 0x00000020;
constexpr ULONG MAPI_UNICODE = 0x80000000;
// Flag values repeat from here on, so a bit has meaning only for the call it is passed to.
// AB_NO_DIALOG, DIALOG_MODAL, MAPI_MODIFY and TBL_NOWAIT are all 1, and AB_RESOLVE equals
// MAPI_EXTENDED (0x20).
constexpr ULONG AB_NO_DIALOG = 0x00000001;
constexpr ULONG DIALOG_MODAL = 0x00000001;
constexpr ULONG DIALOG_SDI = 0x00000002;
constexpr ULONG DIALOG_OPTIONS = 0x00000004;
constexpr ULONG AB_SELECTONLY = 0x00000010;
constexpr ULONG AB_RESOLVE = 0x00000020;
constexpr ULONG MAPI_MODIFY = 0x00000001;
constexpr ULONG MAPI_BEST_ACCESS = 0x00000010;
constexpr ULONG CREATE_CHECK_DUP_STRICT = 0x00000001;
constexpr ULONG TBL_NOWAIT = 0x00000001;

using BOOKMARK = ULONG;
// The predefined origins for SeekRow. They are positions in a table, not row numbers:
// BOOKMARK_CURRENT is 1 wherever the cursor stands.
constexpr BOOKMARK BOOKMARK_BEGINNING = 0;
constexpr BOOKMARK BOOKMARK_CURRENT = 1;
constexpr BOOKMARK BOOKMARK_END = 2;

// Object types (PR_OBJECT_TYPE).
constexpr ULONG MAPI_ABCONT = 4;
// These values arrive in PR_OBJECT_TYPE and in the lpulObjType result of OpenEntry, where they
// tell which interface fits the opened object.
constexpr ULONG MAPI_MAILUSER = 6;
constexpr ULONG MAPI_DISTLIST = 8;

// Errors.
constexpr HRESULT MAPI_E_CALL_FAILED = static_cast<HRESULT>(0x80004005);
// The cast is needed because the literal has its top bit set and does not fit a positive HRESULT;
// the result is negative, which is what FAILED tests. This code and the next three have the same
// values as E_OUTOFMEMORY, E_INVALIDARG, E_ACCESSDENIED and E_NOINTERFACE.
constexpr HRESULT MAPI_E_NOT_ENOUGH_MEMORY = static_cast<HRESULT>(0x8007000E);
constexpr HRESULT MAPI_E_INVALID_PARAMETER = static_cast<HRESULT>(0x80070057);
constexpr HRESULT MAPI_E_NO_ACCESS = static_cast<HRESULT>(0x80070005);
constexpr HRESULT MAPI_E_INTERFACE_NOT_SUPPORTED = static_cast<HRESULT>(0x80004002);
constexpr HRESULT MAPI_E_NO_SUPPORT = static_cast<HRESULT>(0x80040102);
constexpr HRESULT MAPI_E_INVALID_ENTRYID = static_cast<HRESULT>(0x80040107);
constexpr HRESULT MAPI_E_NOT_FOUND = static_cast<HRESULT>(0x8004010F);
constexpr HRESULT MAPI_E_LOGON_FAILED = static_cast<HRESULT>(0x80040111);
constexpr HRESULT MAPI_E_USER_CANCEL = static_cast<HRESULT>(0x80040113);
constexpr HRESULT MAPI_E_UNKNOWN_ENTRYID = static_cast<HRESULT>(0x80040201);
constexpr HRESULT MAPI_E_NOT_INITIALIZED = static_cast<HRESULT>(0x80040605);
// Warnings have the top bit clear, so SUCCEEDED accepts them and no cast is needed. After such a
// result a caller must still look at each returned value before using it.
constexpr HRESULT MAPI_W_ERRORS_RETURNED = 0x00040380;
constexpr HRESULT MAPI_W_PARTIAL_COMPLETION = 0x00040680;

// Property types and the tags the import reads.
constexpr ULONG PT_UNSPECIFIED = 0x0000;
// Marks a value that could not be delivered: the union then holds an SCODE in err, and reading it
// as a string pointer would dereference an error code.
constexpr ULONG PT_ERROR = 0x000A;
constexpr ULONG PT_LONG = 0x0003;
// Narrow and wide text differ only in the last bit of the type (0x1E and 0x1F), yet they use
// different union members, lpszA and lpszW.
constexpr ULONG PT_STRING8 = 0x001E;
constexpr ULONG PT_UNICODE = 0x001F;
constexpr ULONG PT_BINARY = 0x0102;
// Combined with a base type by OR, this turns a single value into a counted array: 0x1000 | 0x001F
// gives 0x101F, read through MVszW instead of lpszW.
constexpr ULONG MV_FLAG = 0x1000;
constexpr ULONG PT_MV_UNICODE = MV_FLAG | PT_UNICODE;
// Keeps the low 16 bits, MV_FLAG included: PR_CONTACT_EMAIL_ADDRESSES_W (0x3A56101F) yields
// 0x101F, which equals PT_MV_UNICODE and not PT_UNICODE.
constexpr ULONG PROP_TYPE(ULONG tag) {
  return tag & 0xFFFF;
}
// Drops the type, so tags for the same property in different types compare equal: 0x3001001F and
// 0x3001001E both give 0x3001. This is the way to recognise a property that came back as PT_ERROR.
constexpr ULONG PROP_ID(ULONG tag) {
  return tag >> 16;
}
// The type comes first in the arguments but lands in the low half: PROP_TAG(PT_UNICODE, 0x3001) is
// 0x3001001F. Neither argument is masked, so a type above 0xFFFF would spill into the id.
constexpr ULONG PROP_TAG(ULONG type, ULONG id) {
  return (id << 16) | type;
}
// Keeps the id and replaces the type: PR_DISPLAY_NAME_W with PT_STRING8 becomes 0x3001001E. The
// type must fit 16 bits, since it is not masked.
constexpr ULONG CHANGE_PROP_TYPE(ULONG tag, ULONG type) {
  return (tag & 0xFFFF0000) | type;
}

// Each tag below carries its type in the last four digits; here 0x0102 is PT_BINARY, so the value
// is read through bin.
constexpr ULONG PR_ENTRYID = 0x0FFF0102;
constexpr ULONG PR_OBJECT_TYPE = 0x0FFE0003;
constexpr ULONG PR_DISPLAY_NAME_W = 0x3001001F;
constexpr ULONG PR_EMAIL_ADDRESS_W = 0x3003001F;
constexpr ULONG PR_BUSINESS_TELEPHONE_NUMBER_W = 0x3A08001F;
constexpr ULONG PR_HOME_TELEPHONE_NUMBER_W = 0x3A09001F;
constexpr ULONG PR_GIVEN_NAME_W = 0x3A06001F;
constexpr ULONG PR_SURNAME_W = 0x3A11001F;
constexpr ULONG PR_COMPANY_NAME_W = 0x3A16001F;
constexpr ULONG PR_PRIMARY_FAX_NUMBER_W = 0x3A23001F;
constexpr ULONG PR_BUSINESS_FAX_NUMBER_W = 0x3A24001F;
constexpr ULONG PR_HOME_FAX_NUMBER_W = 0x3A25001F;
constexpr ULONG PR_DISPLAY_NAME_PREFIX_W = 0x3A45001F;
// The one multi-valued tag in this list: its value is an array of cValues wide strings, which may
// hold several addresses.
constexpr ULONG PR_CONTACT_EMAIL_ADDRESSES_W = 0x3A56101F;
// Narrow, unlike the other text tags here: type 0x001E means the value is read through lpszA.
constexpr ULONG PR_SMTP_ADDRESS_A = 0x39FE001E;

// A header for a block of varying length. ab is declared with one element but runs on to the end
// of the id, so sizeof says nothing about the real size; the byte count always travels beside the
// pointer, as cbEntryID or in an SBinary.
struct ENTRYID {
  BYTE abFlags[4];
  BYTE ab[1];
};
using LPENTRYID = ENTRYID*;

// Counted bytes with no terminator. The struct holds only a pointer, so copying it does not copy
// the bytes, and the copy is valid no longer than the block they lie in.
struct SBinary {
  ULONG cb;
  LPBYTE lpb;
};
using LPSBinary = SBinary*;

struct SBinaryArray {
  ULONG cValues;
  SBinary* lpbin;
};
using ENTRYLIST = SBinaryArray;
using LPENTRYLIST = ENTRYLIST*;

struct SWStringArray {
  ULONG cValues;
  LPWSTR* lppszW;
};

// Carries no marker of its own; PROP_TYPE of the tag beside it decides which member is valid.
// PT_LONG goes with l, PT_UNICODE with lpszW, PT_BINARY with bin and PT_ERROR with err.
union _PV {
  SHORT i;
  LONG l;
  ULONG ul;
  float flt;
  double dbl;
  USHORT b;
  LONGLONG li;
  LPSTR lpszA;
  LPWSTR lpszW;
  SBinary bin;
  SWStringArray MVszW;
  SCODE err;
  LONG x;
};

struct SPropValue {
  ULONG ulPropTag;
  // Fills bytes 4 to 7, so that the union with its pointers and 64-bit members starts at offset 8.
  ULONG dwAlignPad;
  _PV Value;
};
using LPSPropValue = SPropValue*;
// Four bytes of tag, four of padding and sixteen for the union, whose largest members are a ULONG
// count, padded, and an 8-byte pointer. With 4-byte pointers the union would shrink to 8 and this
// check would stop the build.
static_assert(sizeof(SPropValue) == 24);

// aulPropTag stands for cValues tags laid out one after another; only the first is part of the
// declared type.
struct SPropTagArray {
  ULONG cValues;
  ULONG aulPropTag[1];
};
using LPSPropTagArray = SPropTagArray*;

// A tag array of a fixed count, as SizedSPropTagArray declares it.
template <ULONG N>
struct SizedSPropTagArray {
  // Has to be set to the number of tags filled in, at most N, because a callee sees only this
  // count and not the template argument.
  ULONG cValues;
  ULONG aulPropTag[N];
  // Returns a view of this same object, not a copy, so the pointer must not outlive it. It relies
  // on both structs beginning with the count and then the tags: for N = 3 that is 4 + 12 = 16
  // bytes.
  LPSPropTagArray get() { return reinterpret_cast<LPSPropTagArray>(this); }
};

// Reports one property that failed; ulIndex is its position in the array given to the call, so the
// caller can match it to its input.
struct SPropProblem {
  ULONG ulIndex;
  ULONG ulPropTag;
  SCODE scode;
};
struct SPropProblemArray {
  ULONG cProblem;
  SPropProblem aProblem[1];
};
using LPSPropProblemArray = SPropProblemArray*;

// Matches SRow field for field (a pad, a count, a pointer to values), which lets MAPI code treat
// an address list and a row set alike. A change to one must be made to the other.
struct ADRENTRY {
  ULONG ulReserved1;
  ULONG cValues;
  LPSPropValue rgPropVals;
};

// Allocate for the real number of entries, not by sizeof alone. With 8-byte pointers the entries
// start at offset 8 and take 16 bytes each, so three need 8 + 3 * 16 = 56 bytes.
struct ADRLIST {
  ULONG cEntries;
  ADRENTRY aEntries[1];
};
using LPADRLIST = ADRLIST*;

struct SRow {
  ULONG ulAdrEntryPad;
  ULONG cValues;
  LPSPropValue lpProps;
};

// The rows' value blocks are reached only through aRow, so they have to be freed before the set
// itself; freeing the set first loses their addresses.
struct SRowSet {
  ULONG cRows;
  SRow aRow[1];
};
using LPSRowSet = SRowSet*;

// Input for IAddrBook::Address. Several fields work in pairs, a count with a pointer, and must be
// set together; clear the whole struct first so that unused pointers are null.
struct ADRPARM {
  ULONG cbABContEntryID;
  LPENTRYID lpABContEntryID;
  ULONG ulFlags;
  LPVOID lpReserved;
  ULONG ulHelpContext;
  LPSTR lpszHelpFileName;
  LPVOID lpfnABSDI;
  LPVOID lpfnDismiss;
  LPVOID lpvDismissContext;
  // Narrow texts: the import calls Address without MAPI_UNICODE in the flags.
  LPSTR lpszCaption;
  LPSTR lpszNewEntryTitle;
  LPSTR lpszDestWellsTitle;
  // Gives the length of both lppszDestTitles and lpulDestComps, while nDestFieldFocus is a
  // zero-based index into them.
  ULONG cDestFields;
  ULONG nDestFieldFocus;
  LPSTR* lppszDestTitles;
  ULONG* lpulDestComps;
  LPVOID lpContRestriction;
  LPVOID lpHierRestriction;
};
using LPADRPARM = ADRPARM*;

// These ids differ only in their first group; the rest is the common COM suffix. They are what a
// caller passes as lpInterface to ask for a particular interface.
DEFINE_GUID(IID_IMAPITable, 0x00020301, 0x0000, 0x0000, 0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46);
DEFINE_GUID(IID_IMAPIProp, 0x00020303, 0x0000, 0x0000, 0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46);
DEFINE_GUID(IID_IAddrBook, 0x00020309, 0x0000, 0x0000, 0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46);
DEFINE_GUID(IID_IMailUser, 0x0002030A, 0x0000, 0x0000, 0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46);
DEFINE_GUID(IID_IMAPIContainer, 0x0002030B, 0x0000, 0x0000, 0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46);
DEFINE_GUID(IID_IABContainer, 0x0002030D, 0x0000, 0x0000, 0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46);
DEFINE_GUID(IID_IDistList, 0x0002030E, 0x0000, 0x0000, 0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46);

// The interfaces, whole and in their slot order: the WAB and MAPI share them. A stand-in answers
// MAPI_E_NO_SUPPORT for what it does not offer (MapiStubs.h).
struct IMAPITable : IUnknown {
  virtual HRESULT STDMETHODCALLTYPE GetLastError(HRESULT hResult, ULONG ulFlags, LPVOID* lppMAPIError) = 0;
  virtual HRESULT STDMETHODCALLTYPE Advise(ULONG ulEventMask, LPVOID lpAdviseSink, ULONG* lpulConnection) = 0;
  virtual HRESULT STDMETHODCALLTYPE Unadvise(ULONG ulConnection) = 0;
  virtual HRESULT STDMETHODCALLTYPE GetStatus(ULONG* lpulTableStatus, ULONG* lpulTableType) = 0;
  // Chooses the properties, and their order, in rows read afterwards, so call it before QueryRows
  // if the reader expects values at fixed positions.
  virtual HRESULT STDMETHODCALLTYPE SetColumns(LPSPropTagArray lpPropTagArray, ULONG ulFlags) = 0;
  virtual HRESULT STDMETHODCALLTYPE QueryColumns(ULONG ulFlags, LPSPropTagArray* lpPropTagArray) = 0;
  virtual HRESULT STDMETHODCALLTYPE GetRowCount(ULONG ulFlags, ULONG* lpulCount) = 0;
  // lRowCount is signed: a negative count moves towards the beginning, so BOOKMARK_END with -1
  // stands on the last row.
  virtual HRESULT STDMETHODCALLTYPE SeekRow(BOOKMARK bkOrigin, LONG lRowCount, LONG* lplRowsSought) = 0;
  virtual HRESULT STDMETHODCALLTYPE SeekRowApprox(ULONG ulNumerator, ULONG ulDenominator) = 0;
  virtual HRESULT STDMETHODCALLTYPE QueryPosition(ULONG* lpulRow, ULONG* lpulNumerator, ULONG* lpulDenominator) = 0;
  virtual HRESULT STDMETHODCALLTYPE FindRow(LPVOID lpRestriction, ULONG bkOrigin, ULONG ulFlags) = 0;
  virtual HRESULT STDMETHODCALLTYPE Restrict(LPVOID lpRestriction, ULONG ulFlags) = 0;
  virtual HRESULT STDMETHODCALLTYPE CreateBookmark(ULONG* lpbkPosition) = 0;
  virtual HRESULT STDMETHODCALLTYPE FreeBookmark(ULONG bkPosition) = 0;
  virtual HRESULT STDMETHODCALLTYPE SortTable(LPVOID lpSortCriteria, ULONG ulFlags) = 0;
  virtual HRESULT STDMETHODCALLTYPE QuerySortOrder(LPVOID* lppSortCriteria) = 0;
  // The rows go in one block per row's values and one for the set, each freed with MAPIFreeBuffer.
  virtual HRESULT STDMETHODCALLTYPE QueryRows(LONG lRowCount, ULONG ulFlags, LPSRowSet* lppRows) = 0;
  virtual HRESULT STDMETHODCALLTYPE Abort() = 0;
};
using LPMAPITABLE = IMAPITable*;

struct IMAPIProp : IUnknown {
  virtual HRESULT STDMETHODCALLTYPE GetLastError(HRESULT hResult, ULONG ulFlags, LPVOID* lppMAPIError) = 0;
  virtual HRESULT STDMETHODCALLTYPE SaveChanges(ULONG ulFlags) = 0;
  // One block (values and their texts), freed with MAPIFreeBuffer. A tag the object lacks comes back as PT_ERROR
  // with MAPI_E_NOT_FOUND, and the result is MAPI_W_ERRORS_RETURNED.
  virtual HRESULT STDMETHODCALLTYPE GetProps(LPSPropTagArray lpPropTagArray, ULONG ulFlags, ULONG* lpcValues,
                                             LPSPropValue* lppPropArray) = 0;
  virtual HRESULT STDMETHODCALLTYPE GetPropList(ULONG ulFlags, LPSPropTagArray* lppPropTagArray) = 0;
  virtual HRESULT STDMETHODCALLTYPE OpenProperty(ULONG ulPropTag, LPCIID lpiid, ULONG ulInterfaceOptions,
                                                 ULONG ulFlags, LPUNKNOWN* lppUnk) = 0;
  // Success of the call does not mean every value was set; single failures are listed in
  // lppProblems when the caller asks for them.
  virtual HRESULT STDMETHODCALLTYPE SetProps(ULONG cValues, LPSPropValue lpPropArray,
                                             LPSPropProblemArray* lppProblems) = 0;
  virtual HRESULT STDMETHODCALLTYPE DeleteProps(LPSPropTagArray lpPropTagArray,
                                                LPSPropProblemArray* lppProblems) = 0;
  virtual HRESULT STDMETHODCALLTYPE CopyTo(ULONG ciidExclude, LPCIID rgiidExclude, LPSPropTagArray lpExcludeProps,
                                           ULONG ulUIParam, LPVOID lpProgress, LPCIID lpInterface, LPVOID lpDestObj,
                                           ULONG ulFlags, LPVOID* lppProblems) = 0;
  virtual HRESULT STDMETHODCALLTYPE CopyProps(LPSPropTagArray lpIncludeProps, ULONG ulUIParam, LPVOID lpProgress,
                                              LPCIID lpInterface, LPVOID lpDestObj, ULONG ulFlags,
                                              LPVOID* lppProblems) = 0;
  virtual HRESULT STDMETHODCALLTYPE GetNamesFromIDs(LPSPropTagArray* lppPropTags, LPGUID lpPropSetGuid, ULONG ulFlags,
                                                    ULONG* lpcPropNames, LPVOID* lpppPropNames) = 0;
  virtual HRESULT STDMETHODCALLTYPE GetIDsFromNames(ULONG cPropNames, LPVOID* lppPropNames, ULONG ulFlags,
                                                    LPSPropTagArray* lppPropTags) = 0;
};
using LPMAPIPROP = IMAPIProp*;

// Adds no methods, so its function table has the same shape as that of IMAPIProp; only the
// interface id tells them apart.
struct IMailUser : IMAPIProp {};
using LPMAILUSER = IMailUser*;

struct IMAPIContainer : IMAPIProp {
  virtual HRESULT STDMETHODCALLTYPE GetContentsTable(ULONG ulFlags, LPMAPITABLE* lppTable) = 0;
  virtual HRESULT STDMETHODCALLTYPE GetHierarchyTable(ULONG ulFlags, LPMAPITABLE* lppTable) = 0;
  // Hands back a bare IUnknown pointer. Check lpulObjType before casting: MAPI_MAILUSER fits
  // IMailUser, MAPI_DISTLIST fits IDistList. The caller owns the reference and has to release it.
  virtual HRESULT STDMETHODCALLTYPE OpenEntry(ULONG cbEntryID, LPENTRYID lpEntryID, LPCIID lpInterface, ULONG ulFlags,
                                              ULONG* lpulObjType, LPUNKNOWN* lppUnk) = 0;
  virtual HRESULT STDMETHODCALLTYPE SetSearchCriteria(LPVOID lpRestriction, LPVOID lpContainerList,
                                                      ULONG ulSearchFlags) = 0;
  virtual HRESULT STDMETHODCALLTYPE GetSearchCriteria(ULONG ulFlags, LPVOID* lppRestriction, LPVOID* lppContainerList,
                                                      ULONG* lpulSearchState) = 0;
};

struct IABContainer : IMAPIContainer {
  // The new entry comes back as a property object: fill it with SetProps, then call SaveChanges to
  // store it. CREATE_CHECK_DUP_STRICT belongs in ulCreateFlags.
  virtual HRESULT STDMETHODCALLTYPE CreateEntry(ULONG cbEntryID, LPENTRYID lpEntryID, ULONG ulCreateFlags,
                                                LPMAPIPROP* lppMAPIPropEntry) = 0;
  virtual HRESULT STDMETHODCALLTYPE CopyEntries(LPVOID lpEntries, ULONG ulUIParam, LPVOID lpProgress,
                                                ULONG ulFlags) = 0;
  virtual HRESULT STDMETHODCALLTYPE DeleteEntries(LPENTRYLIST lpEntries, ULONG ulFlags) = 0;
  virtual HRESULT STDMETHODCALLTYPE ResolveNames(LPSPropTagArray lpPropTagArray, ULONG ulFlags, LPADRLIST lpAdrList,
                                                 LPVOID lpFlagList) = 0;
};

using LPABCONT = IABContainer*;

// A list is itself a container, so its members are read with the inherited GetContentsTable, and
// one of them may be another list.
struct IDistList : IABContainer {};
using LPDISTLIST = IDistList*;

// Derives from IMAPIProp and not from IMAPIContainer. Its OpenEntry takes the same parameters as
// the container's but sits in another slot, right after the IMAPIProp methods, where a container
// has GetContentsTable; a cast between the two would call the wrong function.
struct IAddrBook : IMAPIProp {
  virtual HRESULT STDMETHODCALLTYPE OpenEntry(ULONG cbEntryID, LPENTRYID lpEntryID, LPCIID lpInterface, ULONG ulFlags,
                                              ULONG* lpulObjType, LPUNKNOWN* lppUnk) = 0;
  // Needed because different bytes can name the same object; a plain memory comparison of two ids
  // may report a difference where there is none.
  virtual HRESULT STDMETHODCALLTYPE CompareEntryIDs(ULONG cbEntryID1, LPENTRYID lpEntryID1, ULONG cbEntryID2,
                                                    LPENTRYID lpEntryID2, ULONG ulFlags, ULONG* lpulResult) = 0;
  virtual HRESULT STDMETHODCALLTYPE Advise(ULONG cbEntryID, LPENTRYID lpEntryID, ULONG ulEventMask,
                                           LPVOID lpAdviseSink, ULONG* lpulConnection) = 0;
  virtual HRESULT STDMETHODCALLTYPE Unadvise(ULONG ulConnection) = 0;
  virtual HRESULT STDMETHODCALLTYPE CreateOneOff(LPSTR lpszName, LPSTR lpszAdrType, LPSTR lpszAddress, ULONG ulFlags,
                                                 ULONG* lpcbEntryID, LPENTRYID* lppEntryID) = 0;
  virtual HRESULT STDMETHODCALLTYPE NewEntry(ULONG ulUIParam, ULONG ulFlags, ULONG cbEIDContainer,
                                             LPENTRYID lpEIDContainer, ULONG cbEIDNewEntryTpl,
                                             LPENTRYID lpEIDNewEntryTpl, ULONG* lpcbEIDNewEntry,
                                             LPENTRYID* lppEIDNewEntry) = 0;
  // Works on the caller's list in place, so lpAdrList is both input and output and its value
  // blocks may be replaced; pointers into them should not be kept across the call.
  virtual HRESULT STDMETHODCALLTYPE ResolveName(ULONG_PTR ulUIParam, ULONG ulFlags, LPSTR lpszNewEntryTitle,
                                                LPADRLIST lpAdrList) = 0;
  // The dialog: the chosen entries (PR_ENTRYID, PR_DISPLAY_NAME_W, PR_OBJECT_TYPE each) in a new list whose
  // value blocks and the list itself are freed with MAPIFreeBuffer.
  virtual HRESULT STDMETHODCALLTYPE Address(ULONG_PTR* lpulUIParam, LPADRPARM lpAdrParms, LPADRLIST* lppAdrList) = 0;
  virtual HRESULT STDMETHODCALLTYPE Details(ULONG_PTR* lpulUIParam, LPVOID lpfnDismiss, LPVOID lpvDismissContext,
                                            ULONG cbEntryID, LPENTRYID lpEntryID, LPVOID lpfButtonCallback,
                                            LPVOID lpvButtonContext, LPSTR lpszButtonText, ULONG ulFlags) = 0;
  virtual HRESULT STDMETHODCALLTYPE RecipOptions(ULONG ulUIParam, ULONG ulFlags, LPVOID lpRecip) = 0;
  virtual HRESULT STDMETHODCALLTYPE QueryDefaultRecipOpt(LPSTR lpszAdrType, ULONG ulFlags, ULONG* lpcValues,
                                                         LPSPropValue* lppOptions) = 0;
  // Yields an entry id and not an object; pass the id and its size to OpenEntry to get the
  // container.
  virtual HRESULT STDMETHODCALLTYPE GetPAB(ULONG* lpcbEntryID, LPENTRYID* lppEntryID) = 0;
  virtual HRESULT STDMETHODCALLTYPE SetPAB(ULONG cbEntryID, LPENTRYID lpEntryID) = 0;
  virtual HRESULT STDMETHODCALLTYPE GetDefaultDir(ULONG* lpcbEntryID, LPENTRYID* lppEntryID) = 0;
  virtual HRESULT STDMETHODCALLTYPE SetDefaultDir(ULONG cbEntryID, LPENTRYID lpEntryID) = 0;
  virtual HRESULT STDMETHODCALLTYPE GetSearchPath(ULONG ulFlags, LPSRowSet* lppSearchPath) = 0;
  virtual HRESULT STDMETHODCALLTYPE SetSearchPath(ULONG ulFlags, LPSRowSet lpSearchPath) = 0;
  virtual HRESULT STDMETHODCALLTYPE PrepareRecips(ULONG ulFlags, LPSPropTagArray lpPropTagArray,
                                                  LPADRLIST lpRecipList) = 0;
};
using LPADRBOOK = IAddrBook*;
