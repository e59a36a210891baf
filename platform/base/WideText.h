#pragma once
// The wide C runtime of this layer: string functions, classification and case, formatting, parsing and
// code pages over UTF-16 (WCHAR = char16_t).
// Call the functions unqualified: std::wcslen and its kin are the C library's wchar_t ones. The overloads are
// chosen by argument type, so a string argument given as a bare nullptr, or a character given as an int to
// the classification and case functions, is ambiguous: pass a typed pointer or a WCHAR.
#include "platform/base/CodePage.h"
#include "platform/base/Utf.h"
#include "platform/base/WideCType.h"
#include "platform/base/WideFormat.h"
#include "platform/base/WideParse.h"
#include "platform/base/WideString.h"
