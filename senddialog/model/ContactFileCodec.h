#pragma once
// The text encoding of the recent-recipients file: UTF-8 written one UTF-16 unit at a time, so that a character
// outside the basic plane is two three-byte surrogate halves. The reader takes every UTF-8 form: the file's own,
// a four-byte sequence (two units) and anything that is not UTF-8 (one U+FFFD per byte that starts no sequence,
// and reading goes on).
#include <cstddef>
#include <string>
#include <string_view>

namespace WindowsAddressBook {

std::string EncodeContactFileText(std::u16string_view text);

// Resumes at any split of the input: a sequence cut by the end of one buffer is completed by the next.
class CContactFileDecoder {
 public:
  // Appends the units of every sequence completed by these bytes.
  void Feed(const char* pBytes, size_t cb, std::u16string& out);
  // The end of the input: a sequence left incomplete gives one U+FFFD.
  void Finish(std::u16string& out);

 private:
  // States: m_need == 0 between sequences; otherwise m_need continuation bytes are still to come for the
  // sequence of m_have bytes whose value so far is m_value.
  void Byte(unsigned char b, std::u16string& out);
  void Complete(std::u16string& out);

  char32_t m_value = 0;
  unsigned m_need = 0;
  unsigned m_have = 0;
  unsigned char m_first = 0;
};

}  // namespace WindowsAddressBook
