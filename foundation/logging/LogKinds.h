#pragma once
// Line kinds, categories and options of the trace log. A line carries a set of kind bits; the registry's
// "LogCategories" is a mask over the same bits and "LogOptions" shapes the prefix and the log file.
#include "platform/base/WinTypes.h"

namespace ZuLogging {

// Kinds of a line. Information lines carry their detail level (0 to 15) in bits 0-3.
constexpr DWORD kLogInfo = 0x10;
constexpr DWORD kLogInfo1 = 0x11;
constexpr DWORD kLogInfo4 = 0x14;
constexpr DWORD kLogInfo7 = 0x17;
constexpr DWORD kLogLevelMask = 0x0F;
constexpr DWORD kLogException = 0x20;
constexpr DWORD kLogWarning = 0x40;
constexpr DWORD kLogError = 0x80;
constexpr DWORD kLogDebug = 0x200;
constexpr DWORD kLogEntry = 0x400;
constexpr DWORD kLogExit = 0x800;
constexpr DWORD kLogParameters = 0x04000000;
constexpr DWORD kLogResult = 0x10000000;
constexpr DWORD kLogErrorText = 0x20000000;
constexpr DWORD kLogHeader = 0x40000000;

// Categories bits beyond the kinds.
constexpr DWORD kLogCreateKeys = 0x01000000;

// Options.
constexpr DWORD kLogOptSizeLimitKB = 0x0000FFFF;
constexpr DWORD kLogOptTruncate = 0x00010000;
constexpr DWORD kLogOptUniqueName = 0x00020000;
constexpr DWORD kLogOptRollOver = kLogOptTruncate | kLogOptUniqueName;
constexpr DWORD kLogOptDebugger = 0x00080000;
constexpr DWORD kLogOptIndent = 0x00200000;
constexpr DWORD kLogOptDuration = 0x00400000;
constexpr DWORD kLogOptCompact = 0x00800000;
constexpr DWORD kLogOptDate = 0x01000000;
constexpr DWORD kLogOptTime = 0x02000000;
constexpr DWORD kLogOptProcessId = 0x04000000;
constexpr DWORD kLogOptThreadId = 0x08000000;
constexpr DWORD kLogOptMilliseconds = 0x10000000;
constexpr DWORD kLogOptCounter = 0x20000000;

}  // namespace ZuLogging
