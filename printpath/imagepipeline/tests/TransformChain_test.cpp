/*
 * Drives TransformChain with small fake stages whose bytes are easy to predict. FakeSource reads a
 * header and copies 4-byte rows, FakeMultiplier repeats them, and FakeRewriter puts a header in
 * front that it replaces at the end. The tests either make single calls through CallChain, to see
 * what ends a call and where the caller must read and write next, or pump a whole input and
 * compare the final bytes. Null input means the end of the input and starts the flush.
 */
#include "printpath/imagepipeline/TransformChain.h"

#include <gtest/gtest.h>

#include <cstring>

#include "printpath/testing/PipelineTestUtil.h"

namespace ZuImagePipeline {
namespace {

using pipetest::Bytes;

// First stage: a header of m_cbHeader bytes, then rows of kRow bytes copied through until the input ends;
// optionally one more row at the flush (as a window that owes its last row).
class FakeSource : public CTransform {
 public:
  // Four bytes is also the row size of the record given out by Start, 32 pixels of 1 bit, so the
  // record and the buffer sizes agree.
  static constexpr DWORD kRow = 4;
  FakeSource(DWORD cbHeader, bool tailRow = false, DWORD seekTo = 0)
      : m_cbHeader(cbHeader), m_bTailRow(tailRow), m_dwSeekTo(seekTo) {}

  TransformStatus SetInputImageInfo(const ImageInfo& info) override {
    m_info = info;
    return kStatusDone;
  }
  TransformStatus GetHeaderSize(DWORD* pcb) override {
    *pcb = m_cbHeader;
    return kStatusDone;
  }
  // Takes only the header and names the place where the data begins, which may lie further on than
  // the header's end. The input record is handed back before m_info is changed, so the two records
  // differ in width and depth.
  TransformStatus Start(DWORD cb, const BYTE*, DWORD* consumed, DWORD* next, ImageInfo* in, ImageInfo* out) override {
    if (cb < m_cbHeader) return kStatusFatal;
    m_dwStartBytes = cb;
    const DWORD data = m_dwSeekTo != 0 ? m_dwSeekTo : m_cbHeader;
    *consumed = m_cbHeader;
    *next = data;
    m_dwPos = data;
    *in = m_info;
    m_info.m_lWidth = 32;
    m_info.m_lBitsPerPixel = 1;
    *out = m_info;
    return kStatusReady;
  }
  TransformStatus GetBufferSizes(DWORD* in, DWORD* out) override {
    *in = kRow;
    *out = kRow;
    return kStatusDone;
  }
  TransformStatus ProcessStrip(DWORD cb, const BYTE* pb, DWORD* consumed, DWORD* next, DWORD cap, BYTE* out,
                               DWORD* produced, DWORD* outPos) override {
    *consumed = 0;
    *produced = 0;
    *next = m_dwPos;
    *outPos = m_dwOut;
    // The flush may take two calls: the tail row goes out without the done bit, and clearing
    // m_bTailRow makes the next call report done. The 0xEE fill sets that row apart from copied
    // input.
    if (pb == nullptr) {
      if (!m_bTailRow) return kStatusDone;
      m_bTailRow = false;
      std::memset(out, 0xEE, kRow);
      *produced = kRow;
      m_dwOut += kRow;
      return kStatusRowProduced | kStatusWantsInput;
    }
    // A partial row is an error here, so the chain has to collect input until a full row is
    // present.
    if (cb < kRow || cap < kRow) return kStatusFatal;
    std::memcpy(out, pb, kRow);
    *consumed = kRow;
    m_dwPos += kRow;
    *next = m_dwPos;
    *produced = kRow;
    m_dwOut += kRow;
    return kStatusRow;
  }

  DWORD m_dwStartBytes = 0;

