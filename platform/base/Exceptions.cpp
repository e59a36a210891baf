#include "platform/base/Exceptions.h"

namespace {

thread_local _se_translator_function t_translator = nullptr;

}  // namespace

_se_translator_function _set_se_translator(_se_translator_function translator) {
  _se_translator_function previous = t_translator;
  t_translator = translator;
  return previous;
}

namespace zu {

void RaiseStructuredException(const EXCEPTION_RECORD& record) {
  _se_translator_function translator = t_translator;
  if (translator == nullptr) return;
  // The translator's view is mutable; the caller's record stays as it was.
  EXCEPTION_RECORD copy = record;
  EXCEPTION_POINTERS pointers = {&copy, nullptr};
  translator(copy.ExceptionCode, &pointers);
}

}  // namespace zu
