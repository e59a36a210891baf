#pragma once
// The driver core's own DDI functions as the host offers them to the plug-in: 29 recording functions, one for
// each hooked DDI function, that note their name and arguments and answer a fixed value. One recorder per
// process (the functions are plain function pointers).
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "printpath/plugin/DriverCore.h"

namespace zu::unidrv {

constexpr size_t kCoreFunctionCount = 29;

struct CoreFunction {
  ULONG index;        // the DDI function index
  const char* name;   // "DrvBitBlt" …
  PFN pfn;            // the recording function
  uintptr_t answer;   // what it returns
};

// The 29 recording functions, in the order of the DDI hooks.
const std::vector<CoreFunction>& CoreFunctions();
const CoreFunction* FindCoreFunction(const std::string& name);

struct CoreCall {
  std::string name;
  std::vector<uintptr_t> args;
};

// What the recording functions were called with, in order.
std::vector<CoreCall>& CoreCalls();
std::map<std::string, int> CoreCallCounts();

// An argument as the recorder keeps it.
template <class T>
uintptr_t Word(T value) {
  if constexpr (std::is_pointer_v<T>) {
    return reinterpret_cast<uintptr_t>(value);
  } else {
    return static_cast<uintptr_t>(value);
  }
}

}  // namespace zu::unidrv
