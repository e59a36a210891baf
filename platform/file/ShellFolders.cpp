/*
 * Turns a CSIDL number or a known-folder GUID into a Windows path and makes sure that the folder
 * behind it exists. Both kinds of key are looked up in one table, whose rows name an environment
 * variable and a tail to append to its value. The exported shell functions all end up in Resolve,
 * which takes the row found, builds the path and creates the folder, and then they hand the text
 * over in the caller's buffer or in a new allocation. SpecialFolderPath uses the same table but
 * stops once the path is built. No result is cached, so the variable is asked for again on each
 * call.
 */
#include "platform/file/ShellFolders.h"

#include "platform/base/WinError.h"
#include "platform/file/Environment.h"
#include "platform/file/PathMap.h"

#include <cstdlib>
#include <filesystem>

// A constexpr variable at namespace scope would be local to this source file. The extern
// declarations in the header, seen first, are what give these identifiers external linkage, so an
// identifier added here needs its declaration there too.
constexpr KNOWNFOLDERID FOLDERID_Desktop = {0xB4BFCC3A, 0xDB2C, 0x424C, {0xB0, 0x29, 0x7F, 0xE9, 0x9A, 0x87, 0xC6, 0x41}};
constexpr KNOWNFOLDERID FOLDERID_Documents = {0xFDD39AD0, 0x238F, 0x46AF, {0xAD, 0xB4, 0x6C, 0x85, 0x48, 0x03, 0x69, 0xC7}};
constexpr KNOWNFOLDERID FOLDERID_Pictures = {0x33E28130, 0x4E1E, 0x4676, {0x83, 0x5A, 0x98, 0x39, 0x5C, 0x3B, 0xC3, 0xBB}};
constexpr KNOWNFOLDERID FOLDERID_RoamingAppData = {
    0x3EB685DB, 0x65F9, 0x4CF6, {0xA0, 0x3A, 0xE3, 0xEF, 0x65, 0x72, 0x9F, 0x3D}};
constexpr KNOWNFOLDERID FOLDERID_LocalAppData = {
    0xF1B32785, 0x6FBA, 0x4FCF, {0x9D, 0x55, 0x7B, 0x8E, 0x7F, 0x15, 0x70, 0x91}};
constexpr KNOWNFOLDERID FOLDERID_ProgramData = {
    0x62AB5D82, 0xFDC1, 0x4DC3, {0xA9, 0xDD, 0x07, 0x0D, 0x1D, 0x49, 0x5D, 0x97}};
constexpr KNOWNFOLDERID FOLDERID_ProgramFiles = {
    0x905E63B6, 0xC1BF, 0x494E, {0xB2, 0x9C, 0x65, 0xB7, 0x32, 0xD3, 0xD2, 0x1A}};
constexpr KNOWNFOLDERID FOLDERID_ProgramFilesX64 = {
    0x6D809377, 0x6AF0, 0x444B, {0x89, 0x57, 0xA3, 0x77, 0x3F, 0x02, 0x20, 0x0E}};
constexpr KNOWNFOLDERID FOLDERID_ProgramFilesX86 = {
    0x7C5A40EF, 0xA0FB, 0x4BFC, {0x87, 0x4A, 0xC0, 0xF2, 0xE0, 0xB9, 0xFA, 0x8E}};
constexpr KNOWNFOLDERID FOLDERID_ProgramFilesCommon = {
    0xF7F1ED05, 0x9F6D, 0x47A2, {0xAA, 0xAE, 0x29, 0xD3, 0x17, 0xC6, 0xF0, 0x66}};
constexpr KNOWNFOLDERID FOLDERID_Windows = {0xF38BF404, 0x1D43, 0x42F2, {0x93, 0x05, 0x67, 0xDE, 0x0B, 0x28, 0xFC, 0x23}};
constexpr KNOWNFOLDERID FOLDERID_System = {0x1AC14E77, 0x02E7, 0x4E5D, {0xB7, 0x44, 0x2E, 0xB1, 0xAE, 0x51, 0x98, 0xB7}};
constexpr KNOWNFOLDERID FOLDERID_SystemX86 = {0xD65231B0, 0xB2F1, 0x4857, {0xA4, 0xCE, 0xA8, 0xE7, 0xC6, 0xEA, 0x7D, 0x27}};
constexpr KNOWNFOLDERID FOLDERID_Profile = {0x5E6C858F, 0x0E22, 0x4760, {0x9A, 0xFE, 0xEA, 0x33, 0x17, 0xB6, 0x71, 0x73}};
constexpr KNOWNFOLDERID FOLDERID_Public = {0xDFDF76A2, 0xC82A, 0x4D63, {0x90, 0x6A, 0x56, 0x44, 0xAC, 0x45, 0x73, 0x85}};
constexpr KNOWNFOLDERID FOLDERID_PublicDocuments = {
    0xED4824AF, 0xDCE4, 0x45A8, {0x81, 0xE2, 0xFC, 0x79, 0x65, 0x08, 0x36, 0x34}};
