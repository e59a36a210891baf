// The built modules as the driver core and rundll32 see them: exactly four entries, the class factories behind
// them, and the fax service's job factory.
#include <elf.h>
#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <set>
#include <string>
#include <vector>

#include "faxservice/servicemodellib/FaxJob.h"
#include "platform/file/PathMap.h"
#include "platform/module/Library.h"
#include "printpath/plugin/PrintOemInterfaces.h"

namespace {

// The names a shared object defines in its dynamic symbol table.
std::set<std::string> DefinedDynamicSymbols(const std::string& path) {
  // Loads the whole file, walks its section headers to the dynamic symbol table and collects the
  // names found there.
  std::ifstream in(path, std::ios::binary);
  std::vector<char> f((std::istreambuf_iterator<char>(in)), {});
  std::set<std::string> names;
  // A file that cannot be opened reads as empty and ends here; the empty set then fails the
  // comparison with kEntries.
  if (f.size() < sizeof(Elf64_Ehdr)) return names;
  Elf64_Ehdr eh;
  std::memcpy(&eh, f.data(), sizeof eh);
  auto section = [&](size_t i) {
    Elf64_Shdr sh;
    // Copied out instead of cast, since an offset into a char buffer need not be aligned for the
    // structure. Header i starts i * 64 bytes after e_shoff, so header 3 is 192 bytes in.
    std::memcpy(&sh, f.data() + eh.e_shoff + i * sizeof(Elf64_Shdr), sizeof sh);
    return sh;
  };
  for (size_t i = 0; i < eh.e_shnum; ++i) {
    const Elf64_Shdr sh = section(i);
    if (sh.sh_type != SHT_DYNSYM) continue;
    // For a symbol table, sh_link is the index of the section holding its strings, and st_name is
    // an offset into that section.
    const Elf64_Shdr strtab = section(sh.sh_link);
    // An entry takes 24 bytes, so a section of 240 bytes holds 10 symbols.
    for (size_t k = 0; k < sh.sh_size / sizeof(Elf64_Sym); ++k) {
      Elf64_Sym sym;
      std::memcpy(&sym, f.data() + sh.sh_offset + k * sizeof sym, sizeof sym);
      // Undefined symbols are imports from other libraries, and local ones cannot be reached from
      // outside; neither is an entry of the module.
      if (sym.st_shndx == SHN_UNDEF || ELF64_ST_BIND(sym.st_info) == STB_LOCAL) continue;
      names.insert(f.data() + strtab.sh_offset + sym.st_name);
    }
  }
  return names;
}

// Compared as a whole set, so an extra exported symbol fails the test just as a lacking one does.
const std::set<std::string> kEntries = {"DllGetClassObject", "DllCanUnloadNow", "RunDLLEntryW",
                                        "Create_VEDRA_Fax_JobFactory"};

TEST(ModuleTest, BothFlavoursExportExactlyTheFourEntries) {
  for (const char* path : {ZU_RENDER_PLUGIN, ZU_RENDER_PLUGIN_PROBE}) {
    EXPECT_EQ(DefinedDynamicSymbols(path), kEntries) << path;
  }
}

TEST(ModuleTest, TheLoadedModuleAnswersThroughItsEntries) {
  HMODULE hModule = LoadLibraryW(zu::ToWindowsPath(ZU_RENDER_PLUGIN).c_str());
  ASSERT_NE(hModule, nullptr) << GetLastError();
  using GetClassObject = HRESULT (*)(REFCLSID, REFIID, void**);
  using CanUnloadNow = HRESULT (*)();
  using JobFactory = ZuDeviceModel::IFaxJobFactory* (*)(void*);
  auto getClassObject = FromPfn<GetClassObject>(GetProcAddress(hModule, "DllGetClassObject"));
  auto canUnloadNow = FromPfn<CanUnloadNow>(GetProcAddress(hModule, "DllCanUnloadNow"));
  auto jobFactory = FromPfn<JobFactory>(GetProcAddress(hModule, "Create_VEDRA_Fax_JobFactory"));
  ASSERT_NE(getClassObject, nullptr);
  ASSERT_NE(canUnloadNow, nullptr);
  ASSERT_NE(jobFactory, nullptr);
  EXPECT_NE(GetProcAddress(hModule, "RunDLLEntryW"), nullptr);
  EXPECT_EQ(GetProcAddress(hModule, "DllMain"), nullptr);

  // Taken before any lock, as the baseline for the checks below.
  EXPECT_EQ(canUnloadNow(), S_OK);
  IClassFactory* pFactory = nullptr;
  ASSERT_EQ(getClassObject(CLSID_OEMRENDER, IID_IClassFactory, reinterpret_cast<void**>(&pFactory)), S_OK);
  IPrintOemUni* pPlugin = nullptr;
  ASSERT_EQ(pFactory->CreateInstance(nullptr, IID_IPrintOemUni, reinterpret_cast<void**>(&pPlugin)), S_OK);
  DWORD signature = 0, needed = 0;
  EXPECT_EQ(pPlugin->GetInfo(OEMGI_GETSIGNATURE, &signature, sizeof signature, &needed), S_OK);
  EXPECT_EQ(signature, 0x5A514B52u);
  // Zero shows that the caller held the sole reference and the factory kept none.
  EXPECT_EQ(pPlugin->Release(), 0u);
  // The render count goes 0, 1, 0 while pFactory stays alive, so the final S_OK also shows that a
  // live factory does not hold the module.
  pFactory->LockServer(TRUE);
  EXPECT_EQ(canUnloadNow(), S_FALSE);
  pFactory->LockServer(FALSE);
  EXPECT_EQ(canUnloadNow(), S_OK);
  pFactory->Release();

  // The factory comes with one reference, the caller's.
  ZuDeviceModel::IFaxJobFactory* pJobFactory = jobFactory(nullptr);
  ASSERT_NE(pJobFactory, nullptr);
  EXPECT_EQ(pJobFactory->Dispose(), 0);
  // The module stays loaded, as in the spooler: its process-lifetime objects keep their owner.
}

}  // namespace
