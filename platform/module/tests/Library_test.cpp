/*
 * Exercises loading, lookup, reference counting and naming of modules with real shared objects.
 * The fixture copies a probe library into a temporary folder, and the probe's DllMain appends a
 * line to a log file for each call it gets. The cases therefore check two things: what the API
 * returns and which attach and detach calls the module saw. Handles are counted, so each case has
 * to balance its loads with frees, or a module stays loaded into the next one.
 */
#include "platform/module/Library.h"
#include "platform/module/Module.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "platform/base/Utf.h"
#include "platform/file/PathMap.h"
#include "platform/kernel/Handle.h"
#include "platform/module/PsApi.h"
#include "platform/testing/TestRoot.h"

namespace fs = std::filesystem;

namespace {

// The folder of the running test program, which is also where CopyProbe expects Probe.so.
std::string ExeFolder() {
  return fs::read_symlink("/proc/self/exe").parent_path().string();
}

// Written with %p so that the text can be compared with the handle in the probe's log lines.
std::string Hex(HMODULE h) {
  char buf[32];
  std::snprintf(buf, sizeof buf, "%p", static_cast<void*>(h));
  return buf;
}

// Each case loads its own copies of the probe module (so no case sees another's loads) and reads what their
// DllMain heard.
class LibraryTest : public ::testing::Test {
 protected:
  void SetUp() override {
    m_dir = zu::testing::MakeTempDir("lib");
    m_log = m_dir + "/probe.log";
    // Has to be set before a probe is loaded, because DllMain already runs during the load.
    setenv("ZU_PROBE_LOG", m_log.c_str(), 1);
    // Clears a value inherited from the surroundings, which would make the probe refuse its
    // attach.
    unsetenv("ZU_PROBE_REFUSE");
    m_cwd = fs::current_path().string();
  }
  void TearDown() override {
    unsetenv("ZU_PROBE_LOG");
    unsetenv("ZU_PROBE_REFUSE");
    // Undoes the directory change that one of the cases makes, since the directory belongs to the
    // whole process.
    fs::current_path(m_cwd);
  }

  // A copy of the probe as <dir>/<name>.so; answers its Linux path.
  std::string CopyProbe(const std::string& name, const std::string& sub = "") {
    fs::create_directories(m_dir + "/" + sub);
    std::string path = m_dir + "/" + sub + (sub.empty() ? "" : "/") + name + ".so";
    fs::copy_file(ExeFolder() + "/Probe.so", path, fs::copy_options::overwrite_existing);
    return path;
  }

  // Swaps the three characters of ".so" for ".dll": a copy at /tmp/x/A.so is asked for as the
  // Windows path of /tmp/x/A.dll, and the loader has to find the .so again.
  static std::u16string WindowsDll(const std::string& soPath) {
    return zu::ToWindowsPath(soPath.substr(0, soPath.size() - 3) + ".dll");
  }

  // A log that was never created reads as an empty list, which is how cases show that DllMain did
  // not run.
  std::vector<std::string> Log() {
    std::vector<std::string> lines;
    std::ifstream in(m_log);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
  }
  // One log line is the reason, the handle and the file name; reason 1 is attach and 0 is detach.
  static std::string Line(DWORD reason, HMODULE h, const std::string& file) {
    return std::to_string(reason) + " " + Hex(h) + " " + file;
  }