constexpr KNOWNFOLDERID FOLDERID_Fonts = {0xFD228CB7, 0xAE11, 0x4AE3, {0x86, 0x4C, 0x16, 0xF3, 0x91, 0x0A, 0xB8, 0xFE}};

namespace {

// An unset variable and an empty one look the same to the callers: both give an empty string,
// which PathOf takes as "no base".
std::u16string Env(const char16_t* name) { return zu::GetEnvironmentValue(name).value_or(u""); }

struct Folder {
  // -1 marks a row that can be found by GUID only. No caller can hit it by passing -1, because
  // ByCsidl clears bits 8 to 15 of the number before it compares.
  int csidl;
  // Null for a row that can be found by CSIDL only.
  const KNOWNFOLDERID* id;
  const char16_t* variable;  // the base
  const char16_t* below;     // appended to it
};

// The lookups take the first matching row. Each CSIDL other than -1 and each GUID stands here
// once, so the order of the rows does not matter; a duplicate added further down would never be
// reached.
const Folder kFolders[] = {
    {CSIDL_DESKTOP, &FOLDERID_Desktop, u"USERPROFILE", u"\\Desktop"},
    {CSIDL_DESKTOPDIRECTORY, nullptr, u"USERPROFILE", u"\\Desktop"},
    {CSIDL_PERSONAL, &FOLDERID_Documents, u"USERPROFILE", u"\\Documents"},
    {CSIDL_MYPICTURES, &FOLDERID_Pictures, u"USERPROFILE", u"\\Pictures"},
    {CSIDL_MYMUSIC, nullptr, u"USERPROFILE", u"\\Music"},
    {CSIDL_MYVIDEO, nullptr, u"USERPROFILE", u"\\Videos"},
    {CSIDL_PROFILE, &FOLDERID_Profile, u"USERPROFILE", u""},
    {CSIDL_APPDATA, &FOLDERID_RoamingAppData, u"APPDATA", u""},
    {CSIDL_LOCAL_APPDATA, &FOLDERID_LocalAppData, u"LOCALAPPDATA", u""},
    {CSIDL_INTERNET_CACHE, nullptr, u"LOCALAPPDATA", u"\\Microsoft\\Windows\\INetCache"},
    {CSIDL_HISTORY, nullptr, u"LOCALAPPDATA", u"\\Microsoft\\Windows\\History"},
    {CSIDL_COOKIES, nullptr, u"APPDATA", u"\\Microsoft\\Windows\\Cookies"},
    {CSIDL_RECENT, nullptr, u"APPDATA", u"\\Microsoft\\Windows\\Recent"},
    {CSIDL_TEMPLATES, nullptr, u"APPDATA", u"\\Microsoft\\Windows\\Templates"},
    {CSIDL_STARTMENU, nullptr, u"APPDATA", u"\\Microsoft\\Windows\\Start Menu"},
    {CSIDL_PROGRAMS, nullptr, u"APPDATA", u"\\Microsoft\\Windows\\Start Menu\\Programs"},
    {CSIDL_STARTUP, nullptr, u"APPDATA", u"\\Microsoft\\Windows\\Start Menu\\Programs\\Startup"},
    {CSIDL_COMMON_APPDATA, &FOLDERID_ProgramData, u"ProgramData", u""},
    {CSIDL_COMMON_STARTMENU, nullptr, u"ProgramData", u"\\Microsoft\\Windows\\Start Menu"},
    {CSIDL_COMMON_PROGRAMS, nullptr, u"ProgramData", u"\\Microsoft\\Windows\\Start Menu\\Programs"},
    {CSIDL_COMMON_TEMPLATES, nullptr, u"ProgramData", u"\\Microsoft\\Windows\\Templates"},
    {CSIDL_COMMON_DESKTOPDIRECTORY, nullptr, u"PUBLIC", u"\\Desktop"},
    {CSIDL_COMMON_DOCUMENTS, &FOLDERID_PublicDocuments, u"PUBLIC", u"\\Documents"},
    {-1, &FOLDERID_Public, u"PUBLIC", u""},
    {CSIDL_WINDOWS, &FOLDERID_Windows, u"SystemRoot", u""},
    {CSIDL_SYSTEM, &FOLDERID_System, u"SystemRoot", u"\\System32"},
    {CSIDL_SYSTEMX86, &FOLDERID_SystemX86, u"SystemRoot", u"\\SysWOW64"},
    {CSIDL_FONTS, &FOLDERID_Fonts, u"SystemRoot", u"\\Fonts"},
    {CSIDL_PROGRAM_FILES, &FOLDERID_ProgramFiles, u"ProgramFiles", u""},
    {-1, &FOLDERID_ProgramFilesX64, u"ProgramW6432", u""},
    {CSIDL_PROGRAM_FILESX86, &FOLDERID_ProgramFilesX86, u"ProgramFiles(x86)", u""},
    {CSIDL_PROGRAM_FILES_COMMON, &FOLDERID_ProgramFilesCommon, u"CommonProgramFiles", u""},
    {CSIDL_PROGRAM_FILES_COMMONX86, nullptr, u"CommonProgramFiles(x86)", u""},
};

std::u16string PathOf(const Folder& f) {
  std::u16string base = Env(f.variable);
  // Without a base the tail alone, such as "\Desktop", would be a path with no drive, so the
  // result stays empty and Resolve reports E_FAIL.
  if (base.empty()) return {};
  while (base.size() > 3 && base.back() == u'\\') base.pop_back();
  // The tails bring their own leading backslash, which is why trailing ones were stripped from the
  // base: "C:\Users\me\" with "\Desktop" gives "C:\Users\me\Desktop". The size limit of 3 keeps
  // the backslash of a bare "C:\".
  return base + f.below;
}

// The folder exists afterwards (created with its parents when missing).
bool Materialise(const std::u16string& windowsPath) {
  std::string linuxPath = zu::ToLinuxPath(windowsPath);
  if (linuxPath.empty()) return false;
  std::error_code ec;
  std::filesystem::create_directories(linuxPath, ec);
  // The error of the creation is ignored on purpose of this test: a folder that was already there
  // counts as success, and a plain file standing at that path counts as failure.
  return std::filesystem::is_directory(linuxPath, ec);
}

// Callers may combine the number with CSIDL_FLAG_* bits, which are masked off here: 0x801a
// (CSIDL_FLAG_CREATE with CSIDL_APPDATA) is looked up as 0x001a.
const Folder* ByCsidl(int csidl) {
  for (const auto& f : kFolders)
    if (f.csidl == (csidl & ~CSIDL_FLAG_MASK)) return &f;
  return nullptr;
}

const Folder* ById(const KNOWNFOLDERID& id) {
  for (const auto& f : kFolders)
    if (f.id && *f.id == id) return &f;
  return nullptr;
}

// Needs no check of the lookup by its callers: a null row becomes E_INVALIDARG here. The path may
// already be filled in when E_FAIL comes back from a failed creation, so callers must go by the
// result and not by the text.
HRESULT Resolve(const Folder* f, std::u16string& path) {
  if (!f) return E_INVALIDARG;
  path = PathOf(*f);
  if (path.empty()) return E_FAIL;
  return Materialise(path) ? S_OK : E_FAIL;
}

}  // namespace

