/*
 * Turns the fax codes, spelled as bit strings, into right-aligned values and joins them into the
 * tables the row coder indexes by run length or by a pair of short runs. Everything is evaluated
 * at compile time, so each code array has to stand above the table built from it. The header's
 * extern declarations give these constants external linkage, which constexpr alone would not.
 */
#include "printpath/imagepipeline/FaxCodeTables.h"

namespace ZuImagePipeline {

namespace {

// The codes are written as their bit strings so that they read as in the code tables.
constexpr FaxCode C(const char* psz) {
  WORD bits = 0;
  BYTE count = 0;
  // Leading zeros survive only in the count: "000111" and "0111" both give the value 7, with 6 and
  // 4 bits.
  for (; *psz != '\0'; ++psz, ++count) bits = static_cast<WORD>((bits << 1) | (*psz == '1' ? 1 : 0));
  return {bits, count};
}

// The first code ends up in the higher bits, so the writer sends it first. A white run of 64 joins
// 11011 and 00110101 into 1101100110101, 13 bits.
constexpr FaxRunCode Join(FaxCode makeUp, FaxCode terminating) {
  return {(static_cast<DWORD>(makeUp.wBits) << terminating.cBits) | terminating.wBits,
          static_cast<DWORD>(makeUp.cBits) + terminating.cBits};
}

}  // namespace

// The index is the run length. Run 0 needs a code too: a row that starts black opens with an empty
// white run, and multiples of 64 end with it. An entry left out would still compile, shifting the
// later runs and leaving the last code empty.
constexpr FaxCode kFaxWhiteTerminating[kFaxTerminatingCount] = {
    C("00110101"), C("000111"),   C("0111"),     C("1000"),     C("1011"),     C("1100"),     C("1110"),
    C("1111"),     C("10011"),    C("10100"),    C("00111"),    C("01000"),    C("001000"),   C("000011"),
    C("110100"),   C("110101"),   C("101010"),   C("101011"),   C("0100111"),  C("0001100"),  C("0001000"),
    C("0010111"),  C("0000011"),  C("0000100"),  C("0101000"),  C("0101011"),  C("0010011"),  C("0100100"),
    C("0011000"),  C("00000010"), C("00000011"), C("00011010"), C("00011011"), C("00010010"), C("00010011"),
    C("00010100"), C("00010101"), C("00010110"), C("00010111"), C("00101000"), C("00101001"), C("00101010"),
    C("00101011"), C("00101100"), C("00101101"), C("00000100"), C("00000101"), C("00001010"), C("00001011"),
    C("01010010"), C("01010011"), C("01010100"), C("01010101"), C("00100100"), C("00100101"), C("01011000"),
    C("01011001"), C("01011010"), C("01011011"), C("01001010"), C("01001011"), C("00110010"), C("00110011"),
    C("00110100"),
};

// Black 7 (00011) is a prefix of white 1 (000111), so codes can be told apart only while the
// colours strictly alternate.
constexpr FaxCode kFaxBlackTerminating[kFaxTerminatingCount] = {
    C("0000110111"),   C("010"),          C("11"),           C("10"),           C("011"),          C("0011"),
    C("0010"),         C("00011"),        C("000101"),       C("000100"),       C("0000100"),      C("0000101"),
    C("0000111"),      C("00000100"),     C("00000111"),     C("000011000"),    C("0000010111"),   C("0000011000"),
    C("0000001000"),   C("00001100111"),  C("00001101000"),  C("00001101100"),  C("00000110111"),  C("00000101000"),
    C("00000010111"),  C("00000011000"),  C("000011001010"), C("000011001011"), C("000011001100"), C("000011001101"),
    C("000001101000"), C("000001101001"), C("000001101010"), C("000001101011"), C("000011010010"), C("000011010011"),
    C("000011010100"), C("000011010101"), C("000011010110"), C("000011010111"), C("000001101100"), C("000001101101"),
    C("000011011010"), C("000011011011"), C("000001010100"), C("000001010101"), C("000001010110"), C("000001010111"),
    C("000001100100"), C("000001100101"), C("000001010010"), C("000001010011"), C("000000100100"), C("000000110111"),
    C("000000111000"), C("000000100111"), C("000000101000"), C("000001011000"), C("000001011001"), C("000000101011"),
    C("000000101100"), C("000001011010"), C("000001100110"), C("000001100111"),
};

// Lengths do not grow steadily with the run: 1664, at index 25, has 6 bits between neighbours of
// 9. The order is by run, not by length.
constexpr FaxCode kFaxWhiteMakeUp[kFaxMakeUpCount] = {
    C("11011"),     C("10010"),     C("010111"),    C("0110111"),   C("00110110"),  C("00110111"),  C("01100100"),
    C("01100101"),  C("01101000"),  C("01100111"),  C("011001100"), C("011001101"), C("011010010"), C("011010011"),
    C("011010100"), C("011010101"), C("011010110"), C("011010111"), C("011011000"), C("011011001"), C("011011010"),
    C("011011011"), C("010011000"), C("010011001"), C("010011010"), C("011000"),    C("010011011"),
};

// The 13-bit codes here plus a 12-bit black terminating code set the 25-bit limit of a joined
// code.
constexpr FaxCode kFaxBlackMakeUp[kFaxMakeUpCount] = {
    C("0000001111"),    C("000011001000"),  C("000011001001"),  C("000001011011"),  C("000000110011"),
    C("000000110100"),  C("000000110101"),  C("0000001101100"), C("0000001101101"), C("0000001001010"),
    C("0000001001011"), C("0000001001100"), C("0000001001101"), C("0000001110010"), C("0000001110011"),
    C("0000001110100"), C("0000001110101"), C("0000001110110"), C("0000001110111"), C("0000001010010"),
    C("0000001010011"), C("0000001010100"), C("0000001010101"), C("0000001011010"), C("0000001011011"),
    C("0000001100100"), C("0000001100101"),
};

// The last entry, 2560, is not reached by BuildRuns, whose index stops at 11; PutRun writes it for
// longer runs.
constexpr FaxCode kFaxExtendedMakeUp[kFaxExtendedCount] = {
    C("00000001000"),  C("00000001100"),  C("00000001101"),  C("000000010010"), C("000000010011"),
    C("000000010100"), C("000000010101"), C("000000010110"), C("000000010111"), C("000000011100"),
    C("000000011101"), C("000000011110"), C("000000011111"),
};

namespace {

// Runs of 1792 and more take the largest extended make-up code that fits; 64 to 1791 the make-up code of the
// colour for the largest multiple of 64; the rest, 0 to 63, the terminating code.
constexpr std::array<FaxRunCode, kFaxRunTableSize> BuildRuns(const FaxCode* terminating, const FaxCode* makeUp) {
  std::array<FaxRunCode, kFaxRunTableSize> runs{};
  for (DWORD run = 0; run < kFaxRunTableSize; ++run) {
    const FaxCode& end = terminating[run % 64];
    if (run >= 1792) {
      // Run 1860 takes index 1, the code for 1856, and terminating code 4.
      runs[run] = Join(kFaxExtendedMakeUp[(run - 1792) / 64], end);
    } else if (run >= 64) {
      // Run 200 takes index 2, the code for 192, and terminating code 8.
      runs[run] = Join(makeUp[run / 64 - 1], end);
    } else {
      runs[run] = {end.wBits, end.cBits};
    }
  }
  return runs;
}

constexpr std::array<FaxRunCode, kFaxShortPairCount> BuildShortPairs(const FaxCode* first, const FaxCode* second) {
  std::array<FaxRunCode, kFaxShortPairCount> pairs{};
  for (DWORD a = 0; a < kFaxShortRun; ++a) {
    // Runs below 16 need no make-up code, so two terminating codes suffice. White 2 and black 3
    // land at index 35 as 011110.
    for (DWORD b = 0; b < kFaxShortRun; ++b) pairs[a * kFaxShortRun + b] = Join(first[a], second[b]);
  }
  return pairs;
}

}  // namespace

constexpr std::array<FaxRunCode, kFaxShortPairCount> kFaxShortWhiteBlack =
    BuildShortPairs(kFaxWhiteTerminating, kFaxBlackTerminating);
// Read for horizontal steps that begin on black.
constexpr std::array<FaxRunCode, kFaxShortPairCount> kFaxShortBlackWhite =
    BuildShortPairs(kFaxBlackTerminating, kFaxWhiteTerminating);

// Run 2560 is already past the end; PutRun subtracts 2560 first and then looks up run 0.
constexpr std::array<FaxRunCode, kFaxRunTableSize> kFaxWhiteRuns = BuildRuns(kFaxWhiteTerminating, kFaxWhiteMakeUp);
constexpr std::array<FaxRunCode, kFaxRunTableSize> kFaxBlackRuns = BuildRuns(kFaxBlackTerminating, kFaxBlackMakeUp);

}  // namespace ZuImagePipeline
