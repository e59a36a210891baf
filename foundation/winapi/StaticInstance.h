#pragma once
// Storage for the wrappers' process-wide instances: built at compile time (constant initialisation, so any
// static constructor of the system may use them) and never destroyed, so that a static destructor that runs
// after this library's still calls a live object.
namespace ZuWinApi::detail {

template <class T>
union StaticInstance {
  constexpr StaticInstance() : object() {}
  ~StaticInstance() {}
  T object;
};

}  // namespace ZuWinApi::detail
