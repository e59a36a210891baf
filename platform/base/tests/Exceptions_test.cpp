/*
 * Tests the per-thread structured exception translator and the call that raises a record through
 * it. Recorder copies what it receives into t_seen, which the test then compares with the record
 * it raised. Each test leaves its thread with no translator, and the second relies on starting
 * that way.
 */
#include "platform/base/Exceptions.h"

#include <gtest/gtest.h>

#include <thread>

namespace {

struct Seen {
  int calls = 0;
  unsigned int code = 0;
  EXCEPTION_RECORD record{};
  // Starts true, so a false value afterwards can only come from Recorder having seen a null
  // context.
  bool context = true;
};
thread_local Seen t_seen;

void Recorder(unsigned int code, EXCEPTION_POINTERS* pointers) {
  ++t_seen.calls;
  t_seen.code = code;
  t_seen.record = *pointers->ExceptionRecord;
  t_seen.context = pointers->ContextRecord != nullptr;
  pointers->ExceptionRecord->ExceptionCode = 0;  // must not reach the caller's record
}

void Other(unsigned int, EXCEPTION_POINTERS*) {}

}  // namespace

TEST(Exceptions, TranslatorSettingIsPerThreadAndAnswersPrevious) {
  EXPECT_EQ(_set_se_translator(&Recorder), nullptr);
  // The new thread finds no translator although this one has just set Recorder, and setting Other
  // there does not show here.
  std::thread([] { EXPECT_EQ(_set_se_translator(&Other), nullptr); }).join();
  EXPECT_EQ(_set_se_translator(&Other), &Recorder);
  EXPECT_EQ(_set_se_translator(nullptr), &Other);
}

TEST(Exceptions, RaiseHandsTheRecordToTheTranslator) {
  EXCEPTION_RECORD record{};
  record.ExceptionCode = EXCEPTION_ACCESS_VIOLATION;
  record.ExceptionAddress = reinterpret_cast<PVOID>(0x401000);
  record.NumberParameters = 2;
  record.ExceptionInformation[0] = 1;
  record.ExceptionInformation[1] = 0x7FFE0000;

  t_seen = Seen{};  // an earlier run of the test on this thread
  zu::RaiseStructuredException(record);  // no translator: returns, nothing called
  EXPECT_EQ(t_seen.calls, 0);

  _set_se_translator(&Recorder);
  zu::RaiseStructuredException(record);
  _set_se_translator(nullptr);
  EXPECT_EQ(t_seen.calls, 1);
  EXPECT_EQ(t_seen.code, EXCEPTION_ACCESS_VIOLATION);
  EXPECT_EQ(t_seen.record.ExceptionAddress, record.ExceptionAddress);
  EXPECT_EQ(t_seen.record.NumberParameters, 2u);
  EXPECT_EQ(t_seen.record.ExceptionInformation[1], 0x7FFE0000u);
  EXPECT_FALSE(t_seen.context);
  // Recorder cleared the code in the record it was given, so an unchanged code here means it was
  // handed a copy.
  EXPECT_EQ(record.ExceptionCode, EXCEPTION_ACCESS_VIOLATION);
}
