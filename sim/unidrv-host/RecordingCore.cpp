/*
 * Stands in for the driver core with functions that do no drawing: each appends its name and
 * arguments to a process-wide list and returns the answer set in its table row. The functions are
 * stamped out from one template per table position, because a plain function pointer has no room
 * for context. A caller compares the list before and after a hook call to see whether the hook
 * passed the call on.
 */
#include "sim/unidrv-host/RecordingCore.h"

#include <mutex>

namespace zu::unidrv {
namespace {

// A function-local static is built on first use, so the mutex exists whenever a recording function
// is first called.
std::mutex& Lock() {
  static std::mutex lock;
  return lock;
}

template <class R>
R AnswerAs(uintptr_t word) {
  // The discarded branch is not compiled for the given R, which lets one template serve both
  // pointer and integer results.
  if constexpr (std::is_pointer_v<R>) {
    return reinterpret_cast<R>(word);
  } else {
    return static_cast<R>(word);
  }
}

template <size_t Pos, class Sig>
struct Recording;

template <size_t Pos, class R, class... A>
struct Recording<Pos, R (*)(A...)> {
  static R Fn(A... args) {
    // The position is part of the type, so each instantiation finds its own row and with it the
    // name and answer.
    const CoreFunction& f = CoreFunctions()[Pos];
    {
      // The lock covers the append alone; the answer comes from a table that does not change after
      // it is built.
      std::lock_guard guard(Lock());
      CoreCalls().push_back(CoreCall{f.name, {Word(args)...}});
    }
    return AnswerAs<R>(f.answer);
  }
};

template <size_t Pos, class Sig>
CoreFunction Row(ULONG index, const char* name, uintptr_t answer) {
  return CoreFunction{index, name, ToPfn(&Recording<Pos, Sig>::Fn), answer};
}

}  // namespace

// The position in each row must equal the row's place in the list, because Fn indexes the list
// with it. Code elsewhere also addresses rows by position, so inserting or moving a row means
// renumbering in those places too.
const std::vector<CoreFunction>& CoreFunctions() {
  // The answers are distinct from every failure value, so that a hook that answers by itself shows.
  static const std::vector<CoreFunction> functions = {
      Row<0, PFN_DrvRealizeBrush>(INDEX_DrvRealizeBrush, "DrvRealizeBrush", TRUE),
      Row<1, PFN_DrvDitherColor>(INDEX_DrvDitherColor, "DrvDitherColor", 2),
      Row<2, PFN_DrvCopyBits>(INDEX_DrvCopyBits, "DrvCopyBits", TRUE),
      Row<3, PFN_DrvBitBlt>(INDEX_DrvBitBlt, "DrvBitBlt", TRUE),
      Row<4, PFN_DrvStretchBlt>(INDEX_DrvStretchBlt, "DrvStretchBlt", TRUE),
      Row<5, PFN_DrvTextOut>(INDEX_DrvTextOut, "DrvTextOut", TRUE),
      Row<6, PFN_DrvStrokePath>(INDEX_DrvStrokePath, "DrvStrokePath", TRUE),
      Row<7, PFN_DrvFillPath>(INDEX_DrvFillPath, "DrvFillPath", TRUE),
      Row<8, PFN_DrvStrokeAndFillPath>(INDEX_DrvStrokeAndFillPath, "DrvStrokeAndFillPath", TRUE),
      Row<9, PFN_DrvPaint>(INDEX_DrvPaint, "DrvPaint", TRUE),
      Row<10, PFN_DrvLineTo>(INDEX_DrvLineTo, "DrvLineTo", TRUE),
      Row<11, PFN_DrvStartPage>(INDEX_DrvStartPage, "DrvStartPage", TRUE),
      Row<12, PFN_DrvSendPage>(INDEX_DrvSendPage, "DrvSendPage", TRUE),
      Row<13, PFN_DrvEscape>(INDEX_DrvEscape, "DrvEscape", 1),
      Row<14, PFN_DrvStartDoc>(INDEX_DrvStartDoc, "DrvStartDoc", TRUE),
      Row<15, PFN_DrvEndDoc>(INDEX_DrvEndDoc, "DrvEndDoc", TRUE),
      Row<16, PFN_DrvNextBand>(INDEX_DrvNextBand, "DrvNextBand", TRUE),
      Row<17, PFN_DrvStartBanding>(INDEX_DrvStartBanding, "DrvStartBanding", TRUE),
      Row<18, PFN_DrvQueryFont>(INDEX_DrvQueryFont, "DrvQueryFont", 0x1F1F0),
      Row<19, PFN_DrvQueryFontTree>(INDEX_DrvQueryFontTree, "DrvQueryFontTree", 0x1F1F8),
      Row<20, PFN_DrvQueryFontData>(INDEX_DrvQueryFontData, "DrvQueryFontData", 0x40),
      Row<21, PFN_DrvQueryAdvanceWidths>(INDEX_DrvQueryAdvanceWidths, "DrvQueryAdvanceWidths", TRUE),
      Row<22, PFN_DrvFontManagement>(INDEX_DrvFontManagement, "DrvFontManagement", 1),
      Row<23, PFN_DrvGetGlyphMode>(INDEX_DrvGetGlyphMode, "DrvGetGlyphMode", 2),
      Row<24, PFN_DrvStretchBltROP>(INDEX_DrvStretchBltROP, "DrvStretchBltROP", TRUE),
      Row<25, PFN_DrvPlgBlt>(INDEX_DrvPlgBlt, "DrvPlgBlt", TRUE),
      Row<26, PFN_DrvTransparentBlt>(INDEX_DrvTransparentBlt, "DrvTransparentBlt", TRUE),
      Row<27, PFN_DrvAlphaBlend>(INDEX_DrvAlphaBlend, "DrvAlphaBlend", TRUE),
      Row<28, PFN_DrvGradientFill>(INDEX_DrvGradientFill, "DrvGradientFill", TRUE),
  };
  return functions;
}

const CoreFunction* FindCoreFunction(const std::string& name) {
  for (const CoreFunction& f : CoreFunctions()) {
    if (name == f.name) return &f;
  }
  return nullptr;
}

// This takes no lock itself: the recording functions and CoreCallCounts already hold it when they
// call here, and a std::mutex must not be locked twice by one thread.
std::vector<CoreCall>& CoreCalls() {
  static std::vector<CoreCall> calls;
  return calls;
}

std::map<std::string, int> CoreCallCounts() {
  std::lock_guard guard(Lock());
  std::map<std::string, int> counts;
  // A function that was not called has no entry, rather than a zero.
  for (const CoreCall& call : CoreCalls()) ++counts[call.name];
  return counts;
}

}  // namespace zu::unidrv
