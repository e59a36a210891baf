/*
 * Builds a settings record with one recipient per status handed in, so that a test states only the
 * statuses it cares about while the other texts follow from the job number and the recipient's
 * position.
 */
#pragma once
// Job records for the status channel's tests.
#include <initializer_list>
#include <string>

#include "printpath/settings/DovecastSettingsInfo.h"

namespace zu::testing {

inline ZuDovecastBusinessLogicLib::CDovecastSettingsInfo MakeJob(DWORD jobId, DWORD creationTick,
                                                                  std::initializer_list<INT> statuses,
                                                                  const std::u16string& printer = u"Fax") {
  ZuDovecastBusinessLogicLib::CDovecastSettingsInfo job;
  job.m_dwJobId = jobId;
  job.m_dwCreationTick = creationTick;
  job.m_wsPrinterName = printer;
  // Only the last digit of the job number shows: job 12 gives "Document 2", the same name as job
  // 2.
  job.m_wsDocumentName = u"Document " + std::u16string(1, static_cast<char16_t>(u'0' + jobId % 10));
  INT i = 0;
  for (INT status : statuses) {
    ZuDovecastBusinessLogicLib::RecipientState r;
    r.m_nIndex = i;
    r.m_nStatus = status;
    r.m_wsName = u"Recipient " + std::u16string(1, static_cast<char16_t>(u'A' + i));
    r.m_wsFaxNumber = u"555-010" + std::u16string(1, static_cast<char16_t>(u'0' + i % 10));
    job.m_vRecipients.push_back(r);
    ++i;
  }
  return job;
}

}  // namespace zu::testing
