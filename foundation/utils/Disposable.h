#pragma once
// Reference-counted service objects. An object starts at count 0 and is handed out after one AddRef; the Dispose
// that brings the count back to 0 deletes it (unless no-auto-delete is set, when its owner deletes it). Every
// object is kept in one process-wide set of live objects while it exists; what is left at process exit is
// reported in the trace as a leak.
//
// A service interface derives virtually from IDisposable; its implementation derives from IDisposableImpl and
// from the interface:
//     class IFoo : public virtual IDisposable { ... };
//     class CFoo : public IDisposableImpl, public IFoo { ... };
// IDisposableImpl already forwards the IDisposable operations to the counting of CDisposable; a class may still
// write them out (ZU_IMPLEMENT_IDISPOSABLE) when it must override them for the compiler's sake.
#include <mutex>
#include <set>
#include <string>

#include "platform/base/WinTypes.h"

class IDisposable {
 public:
  // Releases one reference; returns the new count.
  virtual LONG Dispose() = 0;
  virtual LONG Dispose() const = 0;
  // Adds one reference; returns the new count.
  virtual LONG AddRef() = 0;
  virtual LONG AddRef() const = 0;
  // True: the object is not deleted when its count reaches 0.
  virtual void SetNoAutoDelete(bool bNoAutoDelete) = 0;
  virtual bool GetNoAutoDelete() = 0;

  virtual ~IDisposable() = default;
};

namespace ZuUtils {

class CDisposable : public virtual IDisposable {
 public:
  CDisposable();
  CDisposable(const CDisposable&) = delete;
  CDisposable& operator=(const CDisposable&) = delete;
  ~CDisposable() override;

  virtual LONG AddRefImpl() const;
  // Deletes the object when the count reaches 0 and no-auto-delete is not set.
  virtual LONG DisposeImpl() const;
  virtual void SetNoAutoDeleteImpl(bool bNoAutoDelete);
  virtual bool GetNoAutoDeleteImpl() const;
  // The class's name for the trace, or null.
  virtual const char* GetTypeName() const;

  // GetTypeName widened (each byte a unit), read once; empty when the class gives none.
  const std::u16string& GetWideTypeName() const;
  LONG GetRefCount() const;

 private:
  mutable volatile LONG m_lRefCount = 0;
  bool m_bNoAutoDelete = false;
  mutable std::u16string m_wsTypeName;
  mutable std::once_flag m_TypeNameOnce;
};

// The process-wide set of live disposable objects, ordered by the address of their IDisposable part.
class CDisposableSet {
 public:
  // Adds (true) or removes (false) the object; the set is created on first use. After the set's end at process
  // exit nothing is tracked any more.
  static void Track(const IDisposable* pObject, bool bAdd);
  // The number of live objects (for tests).
  static size_t GetCount();

  ~CDisposableSet();

 private:
  CDisposableSet();
  static CDisposableSet* Instance();
  void ReportLeaks();

  std::mutex m_Lock;
  std::set<const IDisposable*> m_Objects;
};

}  // namespace ZuUtils

// The IDisposable operations forwarded to CDisposable's counting.
#define ZU_IMPLEMENT_IDISPOSABLE()                    \
  LONG Dispose() override {                           \
    return DisposeImpl();                             \
  }                                                   \
  LONG Dispose() const override {                     \
    return DisposeImpl();                             \
  }                                                   \
  LONG AddRef() override {                            \
    return AddRefImpl();                              \
  }                                                   \
  LONG AddRef() const override {                      \
    return AddRefImpl();                              \
  }                                                   \
  void SetNoAutoDelete(bool bNoAutoDelete) override { \
    SetNoAutoDeleteImpl(bNoAutoDelete);               \
  }                                                   \
  bool GetNoAutoDelete() override {                   \
    return GetNoAutoDeleteImpl();                     \
  }

class IDisposableImpl : public ZuUtils::CDisposable {
 public:
  ZU_IMPLEMENT_IDISPOSABLE()
  const char* GetTypeName() const override;
};

// The text most classes give as their type name.
inline constexpr const char* kZuTypeNameDisabled =
    "<GetTypeName(): class identification disabled, refer to IDisposableImpl>";