 private:
  DWORD m_cbHeader;
  bool m_bTailRow;
  // Absolute input position of the first row; 0 means directly after the header.
  DWORD m_dwSeekTo;
  ImageInfo m_info;
  // m_dwPos is the position in the input and m_dwOut the position in the output. They part as soon
  // as there is a header or a tail row.
  DWORD m_dwPos = 0, m_dwOut = 0;
};

// A later stage that keeps its record unchanged and works in rows of FakeSource::kRow bytes.
class FakeRowStage : public CTransform {
 public:
  TransformStatus SetInputImageInfo(const ImageInfo& info) override {
    m_info = info;
    return kStatusDone;
  }
  TransformStatus Start(DWORD, const BYTE*, DWORD* consumed, DWORD* next, ImageInfo* in, ImageInfo* out) override {
    *consumed = 0;
    *next = 0;
    *in = m_info;
    *out = m_info;
    return kStatusReady;
  }
  TransformStatus GetBufferSizes(DWORD* in, DWORD* out) override {
    *in = *out = FakeSource::kRow;
    return kStatusDone;
  }

 protected:
  ImageInfo m_info;
};

// Middle stage: every input row gives m_n output rows; the rows after the first are given without new input.
class FakeMultiplier : public FakeRowStage {
 public:
  explicit FakeMultiplier(int n) : m_n(n) {}
  // Owed copies are looked at before the input, so they still go out when pb is null; testing for
  // null first would lose them at the flush.
  TransformStatus ProcessStrip(DWORD cb, const BYTE* pb, DWORD* consumed, DWORD* next, DWORD, BYTE* out,
                               DWORD* produced, DWORD* outPos) override {
    *consumed = 0;
    *next = 0;
    *outPos = m_dwOut;
    *produced = 0;
    if (m_left > 0) {
      ++m_dwCallsWithoutInput;
      std::memcpy(out, m_row, FakeSource::kRow);
      --m_left;
    } else if (pb == nullptr) {
      return kStatusDone | kStatusWantsInput;
    } else {
      if (cb < FakeSource::kRow) return kStatusFatal;
      std::memcpy(m_row, pb, FakeSource::kRow);
      std::memcpy(out, pb, FakeSource::kRow);
      *consumed = FakeSource::kRow;
      // The row just written counts as the first copy. With m_n = 1 nothing is owed, and the stage
      // passes rows through one for one.
      m_left = m_n - 1;
    }
    *produced = FakeSource::kRow;
    m_dwOut += FakeSource::kRow;
    // kStatusWantsInput is held back while copies are owed, which tells the chain to call again
    // without a new row.
    return static_cast<TransformStatus>(kStatusRowProduced | (m_left == 0 ? kStatusWantsInput : 0) |
                                        (*consumed ? kStatusRowConsumed : 0));
  }
  int m_dwCallsWithoutInput = 0;

 private:
  int m_n;
  int m_left = 0;
  BYTE m_row[FakeSource::kRow];
  DWORD m_dwOut = 0;
};

// Last stage: a 4-byte header first ("HDR?"), rows after it, and at the end the header again at 0 ("HDR!").
class FakeRewriter : public FakeRowStage {
 public:
  TransformStatus ProcessStrip(DWORD cb, const BYTE* pb, DWORD* consumed, DWORD* next, DWORD, BYTE* out,
                               DWORD* produced, DWORD* outPos) override {
    *consumed = 0;
    *next = 0;
    *produced = 0;
    *outPos = m_dwOut;
    // A call that writes a header consumes nothing, even if a row is offered, so the chain must
    // offer that row again. The first call goes this way whatever the input; the first null call
    // after it writes the final header.
    if (!m_bHeader || (pb == nullptr && !m_bRewritten)) {
      std::memcpy(out, m_bHeader ? "HDR!" : "HDR?", 4);
      *produced = 4;
      *outPos = 0;
      // Only the first header moves the output position. The rewrite lands on the same 4 bytes and
      // leaves the end of the output where it was.
      if (!m_bHeader) m_dwOut = 4;
      // Must come before m_bHeader is set: in the other order the first header would count as the
      // rewrite, and "HDR!" would never be written.
      m_bRewritten = m_bHeader;
      m_bHeader = true;
      return kStatusWantsInput;
    }
    if (pb == nullptr) return kStatusDone;
    if (cb < FakeSource::kRow) return kStatusFatal;
    std::memcpy(out, pb, FakeSource::kRow);
    *consumed = FakeSource::kRow;
    *produced = FakeSource::kRow;
    m_dwOut += FakeSource::kRow;
    return kStatusRow;
  }

