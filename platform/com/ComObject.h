#pragma once
// Reference counting and QueryInterface for a COM class, from the list of interfaces it answers (as ATL's COM map
// or WRL's RuntimeClass):
//
//   class Stream final : public zu::com::ComObject<zu::com::Answer<IStream, IID_ISequentialStream, IID_IStream>> {
//     ...
//   };
//
// Each Answer names an interface the class derives from (once) and the IIDs answered with that interface's
// pointer; IID_IUnknown is answered with the first Answer's interface. QueryInterface gives E_POINTER for a null
// ppv, and E_NOINTERFACE with *ppv cleared for an IID not listed. The object is born holding `initial` references
// (one unless its constructor says otherwise) and deletes itself when the last one goes.
#include <atomic>
#include <utility>

#include "platform/com/Unknown.h"

namespace zu::com {

template <class I, const IID&... kIids>
struct Answer {
  using Interface = I;
  static bool Matches(REFIID riid) { return ((riid == kIids) || ...); }
};

namespace detail {
template <class First, class...>
struct FirstOf {
  using Type = First;
};
}  // namespace detail

// QueryInterface over Answers for an object that keeps its own count (a static or delegating object): the found
// pointer gets one AddRef through `self`.
template <class... Answers, class Object>
HRESULT QueryAnswers(Object* self, REFIID riid, void** ppv) {
  if (ppv == nullptr) return E_POINTER;
  void* found = nullptr;
  if (riid == IID_IUnknown) {
    found = static_cast<typename detail::FirstOf<Answers...>::Type::Interface*>(self);
  } else {
    (void)((Answers::Matches(riid) && (found = static_cast<typename Answers::Interface*>(self), true)) || ...);
  }
  *ppv = found;
  if (found == nullptr) return E_NOINTERFACE;
  self->AddRef();
  return S_OK;
}

template <class... Answers>
class ComObject : public Answers::Interface... {
 public:
  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** ppv) override {
    return QueryAnswers<Answers...>(this, riid, ppv);
  }
  ULONG STDMETHODCALLTYPE AddRef() override { return ++m_refs; }
  ULONG STDMETHODCALLTYPE Release() override {
    const ULONG left = --m_refs;
    if (left == 0) delete this;
    return left;
  }

 protected:
  explicit ComObject(ULONG initial = 1) : m_refs(initial) {}
  // For an interface base with state of its own: `Base` is made from `args`, the others by default.
  template <class Base, class... Args>
  explicit ComObject(std::in_place_type_t<Base>, Args&&... args) : Base(std::forward<Args>(args)...), m_refs(1) {}
  virtual ~ComObject() = default;
  ComObject(const ComObject&) = delete;
  ComObject& operator=(const ComObject&) = delete;

  ULONG RefCount() const { return m_refs; }

 private:
  std::atomic<ULONG> m_refs;
};

}  // namespace zu::com
