#pragma once
// What every data-adaptor helper shares: the steps of a reading operation (get the document from the cache, take
// its typed binding, fill the caller's outputs, release it), of a list read (purge first, close the session
// after), of a payload (a new document from the factory, filled) and of a display table, with their log lines.
// An operation of a helper names its lines and passes what it reads or writes as a callable; no exception leaves
// these steps.
#include <string>
#include <utility>

#include "datamodel/cache/XmlDocumentCache.h"
#include "datamodel/documents/XmlDocument.h"
#include "datamodel/documents/XmlDocumentFactory.h"
#include "faxmapping/faxenums/FaxEnumHelper.h"
#include "faxmapping/faxxml/FaxXml.h"
#include "foundation/logging/LogKinds.h"
#include "platform/base/WinError.h"

namespace ZuDeviceModel {

// The device's document lacks the information asked for (E_SM_INFORMATIONNOTSUPPLIED in the log lines).
constexpr HRESULT ZU_E_SM_INFORMATIONNOTSUPPLIED = ZU_HRESULT(0xE8EA);

// The lines one operation writes and the result it gives for a document that lacks what it reads.
struct HelperReport {
  std::u16string wsOperation;    // "Class::Operation", for the line of an unexpected exception
  std::u16string wsUnable;       // the cache failed (or, for a list, the purge failed)
  std::u16string wsDenied;       // the cache gave no document
  std::u16string wsNotSupplied;  // a CXmlNotAccessibleException; "%S" takes its text
  DWORD dwNotSuppliedLevel = ZuLogging::kLogError;
  HRESULT hrMissing = ZU_E_SM_INFORMATIONNOTSUPPLIED;  // not accessible, or any other exception
  std::u16string wsPurgeFailed;  // list reads: "%08X" takes the purge's code
  std::u16string wsCloseFailed;  // list reads
};

// A plain reader's lines: the prefix ("Class::Operation", or the form the reader traces under) followed by
// ": Unable to access <word> resource", ": E_ACCESSDENIED" and ": E_SM_INFORMATIONNOTSUPPLIED".
HelperReport ReaderReport(const std::u16string& wsPrefix, const std::u16string& wsDocumentWord);
// A list reader's lines: "Failed to purge <name> from the documment cache, HR = 0x%08X", "Unable to retrieve
// <name> resource", "<operation> caught an CXmlNotAccessibleException on %S" (level 32) and
// "<operation> - m_pIXmlDocumentCache->CloseSession() failed.".
HelperReport ListReaderReport(const std::u16string& wsOperation, const std::u16string& wsDocumentName);
// The lines of a payload operation, each taking a code ("%ld").
struct PayloadReport {
  std::u16string wsOperation;
  std::u16string wsNoFactory;     // "<prefix>::InitializeFactory failed %ld"
  std::u16string wsCreateFailed;  // "<prefix>::CreateEmptyDocument failed %ld"
  std::u16string wsNoDocument;    // "<prefix>::!pIXmlDocument failed %ld"
};
PayloadReport MakePayloadReport(const std::u16string& wsPrefix);

// Lines of the helpers' log module: a fixed text, a text whose one conversion takes a code ("%ld" or "%08X"),
// and a text whose "%S" takes a narrow text.
void LogHelperLine(DWORD dwLevel, const std::u16string& wsLine);
void LogHelperCode(DWORD dwLevel, const std::u16string& wsLine, HRESULT hr);
void LogHelperText(DWORD dwLevel, const std::u16string& wsLine, const std::string& sText);
// The text of the exception being handled (call inside a catch block).
std::string CurrentExceptionText();

// The element of a member, or CXmlNotAccessibleException with the text when it is absent. The access operations
// of the readers are built from it.
template <class Member>
auto RequireElement(const Member& member, const char* pszMissing) {
  if (!member.exists()) throw CXmlNotAccessibleException(pszMissing);
  return member.first();
}

// A base-10 integer as wcstol reads it: leading blanks and a sign accepted, stops at the first non-digit, 0
// without digits.
LONG RangeValue(const std::u16string& wsText);

// Handles the exception being thrown inside the guarded block of a reading step (call inside a catch block):
// logs it and gives the step's result.
HRESULT HandleReadException(const HelperReport& report);
// The same for a payload step: 0x83E8E8EA, logged at level 32 unless the exception is a CXmlNotAccessibleException.
HRESULT HandlePayloadException(const PayloadReport& report);

// Steps 1 to 7 of a reading operation over a document that get(IXmlDocument**) fetches from the cache.
// fill(Binding& document, HRESULT& hr) reads into the caller's outputs and sets hr to 0 where its operation says
// so; hr starts at 0x83E8E8EA. The document is released on every exit.
template <class Binding = ZuFaxXml::CZuFaxXml, class Get, class Fill>
HRESULT ReadFetchedDocument(Get&& get, const HelperReport& report, Fill&& fill) {
  IXmlDocument* pDocument = nullptr;
  HRESULT hr = get(&pDocument);
  if (FAILED(hr)) {
    if (pDocument) pDocument->Dispose();
    LogHelperLine(ZuLogging::kLogError, report.wsUnable);
    return hr;
  }
  if (!pDocument) {
    LogHelperLine(ZuLogging::kLogError, report.wsDenied);
    return E_ACCESSDENIED;
  }
  hr = ZU_E_SM_INFORMATIONNOTSUPPLIED;
  try {
    Binding document;
    IXmlDocument::GetDocument(pDocument, document);
    fill(document, hr);
  } catch (...) {
    hr = HandleReadException(report);
  }
  pDocument->Dispose();
  return hr;
}

// The same over the registered document of a type.
template <class Binding = ZuFaxXml::CZuFaxXml, class Fill>
HRESULT ReadHelperDocument(IXmlDocumentCache* pCache, const std::u16string& wsType, const HelperReport& report,
                           Fill&& fill, ZuUtils::IProgress* pProgress = nullptr) {
  const std::u16string wsResourceType = wsType;
  return ReadFetchedDocument<Binding>(
      [&](IXmlDocument** ppDocument) {
        return pCache ? pCache->GetDocument(wsResourceType, ppDocument, pProgress, true) : E_UNEXPECTED;
      },
      report, std::forward<Fill>(fill));
}

// A list read: purge the type (false: the copy on disk stays), read as above, and close the cache's session
// whatever the outcome.
template <class Binding = ZuFaxXml::CZuFaxXml, class Fill>
HRESULT ReadHelperList(IXmlDocumentCache* pCache, const std::u16string& wsType, const HelperReport& report,
                       Fill&& fill, ZuUtils::IProgress* pProgress = nullptr) {
  if (!pCache) return E_UNEXPECTED;
  HRESULT hr = pCache->PurgeDocument(wsType, false);
  if (FAILED(hr)) {
    LogHelperCode(ZuLogging::kLogError, report.wsPurgeFailed, hr);
    LogHelperLine(ZuLogging::kLogError, report.wsUnable);
  } else {
    hr = ReadHelperDocument<Binding>(pCache, wsType, report, std::forward<Fill>(fill), pProgress);
  }
  if (FAILED(pCache->CloseSession())) LogHelperLine(ZuLogging::kLogError, report.wsCloseFailed);
  return hr;
}

// Steps 1 to 5 of a payload. build(root element) appends the payload's elements under the root that the factory
// created; it is not called when the root is missing. On failure *ppDocument is null (untouched for a null
// factory and for a factory that refuses it).
template <class RootMember, class Build>
HRESULT BuildHelperPayload(IXmlDocumentFactory* pFactory, const std::u16string& wsType, const PayloadReport& report,
                           IXmlDocument** ppDocument, RootMember root, Build&& build) {
  if (!pFactory) {
    LogHelperCode(ZuLogging::kLogError, report.wsNoFactory, S_OK);
    return E_INVALIDARG;
  }
  HRESULT hr = pFactory->CreateEmptyDocument(wsType, ppDocument);
  if (FAILED(hr)) {
    LogHelperCode(ZuLogging::kLogError, report.wsCreateFailed, hr);
    return hr;
  }
  if (!ppDocument || !*ppDocument) {
    LogHelperCode(ZuLogging::kLogError, report.wsNoDocument, E_ACCESSDENIED);
    return E_ACCESSDENIED;
  }
  try {
    ZuFaxXml::CZuFaxXml document;
    IXmlDocument::GetDocument(*ppDocument, document);
    if ((document.*root).exists()) {
      auto element = (document.*root).first();
      build(element);
    }
    hr = S_OK;
  } catch (...) {
    hr = HandlePayloadException(report);
  }
  if (FAILED(hr)) {
    (*ppDocument)->Dispose();
    *ppDocument = nullptr;
  }
  return hr;
}

// The container child of a payload's element: the existing one, or a new last child.
template <class Member>
auto TakeOrAppend(Member& member) {
  return member.exists() ? member.first() : member.append();
}

// A display table of an enumeration helper (its "Display" operations): replaces the caller's rows.
template <class EnumHelper>
HRESULT FillDisplayTable(ZuFaxEnums::EnumTable& table) {
  EnumHelper helper;
  helper.GetDisplayTable(table);
  return S_OK;
}

// The value of a token through an enumeration helper's token list; 0 when it does not resolve.
template <class EnumHelper>
DWORD LookupEnumValue(const std::u16string& wsToken) {
  DWORD nValue = 0;
  if (FAILED(ZuFaxEnums::CFaxEnumHelper::LookupToken(EnumHelper::SharedTokenList(), wsToken, &nValue))) nValue = 0;
  return nValue;
}

}  // namespace ZuDeviceModel