 private:
  bool m_bHeader = false, m_bRewritten = false;
  DWORD m_dwOut = 0;
};

// A stage that takes nothing and gives nothing, for ever.
class FakeStuck : public FakeRewriter {
 public:
  // Asking for input while leaving the offered row untouched makes no progress, which the chain
  // has to notice by itself.
  TransformStatus ProcessStrip(DWORD, const BYTE*, DWORD* consumed, DWORD* next, DWORD, BYTE*, DWORD* produced,
                               DWORD* outPos) override {
    *consumed = *next = *produced = *outPos = 0;
    return kStatusWantsInput;
  }
};

struct Call {
  TransformStatus status;
  DWORD consumed, next, delivered, outPos;
  Bytes out;
};

// Makes exactly one call with room for kChunkSize output bytes, then trims the buffer to what was
// delivered. Empty input is passed as a null pointer, so CallChain(chain, {}) announces the end of
// the input.
Call CallChain(TransformChain& chain, const Bytes& in) {
  Call c{};
  c.out.resize(kChunkSize);
  c.status = RunTransformChain(&chain, static_cast<DWORD>(in.size()), in.empty() ? nullptr : in.data(), &c.consumed,
                               &c.next, 0, c.out.data(), &c.delivered, &c.outPos);
  c.out.resize(c.delivered);
  return c;
}

// The mask selects the status bits that may end a call early; the test that passes 0xFFFF shows
// the effect of admitting them all.
std::unique_ptr<TransformChain> Chain(std::vector<std::unique_ptr<CTransform>> stages,
                                      TransformStatus mask = 0x0230) {
  auto chain = std::make_unique<TransformChain>();
  chain->m_wResultMask = mask;
  for (auto& s : stages) chain->Append(std::move(s));
  return chain;
}

// Stages are move-only and so cannot go through an initializer list. The fold over the comma
// operator pushes them from left to right, which keeps the order of the chain.
template <class... T>
std::vector<std::unique_ptr<CTransform>> Stages(std::unique_ptr<T>... s) {
  std::vector<std::unique_ptr<CTransform>> v;
  (v.push_back(std::move(s)), ...);
  return v;
}

TEST(TransformChainTest, RefusesNullArgumentsAndEmptyChain) {
  auto chain = Chain(Stages(std::make_unique<FakeSource>(0), std::make_unique<FakeRewriter>()));
  BYTE in[4] = {}, out[16];
  DWORD consumed = 0, next = 0, delivered = 0, pos = 0;
  struct Case {
    const char* name;
    TransformChain* chain;
    DWORD* consumed;
    DWORD* next;
    BYTE* out;
    DWORD* delivered;
    DWORD* pos;
  };
  TransformChain empty;
  const Case cases[] = {
      {"null chain", nullptr, &consumed, &next, out, &delivered, &pos},
      {"null consumed", chain.get(), nullptr, &next, out, &delivered, &pos},
      {"null next position", chain.get(), &consumed, nullptr, out, &delivered, &pos},
      {"output without delivered count", chain.get(), &consumed, &next, out, nullptr, &pos},
      {"output without output position", chain.get(), &consumed, &next, out, &delivered, nullptr},
      {"no stage", &empty, &consumed, &next, out, &delivered, &pos},
  };
  // A refused argument does not mark the chain as failed: the same chain runs normally after the
  // loop. Failures inside a stage, tested further down, do stay.
  for (const Case& c : cases) {
    EXPECT_EQ(kStatusFatal, RunTransformChain(c.chain, 4, in, c.consumed, c.next, 0, c.out, c.delivered, c.pos))
        << c.name;
  }
  // Discarding output needs neither output out-argument.
  EXPECT_EQ(0, RunTransformChain(chain.get(), 4, in, &consumed, &next, 0, nullptr, nullptr, nullptr));
  EXPECT_EQ(4u, consumed);
}

TEST(TransformChainTest, RewrittenHeaderEndsTheCallAndComesNextAtZero) {
  auto chain = Chain(Stages(std::make_unique<FakeSource>(0, /*tailRow=*/true), std::make_unique<FakeRewriter>()));
  const Bytes rows = {1, 2, 3, 4, 5, 6, 7, 8};

  // One call returns one output position, so it can carry only bytes that lie together: header and
  // both rows form a single block of 12 from position 0.
  Call c = CallChain(*chain, rows);
  EXPECT_EQ(0, c.status);
  EXPECT_EQ(8u, c.consumed);
  EXPECT_EQ(8u, c.next);
  EXPECT_EQ(0u, c.outPos);
  EXPECT_EQ((Bytes{'H', 'D', 'R', '?', 1, 2, 3, 4, 5, 6, 7, 8}), c.out);

  // End of input: the source's last row goes out at 12; the header rewrite at 0 cannot follow it in this call.
  c = CallChain(*chain, {});
  EXPECT_EQ(0, c.status);
  EXPECT_EQ(12u, c.outPos);
  EXPECT_EQ((Bytes{0xEE, 0xEE, 0xEE, 0xEE}), c.out);

  // The rewrite has been waiting since the previous call, and done is reported only together with
  // it.
  c = CallChain(*chain, {});
  EXPECT_EQ(kStatusDone, c.status);
  EXPECT_EQ(0u, c.outPos);
  EXPECT_EQ((Bytes{'H', 'D', 'R', '!'}), c.out);
  // The two copied rows and the tail row make 3. The header calls return kStatusWantsInput alone
  // and are not counted as rows; the tail row was never read, so the first stage's input height
  // stays 2.
  EXPECT_EQ(3, chain->m_stages.back()->m_outputInfo.m_lHeight) << "rows produced by the last stage";
  EXPECT_EQ(2, chain->m_stages.front()->m_inputInfo.m_lHeight) << "rows consumed by the first stage";
}

TEST(TransformChainTest, HeaderLongerThanTheChunkIsCompletedByTheNextChunk) {
  auto source = std::make_unique<FakeSource>(10);
  // The chain takes ownership of the stage; this plain pointer stays valid as long as the chain
  // lives.
  FakeSource* pSource = source.get();
  auto chain = Chain(Stages(std::move(source), std::make_unique<FakeRewriter>()));

  Call c = CallChain(*chain, Bytes(6, 0xAA));
  EXPECT_EQ(0, c.status);
  EXPECT_EQ(6u, c.consumed) << "the whole chunk is taken";
  EXPECT_EQ(6u, c.next) << "the caller reads on after it";
  EXPECT_EQ(0u, c.delivered);

  Bytes rest = {0xAA, 0xAA, 0xAA, 0xAA, 9, 8, 7, 6};
  c = CallChain(*chain, rest);
  EXPECT_EQ(0, c.status);
  // Start sees the 6 held bytes joined with 4 new ones, just the 10 it asked for, not the whole
  // 14. The last 4 bytes become the first row.
  EXPECT_EQ(10u, pSource->m_dwStartBytes);
  EXPECT_EQ((Bytes{'H', 'D', 'R', '?', 9, 8, 7, 6}), c.out);
  EXPECT_EQ(14u, c.next);
}

TEST(TransformChainTest, LastCallFlushesEveryStageInTurn) {
  // With a factor of 1 the middle stage owes nothing, so the tail row passes straight through it
  // and the stages can finish one after another.
  auto chain = Chain(Stages(std::make_unique<FakeSource>(0, /*tailRow=*/true), std::make_unique<FakeMultiplier>(1),
                            std::make_unique<FakeRewriter>()));
  Call c = CallChain(*chain, {1, 2, 3, 4});
  EXPECT_EQ(0, c.status);
  c = CallChain(*chain, {});
  EXPECT_EQ(0, c.status) << "the rewritten header waits for the next call";
  EXPECT_EQ(static_cast<DWORD>(kStageFinished), chain->m_stages[0]->m_dwState);
  EXPECT_EQ(static_cast<DWORD>(kStageFinished), chain->m_stages[1]->m_dwState);
  // The last stage has handed over its new header but has not yet been asked again, so it has not
  // reported done.
  EXPECT_EQ(static_cast<DWORD>(kStageFlushing), chain->m_stages[2]->m_dwState);
  c = CallChain(*chain, {});
  EXPECT_EQ(kStatusDone, c.status);
  for (const auto& stage : chain->m_stages) EXPECT_EQ(static_cast<DWORD>(kStageFinished), stage->m_dwState);
}

TEST(TransformChainTest, ResultMaskDecidesWhatEndsACall) {
  // With every bit admitted, each event ends the call: the first row, the last stage's start, each row out.
  auto chain = Chain(Stages(std::make_unique<FakeSource>(0), std::make_unique<FakeRewriter>()), 0xFFFF);
  const Bytes rows = {1, 2, 3, 4, 5, 6, 7, 8};
  // The call stops before the last stage has written anything, hence no output although a row was
  // consumed.
  Call c = CallChain(*chain, rows);
  EXPECT_EQ(kStatusRowConsumed, c.status) << "the first row left the first stage";
  EXPECT_EQ(0u, c.delivered);
  TransformStatus seen = c.status;
  int calls = 1;
  // The limit of 20 calls turns a chain that never finishes into a failed test instead of a hang.
  while (!(c.status & kStatusDone) && calls < 20) {
    c = CallChain(*chain, {});
    EXPECT_NE(0, c.status) << "call " << calls;
    seen |= c.status;
    ++calls;
  }
  // kStatusWantsInput is added on both sides, so the comparison holds whether or not that bit was
  // reported.
  EXPECT_EQ(kStatusOutputFormatKnown | kStatusRowConsumed | kStatusRowProduced | kStatusDone | kStatusWantsInput,
            seen | kStatusWantsInput);
  EXPECT_GT(calls, 3);
}

TEST(TransformChainTest, SeveralOutputRowsPerInputRowAreGivenWithoutNewInput) {
  auto mult = std::make_unique<FakeMultiplier>(3);
  FakeMultiplier* pMult = mult.get();
  auto chain = Chain(Stages(std::make_unique<FakeSource>(0), std::move(mult), std::make_unique<FakeRewriter>()));
  Bytes out;
  const Bytes in = {1, 2, 3, 4, 5, 6, 7, 8};
  ASSERT_EQ(kStatusDone, PumpChain(*chain, in.data(), in.size(), &out));
  // The result starts with "HDR!" because PumpChain puts each block at its output position, so the
  // rewrite replaces the first header.
  EXPECT_EQ((Bytes{'H', 'D', 'R', '!', 1, 2, 3, 4, 1, 2, 3, 4, 1, 2, 3, 4, 5, 6, 7, 8, 5, 6, 7, 8, 5, 6, 7, 8}), out);
  // Two rows with two further copies each.
  EXPECT_EQ(4, pMult->m_dwCallsWithoutInput);
}

TEST(TransformChainTest, OutputDoesNotDependOnHowTheInputIsCut) {
  // The 203 bytes are a header of 3 and 50 rows of 4, which gives 4 + 200 bytes of output.
  const Bytes in = pipetest::Noise(4 * 50 + 3, 7);  // 50 rows and a stray tail
  Bytes reference;
  {
    auto chain = Chain(Stages(std::make_unique<FakeSource>(3), std::make_unique<FakeRewriter>()));
    ASSERT_EQ(kStatusDone, PumpChain(*chain, in.data(), in.size(), &reference));
  }
  ASSERT_EQ(4u + 200u, reference.size());
  // These sizes cover chunks shorter than the header, shorter than a row, equal to a row, and
  // longer than two rows.
  for (DWORD chunk = 1; chunk <= 9; ++chunk) {
    auto chain = Chain(Stages(std::make_unique<FakeSource>(3), std::make_unique<FakeRewriter>()));
    Bytes out;
    ASSERT_EQ(kStatusDone, PumpChain(*chain, in.data(), in.size(), &out, chunk)) << "chunk " << chunk;
    EXPECT_EQ(reference, out) << "chunk " << chunk;
  }
}

TEST(TransformChainTest, StageThatSeeksMakesTheCallerReadThere) {
  auto chain = Chain(Stages(std::make_unique<FakeSource>(2, false, /*seekTo=*/6), std::make_unique<FakeRewriter>()));
  const Bytes in = {0, 0, 0xBB, 0xBB, 0xBB, 0xBB, 1, 2, 3, 4};
  // Of the 4 bytes given, 2 are header and 2 lie before the data at 6. The caller must skip input
  // bytes 4 and 5 too, so the next call starts at 6.
  Call c = CallChain(*chain, Bytes(in.begin(), in.begin() + 4));
  EXPECT_EQ(6u, c.next) << "the held bytes before the data are dropped";
  c = CallChain(*chain, Bytes(in.begin() + 6, in.end()));
  EXPECT_EQ((Bytes{'H', 'D', 'R', '?', 1, 2, 3, 4}), c.out);
}

TEST(TransformChainTest, PendingOutputBeyondOneCallIsDeliveredOverSeveral) {
  // 5000 rows of 4 bytes: more than one call may deliver.
  const Bytes in = pipetest::Noise(20000, 3);
  auto chain = Chain(Stages(std::make_unique<FakeSource>(0), std::make_unique<FakeRewriter>()));
  // Header and rows together come to more than the chunk of input, so the surplus has to wait
  // inside the chain; CallChain's buffer has no room beyond kChunkSize.
  Call c = CallChain(*chain, Bytes(in.begin(), in.begin() + kChunkSize));
  EXPECT_LE(c.delivered, kChunkSize);
  Bytes out;
  // A fresh chain is needed, since the first has already consumed input and written its header.
  chain = Chain(Stages(std::make_unique<FakeSource>(0), std::make_unique<FakeRewriter>()));
  ASSERT_EQ(kStatusDone, PumpChain(*chain, in.data(), in.size(), &out));
  ASSERT_EQ(20004u, out.size());
  EXPECT_TRUE(std::equal(in.begin(), in.end(), out.begin() + 4));
}

TEST(TransformChainTest, FailuresAreFatalAndStay) {
  auto stuck = Chain(Stages(std::make_unique<FakeSource>(0), std::make_unique<FakeStuck>()));
  Call c = CallChain(*stuck, {1, 2, 3, 4});
  EXPECT_EQ(kStatusFatal, c.status) << "a stage that never moves is not called for ever";
  c = CallChain(*stuck, {});
  EXPECT_EQ(kStatusFatal, c.status) << "the chain stays failed";

  auto shortHeader = Chain(Stages(std::make_unique<FakeSource>(8), std::make_unique<FakeRewriter>()));
  // Three bytes of an 8-byte header are no error yet, because more may follow; only the end of the
  // input makes them one.
  EXPECT_EQ(0, CallChain(*shortHeader, {1, 2, 3}).status);
  EXPECT_EQ(kStatusFatal, CallChain(*shortHeader, {}).status) << "the file ended inside the header";

  auto headerLater = Chain(Stages(std::make_unique<FakeSource>(0), std::make_unique<FakeSource>(4)));
  EXPECT_EQ(kStatusFatal, CallChain(*headerLater, {1, 2, 3, 4}).status) << "only a first stage may need a header";
}

TEST(TransformChainTest, DefaultInputRecordOnlyBeforeConfiguration) {
  TransformChain empty;
  EXPECT_FALSE(empty.SetDefaultInputInfo(pipetest::Info(8, 1, 1)));
  auto chain = Chain(Stages(std::make_unique<FakeSource>(0), std::make_unique<FakeRewriter>()));
  EXPECT_TRUE(chain->SetDefaultInputInfo(pipetest::Info(8, 1, 1)));
  // The first run configures the stages from the record, and a later change could no longer reach
  // them.
  CallChain(*chain, {1, 2, 3, 4});
  EXPECT_FALSE(chain->SetDefaultInputInfo(pipetest::Info(8, 1, 1)));
}

TEST(TransformChainTest, LastStageResolutionComesFromTheChain) {
  auto chain = Chain(Stages(std::make_unique<FakeSource>(0), std::make_unique<FakeRewriter>()));
  // FakeSource passes its resolution on unchanged, so without the chain's own values the last
  // stage would see 300 by 300. The first stage must keep the 300 of the default record.
  chain->m_lXResolution = 204 * kOneDpi;
  chain->m_lYResolution = 98 * kOneDpi;
  chain->SetDefaultInputInfo(pipetest::Info(8, 1, 1, -1, 300, 300));
  CallChain(*chain, {1, 2, 3, 4});
  EXPECT_EQ(204 * kOneDpi, chain->m_stages[1]->m_inputInfo.m_lXResolution);
  EXPECT_EQ(98 * kOneDpi, chain->m_stages[1]->m_inputInfo.m_lYResolution);
  EXPECT_EQ(300 * kOneDpi, chain->m_stages[0]->m_inputInfo.m_lXResolution);
}

}  // namespace
}  // namespace ZuImagePipeline
