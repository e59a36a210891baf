#pragma once
// The read or write lock of a connection held for the life of a scope, so that an exception (a throwing
// callback, an allocation) never leaves it held for the other clients of the connection.
#include "deviceio/iocommon/DeviceConnection.h"

namespace ZuIOStack {

template <void (IDeviceConnection::*Lock)(), void (IDeviceConnection::*Unlock)()>
class CConnectionLock {
 public:
  explicit CConnectionLock(IDeviceConnection* pConnection) : m_pConnection(pConnection) { (m_pConnection->*Lock)(); }
  ~CConnectionLock() { (m_pConnection->*Unlock)(); }
  CConnectionLock(const CConnectionLock&) = delete;
  CConnectionLock& operator=(const CConnectionLock&) = delete;

 private:
  IDeviceConnection* m_pConnection;
};

using CReadLock = CConnectionLock<&IDeviceConnection::LockRead, &IDeviceConnection::UnlockRead>;
using CWriteLock = CConnectionLock<&IDeviceConnection::LockWrite, &IDeviceConnection::UnlockWrite>;

}  // namespace ZuIOStack
