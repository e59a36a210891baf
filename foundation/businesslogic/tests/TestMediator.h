/*
 * Supplies the application side that the tests plug into the framework: a mediator whose logic is
 * a function object, a colleague that counts unloads, and a user-interface side that writes each
 * call down as text. A test sets the public members first, then calls Run or the colleague and
 * compares the results. CFakeUISide guards its list of calls with a lock, but its answers are
 * plain fields and should be set before use.
 */
#pragma once
// An application on the framework whose logic, colleague and user-interface side the tests choose.
#include <cstdarg>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

#include "foundation/businesslogic/MediatorTemplate.h"
#include "foundation/businesslogic/UIColleague.h"

namespace ZuBusinessLogic::testing {

class CTestColleague : public CUIColleague {
 public:
  explicit CTestColleague(CMediator* pMediator) : CUIColleague(pMediator) {}
  // Counts the request and then does the real unload, so the count includes calls made with no
  // library loaded.
  void UnloadUI() override {
    ++unloads;
    CUIColleague::UnloadUI();
  }
  // A user-interface side without a library behind it.
  void SetUISide(IUISide* pUISide) { m_pUISide = pUISide; }

  int unloads = 0;
};

// Passes itself to the template as a parameter, along with the colleague type, which is why
// GetColleague gives tests a CTestColleague with its counter.
class CTestMediator : public CMediatorTemplate<CTestColleague, CTestMediator> {
 public:
  using CMediator::Main;

  DWORD Init() override { return dwInitResult; }
  DWORD Deinit() override {
    ++deinits;
    // Deliberately not 0, so that a test can tell whether a caller passes this result on.
    return 5;
  }
  DWORD Main() override { return logic ? logic(*this) : 0; }
  // The base class stops first, so onStop can rely on the stop having been requested.
  void Stop() override {
    CMediator::Stop();
    if (onStop) onStop();
  }

  std::function<DWORD(CTestMediator&)> logic;
  std::function<void()> onStop;
  DWORD dwInitResult = 0;
  int deinits = 0;
};

// A user-interface side that records what it is told and answers as set.
class CFakeUISide : public IUISide {
 public:
  void BeginProgress(DWORD dwValue) override { Add("BeginProgress " + std::to_string(dwValue)); }
  void EndProgress() override { Add("EndProgress"); }
  DWORD BeginStartup() override {
    Add("BeginStartup");
    return dwBeginStartup;
  }
  DWORD EndStartup() override {
    Add("EndStartup");
    return 0;
  }
  // Reads exactly one int from the list, so a test must pass at least one. CallUI with id 1 and
  // argument 1033 is recorded as "Call 1 1033".
  DWORD Call(const IUIFeatures* /*pFeatures*/, DWORD dwId, va_list args) override {
    Add("Call " + std::to_string(dwId) + " " + std::to_string(va_arg(args, int)));
    return dwCall;
  }
  // Needs two int arguments after the action; an HRESULT such as E_FAIL appears in the text as a
  // negative decimal.
  DWORD Notify(DWORD dwAction, va_list args) override {
    const int nFirst = va_arg(args, int);
    const int nSecond = va_arg(args, int);
    Add("Notify " + std::to_string(dwAction) + " " + std::to_string(nFirst) + " " + std::to_string(nSecond));
    return 0;
  }
  bool OnProgress(double dPercent, DWORD dwMessageId, va_list /*args*/) override {
    Add("OnProgress " + std::to_string(static_cast<int>(dPercent)) + " " + std::to_string(dwMessageId));
    return bContinue;
  }

  // Returns a copy taken under the lock, so the caller can compare it while further calls are
  // being recorded.
  std::vector<std::string> Calls() {
    std::lock_guard<std::mutex> guard(lock);
    return calls;
  }

  DWORD dwBeginStartup = 0;
  DWORD dwCall = 0;
  bool bContinue = true;

 private:
  void Add(std::string text) {
    std::lock_guard<std::mutex> guard(lock);
    calls.push_back(std::move(text));
  }
  std::mutex lock;
  std::vector<std::string> calls;
};

}  // namespace ZuBusinessLogic::testing
