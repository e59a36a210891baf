#pragma once
// Progress of a long operation: how far it is (percent), which message to show (an identifier of the user
// interface's string tables, 0 for no new message, with the arguments of its placeholders), and whether the
// operation may go on. Once a report is answered with false, the progress object stays cancelled.
#include <cstdarg>

#include "platform/base/WinTypes.h"

namespace ZuUtils {

class IProgress {
 public:
  // Both return the continue flag.
  virtual bool SetProgress(double dPercent, DWORD dwMessageId, ...) = 0;
  virtual bool SetMessage(DWORD dwMessageId, ...) = 0;
  // Passes a report on; returns whether the operation may continue. The arguments are read at most once.
  virtual bool OnProgress(double dPercent, DWORD dwMessageId, va_list args) = 0;
  // One level deeper, or one up (never below 0); returns the level before the change.
  virtual DWORD ChangeLevel(bool bDeeper) = 0;
  virtual DWORD GetLevel() = 0;
  virtual ~IProgress() = default;
};

// Keeps the level, the last percent and the continue flag; OnProgress is left to the class that shows or
// forwards the progress.
class CProgress : public IProgress {
 public:
  CProgress() = default;
  CProgress(const CProgress&) = delete;
  CProgress& operator=(const CProgress&) = delete;

  bool SetProgress(double dPercent, DWORD dwMessageId, ...) override;
  bool SetMessage(DWORD dwMessageId, ...) override;
  DWORD ChangeLevel(bool bDeeper) override;
  DWORD GetLevel() override;

  double GetPercent() const { return m_dPercent; }
  bool GetContinue() const { return m_bContinue; }

 protected:
  virtual bool SetMessageV(DWORD dwMessageId, va_list args);

  DWORD m_dwLevel = 0;
  double m_dPercent = 0.0;
  bool m_bContinue = true;
};

}  // namespace ZuUtils
