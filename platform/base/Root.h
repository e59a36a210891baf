#pragma once
// The folder that stands for the Windows machine: drive C: is $ZU_ROOT/c, the registry is $ZU_ROOT/registry,
// named kernel objects are scoped by it. ZU_ROOT from the environment, else ~/.local/share/zu-root.
#include <string>

#include "platform/base/Export.h"

namespace zu {

// Read on every call, so that a test may point a process at another root before it starts work.
ZU_API std::string RootDir();

// A short, stable tag of the root (for names of POSIX shared objects, which live in one flat namespace).
std::string RootTag();

}  // namespace zu