  std::string m_dir, m_log, m_cwd;
};

// A missing export gives -1, which cannot be mistaken for the probe's answer of 42.
int Answer(HMODULE h) {
  auto fn = zu::ProcAs<int (*)()>(GetProcAddress(h, "ProbeAnswer"));
  return fn ? fn() : -1;
}

TEST_F(LibraryTest, BareNameLoadsBesideTheCallerAndCallsDllMain) {
  HMODULE h = LoadLibraryW(u"Probe.dll");
  ASSERT_NE(h, nullptr) << GetLastError();
  EXPECT_EQ(Answer(h), 42);
  EXPECT_EQ(Log(), std::vector<std::string>{Line(DLL_PROCESS_ATTACH, h, "Probe.so")});
  EXPECT_TRUE(FreeLibrary(h));
  EXPECT_EQ(Log(), (std::vector<std::string>{Line(1, h, "Probe.so"), Line(0, h, "Probe.so")}));
}

TEST_F(LibraryTest, BareNameIsNotLookedForInTheCurrentDirectory) {
  CopyProbe("Elsewhere");
  fs::current_path(m_dir);
  // The copy does exist in the current directory, so each of these spellings would succeed if that
  // directory were searched. The third shows that a relative path is not resolved against it
  // either.
  for (LPCWSTR name : {u"Elsewhere.dll", u"Elsewhere", u"sub\\..\\Elsewhere.dll"}) {
    SetLastError(0xdeadbeef);
    EXPECT_EQ(LoadLibraryW(name), nullptr) << zu::ToUtf8(name);
    EXPECT_EQ(GetLastError(), ERROR_MOD_NOT_FOUND) << zu::ToUtf8(name);
  }
  EXPECT_TRUE(Log().empty());
}

TEST_F(LibraryTest, FullPathLoadsFromAnywhere) {
  std::string so = CopyProbe("Anywhere", "deep/er");
  std::u16string win = WindowsDll(so);
  HMODULE h = LoadLibraryW(win.c_str());
  ASSERT_NE(h, nullptr) << GetLastError();
  EXPECT_EQ(Answer(h), 42);
  // The same module by its name without extension, and through a C: path below the root.
  std::u16string stem = win.substr(0, win.size() - 4);
  // This second load adds a reference to the same module, hence the two frees further down.
  EXPECT_EQ(LoadLibraryW(stem.c_str()), h);
  WCHAR name[MAX_PATH];
  // The returned length leaves out the terminator, so it equals the length of the expected name.
  ASSERT_EQ(GetModuleFileNameW(h, name, MAX_PATH), win.size());
  EXPECT_EQ(std::u16string(name), win);
  EXPECT_EQ(win.substr(0, 3), u"Z:\\");
  EXPECT_TRUE(FreeLibrary(h));
  EXPECT_TRUE(FreeLibrary(h));

  // The folder "c" below the test root plays drive C:, so this file must be reported with a C:
  // path, whereas the copy in the temporary folder was reported on Z:.
  fs::create_directories(zu::testing::Root() + "/c/Plugins");
  fs::copy_file(so, zu::testing::Root() + "/c/Plugins/OnC.so", fs::copy_options::overwrite_existing);
  HMODULE c = LoadLibraryW(u"C:\\Plugins\\OnC.dll");
  ASSERT_NE(c, nullptr) << GetLastError();
  ASSERT_GT(GetModuleFileNameW(c, name, MAX_PATH), 0u);
  EXPECT_EQ(std::u16string(name), u"C:\\Plugins\\OnC.dll");
  EXPECT_TRUE(FreeLibrary(c));
}

TEST_F(LibraryTest, BareNameFromAModuleLoadsFromThatModulesFolder) {
  std::string a = CopyProbe("A", "plugins");
  CopyProbe("B", "plugins");
  HMODULE ha = LoadLibraryW(WindowsDll(a).c_str());
  ASSERT_NE(ha, nullptr);
  // An address inside A stands for the calling code, from which the loader works out whose folder
  // to search.
  const void* insideA = reinterpret_cast<const void*>(GetProcAddress(ha, "ProbeAnswer"));
  HMODULE hb = zu::LoadLibraryFromCaller(u"B.dll", 0, insideA);
  ASSERT_NE(hb, nullptr) << GetLastError();
  EXPECT_NE(hb, ha);
  EXPECT_EQ(Log().back(), Line(1, hb, "B.so"));
  // The same bare name asked for from the test executable's folder finds nothing.
  SetLastError(0xdeadbeef);
  EXPECT_EQ(LoadLibraryW(u"B.dll"), nullptr);
  EXPECT_EQ(GetLastError(), ERROR_MOD_NOT_FOUND);
  EXPECT_TRUE(FreeLibrary(hb));
  EXPECT_TRUE(FreeLibrary(ha));
}

TEST_F(LibraryTest, DllMainHearsOnlyTheFirstLoadAndTheLastFree) {
  std::u16string win = WindowsDll(CopyProbe("Counted"));
  HMODULE h = LoadLibraryW(win.c_str());
  ASSERT_NE(h, nullptr);
  EXPECT_EQ(LoadLibraryW(win.c_str()), h);
  HMODULE extra = nullptr;
  // With flags 0 this call takes a reference too, so together with the two loads the count is now
  // 3.
  ASSERT_TRUE(GetModuleHandleExW(0, u"counted.DLL", &extra));
  EXPECT_EQ(extra, h);
  EXPECT_TRUE(FreeLibrary(h));
  EXPECT_TRUE(FreeLibrary(h));
  // Two of three references are gone and the log still holds only the attach line.
  EXPECT_EQ(Log().size(), 1u);
  EXPECT_TRUE(FreeLibrary(h));
  EXPECT_EQ(Log().back(), Line(DLL_PROCESS_DETACH, h, "Counted.so"));
  SetLastError(0xdeadbeef);
  EXPECT_EQ(GetModuleHandleW(u"Counted.dll"), nullptr);
  EXPECT_EQ(GetLastError(), ERROR_MOD_NOT_FOUND);
  // After the last free the handle no longer names a module, so a further free fails.
  EXPECT_FALSE(FreeLibrary(h));
  EXPECT_EQ(GetLastError(), ERROR_MOD_NOT_FOUND);
}

TEST_F(LibraryTest, DllMainRefusingTheAttachFailsTheLoad) {
  setenv("ZU_PROBE_REFUSE", "1", 1);
  std::u16string win = WindowsDll(CopyProbe("Refusing"));
  SetLastError(0xdeadbeef);
  EXPECT_EQ(LoadLibraryW(win.c_str()), nullptr);
  EXPECT_EQ(GetLastError(), ERROR_DLL_INIT_FAILED);
  auto log = Log();
  // A refused attach is followed by a detach call, and only then does the load fail, so two lines
  // are expected.
  ASSERT_EQ(log.size(), 2u);
  EXPECT_EQ(log[0].substr(0, 2), "1 ");
  EXPECT_EQ(log[1].substr(0, 2), "0 ");
  EXPECT_EQ(GetModuleHandleW(u"Refusing.dll"), nullptr);
}

TEST_F(LibraryTest, DontResolveReferencesSkipsDllMain) {
  std::u16string win = WindowsDll(CopyProbe("Quiet"));
  HMODULE h = LoadLibraryExW(win.c_str(), nullptr, DONT_RESOLVE_DLL_REFERENCES);
  ASSERT_NE(h, nullptr);
  EXPECT_EQ(Answer(h), 42);
  EXPECT_TRUE(FreeLibrary(h));
  // Neither the load nor the free may reach DllMain; a detach without an attach would show up here
  // as well.
  EXPECT_TRUE(Log().empty());
}

TEST_F(LibraryTest, LoadFailures) {
  std::string bad = m_dir + "/NotElf.so";
  // The temporary stream closes at the end of this statement, so the text is on disk before the
  // load is tried.
  std::ofstream(bad) << "this is not a shared object";
  // A folder with a library's name must count as not found, not as a bad image.
  fs::create_directories(m_dir + "/Folder.so");
  std::u16string good = WindowsDll(CopyProbe("Good"));
  struct Case {
    std::u16string name;
    HANDLE file;
    DWORD flags;
    DWORD err;
  } cases[] = {
      {u"NoSuchModule.dll", nullptr, 0, ERROR_MOD_NOT_FOUND},
      {zu::ToWindowsPath(m_dir) + u"\\Missing.dll", nullptr, 0, ERROR_MOD_NOT_FOUND},
      {WindowsDll(bad), nullptr, 0, ERROR_BAD_EXE_FORMAT},
      {zu::ToWindowsPath(m_dir) + u"\\Folder.dll", nullptr, 0, ERROR_MOD_NOT_FOUND},
      {u"1:\\x.dll", nullptr, 0, ERROR_INVALID_NAME},
      {u"", nullptr, 0, ERROR_INVALID_PARAMETER},
      {good, nullptr, LOAD_LIBRARY_AS_DATAFILE, ERROR_CALL_NOT_IMPLEMENTED},
      {good, reinterpret_cast<HANDLE>(4), 0, ERROR_INVALID_PARAMETER},
  };
  for (const auto& c : cases) {
    SetLastError(0xdeadbeef);
    EXPECT_EQ(LoadLibraryExW(c.name.c_str(), c.file, c.flags), nullptr) << zu::ToUtf8(c.name);
    EXPECT_EQ(GetLastError(), c.err) << zu::ToUtf8(c.name);
  }
  SetLastError(0xdeadbeef);
  EXPECT_EQ(LoadLibraryW(nullptr), nullptr);
  EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
  // The valid copy was also asked for, with unsupported arguments, so this shows that those calls
  // failed before attaching it.
  EXPECT_TRUE(Log().empty());
}

TEST_F(LibraryTest, GetProcAddressSeesOnlyTheModulesOwnSymbols) {
  HMODULE h = LoadLibraryW(WindowsDll(CopyProbe("Symbols")).c_str());
  ASSERT_NE(h, nullptr);
  // Shows that lookup in this module works, so the failures below are due to the names and not to
  // the handle.
  EXPECT_NE(GetProcAddress(h, "DllMain"), nullptr);
  struct Case {
    HMODULE module;
    LPCSTR name;
    DWORD err;
  } cases[] = {
      {h, "NoSuchExport", ERROR_PROC_NOT_FOUND},
      {h, "malloc", ERROR_PROC_NOT_FOUND},  // libc's, which the probe uses
      {h, MAKEINTRESOURCEA(1), ERROR_PROC_NOT_FOUND},
      {h, nullptr, ERROR_PROC_NOT_FOUND},
      {reinterpret_cast<HMODULE>(0x1234), "ProbeAnswer", ERROR_MOD_NOT_FOUND},
  };
  for (const auto& c : cases) {
    SetLastError(0xdeadbeef);
    // Values below 0x10000 are ordinals or null and must not be streamed as a string, which would
    // read from that address.
    EXPECT_EQ(GetProcAddress(c.module, c.name), nullptr)
        << (reinterpret_cast<ULONG_PTR>(c.name) < 0x10000 ? "ordinal" : c.name);
    EXPECT_EQ(GetLastError(), c.err) << (reinterpret_cast<ULONG_PTR>(c.name) < 0x10000 ? "ordinal" : c.name);
  }
  EXPECT_TRUE(FreeLibrary(h));
}

TEST_F(LibraryTest, ModuleFileNameOfTheExecutableAndItsTruncation) {
  WCHAR full[MAX_PATH];
  DWORD len = GetModuleFileNameW(nullptr, full, MAX_PATH);
  ASSERT_GT(len, 0u);
  std::u16string name(full, len);
  // The Linux program has no extension, and its Windows name gets ".exe" added.
  EXPECT_EQ(name, zu::ToWindowsPath(fs::read_symlink("/proc/self/exe").string()) + u".exe");
  // The name needs len + 1 characters. With exactly len, only len - 1 are copied, the terminator
  // takes the last place, and the result is the buffer size and not the name's length.
  struct Case {
    DWORD size;
    DWORD result;
    DWORD copied;  // characters before the terminator
    DWORD err;     // 0: last error untouched
  } cases[] = {
      {len + 1, len, len, 0},
      {len, len, len - 1, ERROR_INSUFFICIENT_BUFFER},
      {2, 2, 1, ERROR_INSUFFICIENT_BUFFER},
      {1, 1, 0, ERROR_INSUFFICIENT_BUFFER},
      {0, 0, 0, ERROR_INSUFFICIENT_BUFFER},
  };
  for (const auto& c : cases) {
    // The filler shows whether a call wrote anything at all, which matters for size 0.
    std::vector<WCHAR> buf(len + 2, u'#');
    SetLastError(0xdeadbeef);
    EXPECT_EQ(GetModuleFileNameW(nullptr, buf.data(), c.size), c.result) << "size " << c.size;
    EXPECT_EQ(GetLastError(), c.err ? c.err : 0xdeadbeef) << "size " << c.size;
    // With size 0 not even a terminator is written, so the buffer may not be read as a string.
    if (c.size == 0) {
      EXPECT_EQ(buf[0], u'#');
      continue;
    }
    EXPECT_EQ(std::u16string(buf.data()), name.substr(0, c.copied)) << "size " << c.size;
  }
  SetLastError(0xdeadbeef);
  // The address of a local array is a plausible pointer but no module's base.
  EXPECT_EQ(GetModuleFileNameW(reinterpret_cast<HMODULE>(full), full, MAX_PATH), 0u);
  EXPECT_EQ(GetLastError(), ERROR_MOD_NOT_FOUND);
}

TEST_F(LibraryTest, ModuleHandles) {
  HMODULE main = GetModuleHandleW(nullptr);
  ASSERT_NE(main, nullptr);
  HMODULE fromCode = nullptr;
  // Looks the module up by an address within it, here a function of this test. The unchanged count
  // means that no free is owed.
  ASSERT_TRUE(
      GetModuleHandleExW(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                         reinterpret_cast<LPCWSTR>(&ExeFolder), &fromCode));
  EXPECT_EQ(fromCode, main);
  EXPECT_EQ(GetModuleHandleW(u"platform_module_tests.EXE"), main);

  HMODULE h = LoadLibraryW(WindowsDll(CopyProbe("Handles")).c_str());
  ASSERT_NE(h, nullptr);
  for (LPCWSTR name : {u"Handles.dll", u"HANDLES", u"handles.Dll"}) EXPECT_EQ(GetModuleHandleW(name), h);
  EXPECT_EQ(GetModuleHandleW(WindowsDll(m_dir + "/Handles.so").c_str()), h);
  HMODULE fromExport = nullptr;
  ASSERT_TRUE(
      GetModuleHandleExW(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                         reinterpret_cast<LPCWSTR>(GetProcAddress(h, "ProbeAnswer")), &fromExport));
  EXPECT_EQ(fromExport, h);

  int local = 0;
  struct Case {
    DWORD flags;
    LPCWSTR name;
    bool out;
    DWORD err;
  } cases[] = {
      {GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS, reinterpret_cast<LPCWSTR>(&local), true, ERROR_MOD_NOT_FOUND},
      {0, u"NotLoaded.dll", true, ERROR_MOD_NOT_FOUND},
      {GET_MODULE_HANDLE_EX_FLAG_PIN | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT, u"Handles.dll", true,
       ERROR_INVALID_PARAMETER},
      {0x80, u"Handles.dll", true, ERROR_INVALID_PARAMETER},
      {0, u"Handles.dll", false, ERROR_INVALID_PARAMETER},
  };
  for (const auto& c : cases) {
    // Starts out non-null, so the check below proves that a failing call clears it.
    HMODULE out = reinterpret_cast<HMODULE>(&local);
    SetLastError(0xdeadbeef);
    EXPECT_FALSE(GetModuleHandleExW(c.flags, c.name, c.out ? &out : nullptr)) << "flags " << c.flags;
    EXPECT_EQ(GetLastError(), c.err) << "flags " << c.flags;
    // The row without an output pointer has nothing to inspect.
    if (c.out) {
      EXPECT_EQ(out, nullptr) << "flags " << c.flags;
    }
  }
  EXPECT_TRUE(FreeLibrary(h));
  EXPECT_TRUE(FreeLibrary(main));  // never loaded by LoadLibrary: nothing happens
  EXPECT_EQ(GetModuleHandleW(nullptr), main);
}

TEST_F(LibraryTest, PinnedModuleStaysLoaded) {
  // A pinned module stays for the life of the process: each run of the test pins a module of its own.
  static int run = 0;
  const std::string name = "Pinned" + std::to_string(++run);
  const std::u16string dll = zu::ToUtf16(name) + u".dll";
  HMODULE h = LoadLibraryW(WindowsDll(CopyProbe(name)).c_str());
  ASSERT_NE(h, nullptr);
  HMODULE pinned = nullptr;
  ASSERT_TRUE(GetModuleHandleExW(GET_MODULE_HANDLE_EX_FLAG_PIN, dll.c_str(), &pinned));
  EXPECT_TRUE(FreeLibrary(h));
  // One load is answered by two frees, which would unload the module if it were not pinned.
  EXPECT_TRUE(FreeLibrary(h));
  EXPECT_EQ(GetModuleHandleW(dll.c_str()), h);
  // Still just the attach line: no detach has been sent.
  EXPECT_EQ(Log().size(), 1u);
}

TEST_F(LibraryTest, ProcessStatusOfThisProcess) {
  HMODULE h = LoadLibraryW(WindowsDll(CopyProbe("Listed")).c_str());
  ASSERT_NE(h, nullptr);
  DWORD needed = 0;
  // With no buffer, the call only reports the bytes needed.
  ASSERT_TRUE(EnumProcessModules(GetCurrentProcess(), nullptr, 0, &needed));
  // Four spare places let the list grow between the two calls; the resize below trims it to what
  // the second call reported.
  std::vector<HMODULE> modules(needed / sizeof(HMODULE) + 4);
  ASSERT_TRUE(EnumProcessModules(GetCurrentProcess(), modules.data(),
                                 static_cast<DWORD>(modules.size() * sizeof(HMODULE)), &needed));
  modules.resize(needed / sizeof(HMODULE));
  ASSERT_FALSE(modules.empty());
  EXPECT_EQ(modules[0], GetModuleHandleW(nullptr));
  EXPECT_NE(std::find(modules.begin(), modules.end(), h), modules.end());

  WCHAR name[MAX_PATH];
  ASSERT_GT(GetModuleBaseNameW(GetCurrentProcess(), h, name, MAX_PATH), 0u);
  EXPECT_EQ(std::u16string(name), u"Listed.dll");
  ASSERT_GT(GetModuleFileNameExW(GetCurrentProcess(), h, name, MAX_PATH), 0u);
  EXPECT_EQ(std::u16string(name), WindowsDll(m_dir + "/Listed.so"));
  SetLastError(0xdeadbeef);
  // A handle value that is not open must fail on the process, although the module handle is valid.
  EXPECT_EQ(GetModuleBaseNameW(reinterpret_cast<HANDLE>(0x7ff0), h, name, MAX_PATH), 0u);
  EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);
  EXPECT_TRUE(FreeLibrary(h));
}

}  // namespace
