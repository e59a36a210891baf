#pragma once
// Structured exceptions: the records Windows hands to a translator, and the per-thread translator setting.
// Linux delivers hardware faults as signals, which are not turned into records and resumed here; records reach
// the translator only through RaiseStructuredException.
#include "platform/base/WinTypes.h"

constexpr DWORD EXCEPTION_MAXIMUM_PARAMETERS = 15;

constexpr DWORD EXCEPTION_ACCESS_VIOLATION = 0xC0000005u;
constexpr DWORD EXCEPTION_INT_DIVIDE_BY_ZERO = 0xC0000094u;
constexpr DWORD EXCEPTION_INT_OVERFLOW = 0xC0000095u;
constexpr DWORD EXCEPTION_ILLEGAL_INSTRUCTION = 0xC000001Du;
constexpr DWORD EXCEPTION_STACK_OVERFLOW = 0xC00000FDu;
constexpr DWORD EXCEPTION_BREAKPOINT = 0x80000003u;
constexpr DWORD EXCEPTION_NONCONTINUABLE = 0x1u;

struct EXCEPTION_RECORD {
  DWORD ExceptionCode;
  DWORD ExceptionFlags;
  EXCEPTION_RECORD* ExceptionRecord;
  PVOID ExceptionAddress;
  DWORD NumberParameters;
  ULONG_PTR ExceptionInformation[EXCEPTION_MAXIMUM_PARAMETERS];
};
static_assert(sizeof(EXCEPTION_RECORD) == 152);
using PEXCEPTION_RECORD = EXCEPTION_RECORD*;

// The processor state at the fault; never filled in on this platform.
struct CONTEXT;
using PCONTEXT = CONTEXT*;

struct EXCEPTION_POINTERS {
  PEXCEPTION_RECORD ExceptionRecord;
  PCONTEXT ContextRecord;
};
using PEXCEPTION_POINTERS = EXCEPTION_POINTERS*;

using _se_translator_function = void (*)(unsigned int code, EXCEPTION_POINTERS* pointers);

// Sets the calling thread's translator and answers the one it replaces (null when there was none).
ZU_API _se_translator_function _set_se_translator(_se_translator_function translator);

namespace zu {

// Hands a copy of the record to the calling thread's translator, as Windows does when a structured exception
// reaches a frame compiled for C++ exceptions. The translator's exception propagates out of this call. Without a
// translator, or when the translator returns, this returns normally: nothing else observes the record.
ZU_API void RaiseStructuredException(const EXCEPTION_RECORD& record);

}  // namespace zu