namespace zu {
std::u16string SpecialFolderPath(int csidl) {
  const Folder* f = ByCsidl(csidl);
  return f ? PathOf(*f) : std::u16string();
}
}  // namespace zu

HRESULT SHGetFolderPathW(HWND, int nFolder, HANDLE, DWORD, LPWSTR pszPath) {
  if (!pszPath) return E_INVALIDARG;
  // Every failure after this point leaves the caller with an empty string instead of whatever the
  // buffer held.
  pszPath[0] = u'\0';
  std::u16string path;
  HRESULT hr = Resolve(ByCsidl(nFolder), path);
  if (FAILED(hr)) return hr;
  // One place is needed for the terminator, so the longest path that fits has MAX_PATH - 1
  // characters. The folder has been created by then, even if its path is refused here.
  if (path.size() >= MAX_PATH) return HRESULT_FROM_WIN32(ERROR_FILENAME_EXCED_RANGE);
  path.copy(pszPath, path.size());
  pszPath[path.size()] = u'\0';
  return S_OK;
}

// The create flag lies within CSIDL_FLAG_MASK and is dropped in the lookup, so both values of
// fCreate take the same way through Resolve. A null buffer comes back as FALSE through the
// E_INVALIDARG of the call.
BOOL SHGetSpecialFolderPathW(HWND hwndOwner, LPWSTR lpszPath, int csidl, BOOL fCreate) {
  return SUCCEEDED(SHGetFolderPathW(hwndOwner, csidl | (fCreate ? CSIDL_FLAG_CREATE : 0), nullptr, 0, lpszPath));
}

HRESULT SHGetKnownFolderPath(REFKNOWNFOLDERID rfid, DWORD, HANDLE, PWSTR* ppszPath) {
  if (!ppszPath) return E_INVALIDARG;
  *ppszPath = nullptr;
  std::u16string path;
  HRESULT hr = Resolve(ById(rfid), path);
  if (FAILED(hr)) return hr;
  // CoTaskMemFree is free() in this layer.
  auto* out = static_cast<PWSTR>(std::malloc((path.size() + 1) * sizeof(WCHAR)));
  if (!out) return E_OUTOFMEMORY;
  // copy writes no terminator, hence the extra character in the allocation and the separate store
  // after it.
  path.copy(out, path.size());
  out[path.size()] = u'\0';
  *ppszPath = out;
  return S_OK;
}
