#pragma once
// Names of a job's page files and counting them: "CL<n>PG???.<ext>" inside the job's folder.
#include <string>

#include "platform/base/WinTypes.h"

namespace ZuFax {

// Appends "CL<n>PG???." and the extension ("CL?PG" for n 0, "*" for an empty extension).
void makePageFileName(std::u16string& wsName, DWORD n, const std::u16string& wsExtension);

// Splits a number after a "." among the last five characters off the path: "C:\jobs\17.5" gives "C:\jobs\17"
// and 5. Without such a "." (or when the number parses as 0) the base is the whole path and the number
// 0xFFFFFFFF. Paths of any length are taken whole.
void pfmSplitExtension(const std::u16string& wsPath, std::u16string& wsBase, DWORD& nNumber);

// The page files CL<n>PG???.* in the folder (after pfmSplitExtension), at most 999; 0 when the folder is missing;
// -1 for an empty path.
INT pfmGetNumPages(const std::u16string& wsFolder, DWORD n);

}  // namespace ZuFax
