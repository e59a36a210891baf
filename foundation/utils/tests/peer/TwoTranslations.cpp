// A module whose version block has two string tables (US English and German), for the version reader's tests.
// Laid out by hand in the VS_VERSIONINFO form: WORD length, WORD value length, WORD type, key, padding, value,
// padding, children.
#include <array>
#include <cstddef>
#include <cstdint>

namespace {

// Size keeps counting when a byte falls past N and is dropped, so a pass with a generous N
// measures the block and a second pass with N equal to that size fills it exactly.
template <std::size_t N>
struct Writer {
  std::array<unsigned char, N> bytes{};
  std::size_t size = 0;

  constexpr void Byte(unsigned v) {
    if (size < N) bytes[size] = static_cast<unsigned char>(v);
    ++size;
  }
  constexpr void Word(std::uint16_t v) {
    Byte(v & 0xFF);
    Byte(v >> 8);
  }
  constexpr void Dword(std::uint32_t v) {
    Word(static_cast<std::uint16_t>(v & 0xFFFF));
    Word(static_cast<std::uint16_t>(v >> 16));
  }
  constexpr void Text(const char16_t* s) {
    while (*s) Word(*s++);
    Word(0);
  }
  constexpr void Align() {
    while (size % 4) Byte(0);
  }
  // Returns the offset of the length word, which stays zero until End gets that offset back after
  // the children are written. For the root, 6 header bytes and a 32-byte key make 38, padded to
  // 40.
  constexpr std::size_t Begin(const char16_t* key, std::uint16_t valueLength, std::uint16_t type) {
    Align();
    std::size_t at = size;
    Word(0);
    Word(valueLength);
    Word(type);
    Text(key);
    Align();
    return at;
  }
  // Padding before a sibling is added by that sibling's Begin, so it counts only in the parent:
  // CompanyName is 6 + 24 + 2 + 18 = 50 bytes long, yet the next string starts 52 bytes on.
  constexpr void End(std::size_t at) {
    std::size_t length = size - at;
    if (at + 1 < N) {
      bytes[at] = static_cast<unsigned char>(length & 0xFF);
      bytes[at + 1] = static_cast<unsigned char>(length >> 8);
    }
  }
  constexpr void String(const char16_t* key, const char16_t* value) {
    std::uint16_t chars = 1;
    for (const char16_t* p = value; *p; ++p) ++chars;
    std::size_t at = Begin(key, chars, 1);
    Text(value);
    End(at);
  }
};

template <std::size_t N>
constexpr Writer<N> Build() {
  Writer<N> w;
  std::size_t root = w.Begin(u"VS_VERSION_INFO", 52, 0);
  const std::uint32_t fixed[13] = {0xFEEF04BDu, 0x00010000, 0x00020002, 0x00020002, 0x00020002, 0x00020002,
                                   0x3F, 0, 0x00040004, 2, 0, 0, 0};
  for (std::uint32_t v : fixed) w.Dword(v);
  std::size_t info = w.Begin(u"StringFileInfo", 0, 1);
  std::size_t english = w.Begin(u"040904b0", 0, 1);
  w.String(u"CompanyName", u"First Co");
  w.String(u"FileVersion", u"1.1.1.1");
  w.End(english);
  std::size_t german = w.Begin(u"040704b0", 0, 1);
  w.String(u"FileVersion", u"2.2.2.2");
  w.String(u"ProductName", u"Second Product");
  w.End(german);
  w.End(info);
  std::size_t var = w.Begin(u"VarFileInfo", 0, 1);
  std::size_t translation = w.Begin(u"Translation", 8, 0);
  // These pairs must match the table keys 040904b0 and 040704b0.
  w.Word(0x0409);
  w.Word(0x04b0);
  w.Word(0x0407);
  w.Word(0x04b0);
  w.End(translation);
  w.End(var);
  w.End(root);
  return w;
}

constexpr std::size_t kSize = Build<4096>().size;

// The attribute used keeps the array although nothing here refers to it; the alignment makes
// padding computed from the block's start hold in memory too.
__attribute__((section(".zu_version"), used, aligned(4)))
const std::array<unsigned char, kSize> kVersionBlock = Build<kSize>().bytes;

}  // namespace

extern "C" int TwoTranslationsPeer() { return 2; }
