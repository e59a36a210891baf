/*
 * Builds the log texts that the fax helpers carry, writes those lines, and turns an exception
 * caught in a read or payload step into an HRESULT. An operation prepares its report first, and
 * the step templates in the header then pick the line that fits the step that failed. Both
 * exception handlers rethrow the exception in flight to sort it by type, so they must run inside a
 * catch block.
 */
#include "faxmapping/helpers/DataAdaptorHelper.h"

#include <cstdio>
#include <exception>

#include "foundation/logging/Logging.h"
#include "platform/base/WideParse.h"
#include "platform/com/ComError.h"

ZU_LOG_SOURCE_FILE(ZuLogging::Modules::VEDRA_Fax);

namespace ZuDeviceModel {

HelperReport ReaderReport(const std::u16string& wsPrefix, const std::u16string& wsDocumentWord) {
  HelperReport report;
  report.wsOperation = wsPrefix;
  report.wsUnable = wsPrefix + u": Unable to access " + wsDocumentWord + u" resource";
  report.wsDenied = wsPrefix + u": E_ACCESSDENIED";
  report.wsNotSupplied = wsPrefix + u": E_SM_INFORMATIONNOTSUPPLIED";
  return report;
}

HelperReport ListReaderReport(const std::u16string& wsOperation, const std::u16string& wsDocumentName) {
  HelperReport report;
  report.wsOperation = wsOperation;
  report.wsUnable = u"Unable to retrieve " + wsDocumentName + u" resource";
  report.wsDenied = wsOperation + u": E_ACCESSDENIED";
  // Unlike the plain reader's line, this one holds a %S, which HandleReadException looks for
  // before it passes the exception's text.
  report.wsNotSupplied = wsOperation + u" caught an CXmlNotAccessibleException on %S";
  report.dwNotSuppliedLevel = ZuLogging::kLogException;
  report.wsPurgeFailed = u"Failed to purge " + wsDocumentName + u" from the documment cache, HR = 0x%08X";
  report.wsCloseFailed = wsOperation + u" - m_pIXmlDocumentCache->CloseSession() failed.";
  return report;
}

PayloadReport MakePayloadReport(const std::u16string& wsPrefix) {
  PayloadReport report;
  report.wsOperation = wsPrefix;
  report.wsNoFactory = wsPrefix + u"::InitializeFactory failed %ld";
  report.wsCreateFailed = wsPrefix + u"::CreateEmptyDocument failed %ld";
  report.wsNoDocument = wsPrefix + u"::!pIXmlDocument failed %ld";
  return report;
}

// The lines are the helpers' own fixed texts, so they may serve as the format.
void LogHelperLine(DWORD dwLevel, const std::u16string& wsLine) {
  // A report leaves a line empty when its operation has no such step, and then nothing is logged.
  if (wsLine.empty()) return;
  ZU_LOG_MODULE(dwLevel, u"%s", wsLine.c_str());
}

void LogHelperCode(DWORD dwLevel, const std::u16string& wsLine, HRESULT hr) {
  if (wsLine.empty()) return;
  // The line itself is the format here, so it must hold exactly one conversion for the code. With
  // %ld, E_ACCESSDENIED (0x80070005) prints as -2147024891.
  ZU_LOG_MODULE(dwLevel, wsLine.c_str(), static_cast<long>(hr));
}

void LogHelperText(DWORD dwLevel, const std::u16string& wsLine, const std::string& sText) {
  if (wsLine.empty()) return;
  ZU_LOG_MODULE(dwLevel, wsLine.c_str(), sText.c_str());
}

std::string CurrentExceptionText() {
  try {
    // With no exception in flight, this throw would end in std::terminate.
    throw;
  } catch (const std::exception& e) {
    return e.what();
  } catch (const _com_error& e) {
    // _com_error does not derive from std::exception, so it needs its own handler to keep its code
    // in the text.
    char text[40];
    std::snprintf(text, sizeof text, "COM error 0x%08X", static_cast<unsigned>(e.Error()));
    return text;
  } catch (...) {
    return "unknown exception";
  }
}

LONG RangeValue(const std::u16string& wsText) { return wcstol(wsText.c_str(), nullptr, 10); }

HRESULT HandleReadException(const HelperReport& report) {
  try {
    throw;
  } catch (const CXmlNotAccessibleException& e) {
    if (report.wsNotSupplied.find(u"%S") != std::u16string::npos)
      LogHelperText(report.dwNotSuppliedLevel, report.wsNotSupplied, e.what());
    else
      LogHelperLine(report.dwNotSuppliedLevel, report.wsNotSupplied);
  } catch (...) {
    // A device value the binding cannot read must not end the process that hosts the helper.
    LogHelperText(ZuLogging::kLogException, report.wsOperation + u" caught an exception: %S", CurrentExceptionText());
  }
  // Whatever was thrown, the caller gets the report's one code; only the log tells the cases
  // apart.
  return report.hrMissing;
}

HRESULT HandlePayloadException(const PayloadReport& report) {
  try {
    throw;
  } catch (const CXmlNotAccessibleException&) {
  } catch (...) {
    LogHelperText(ZuLogging::kLogException, report.wsOperation + u" caught an exception: %S", CurrentExceptionText());
  }
  // A failure code is needed even for the silent case: on it BuildHelperPayload disposes of the
  // half-filled document and nulls the caller's pointer.
  return ZU_E_SM_INFORMATIONNOTSUPPLIED;
}

}  // namespace ZuDeviceModel
