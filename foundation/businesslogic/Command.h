#pragma once
// A unit of work that a command receiver runs on its own thread, and the owner that deletes it afterwards.
// Header-only: user-interface libraries meet these types across the module boundary without linking us.
#include "platform/base/WinTypes.h"

namespace ZuBusinessLogic {

class CCommand;
class CCommandReceiver;

class CCommandInvoker {
 public:
  virtual ~CCommandInvoker() = default;
  // Destroys the command through its virtual destructor; nothing for null.
  virtual void Delete(CCommand* pCommand);
};

class CCommand {
 public:
  CCommand(CCommandReceiver* pReceiver, CCommandInvoker* pInvoker)
      : m_pReceiver(pReceiver), m_pInvoker(pInvoker), m_pReserved(nullptr) {}
  virtual ~CCommand() = default;
  CCommand(const CCommand&) = delete;
  CCommand& operator=(const CCommand&) = delete;

  virtual void Execute() = 0;

  CCommandReceiver* GetReceiver() const { return m_pReceiver; }
  CCommandInvoker* GetInvoker() const { return m_pInvoker; }

 protected:
  CCommandReceiver* m_pReceiver;
  CCommandInvoker* m_pInvoker;
  void* m_pReserved;
};

inline void CCommandInvoker::Delete(CCommand* pCommand) { delete pCommand; }

// Hands a command to its invoker; one made without an invoker is deleted here, so none is ever leaked.
inline void DisposeCommand(CCommand* pCommand) {
  if (!pCommand) return;
  if (CCommandInvoker* pInvoker = pCommand->GetInvoker())
    pInvoker->Delete(pCommand);
  else
    delete pCommand;
}

}  // namespace ZuBusinessLogic
