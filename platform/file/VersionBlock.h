#pragma once
// The version block the build embeds in a module or executable (cmake/ZuVersion.cmake): built at compile time in
// the Windows VS_VERSIONINFO layout, so that VerQueryValueW walks it as Windows does. Self-contained (the generated
// sources of targets that link nothing of the project include it).
//
//   VS_VERSIONINFO { VS_FIXEDFILEINFO, StringFileInfo { "<lang><cp>" { name = value ... } },
//                    VarFileInfo { Translation = lang, cp } }
// Every block: WORD length, WORD value length (characters for text, bytes for binary), WORD type (1 text, 0 binary),
// its zero-terminated UTF-16 key, padding to 4 bytes, its value, padding, its children (each at a 4-byte boundary).
#include <array>
#include <cstddef>
#include <cstdint>

namespace zu::version {

struct Entry {
  const char16_t* name;
  const char16_t* value;
};

struct Fields {
  const char16_t* fileVersion;     // "a.b.c.d", also the numbers of the fixed part
  const char16_t* productVersion;  // likewise
  std::uint32_t fileType;          // 1 application, 2 DLL
  std::uint16_t language;          // 0x0409
  std::uint16_t codePage;          // 1200
  Entry strings[16];               // the first `count` are used
  std::size_t count;
};

constexpr std::size_t kFixedSize = 52;

constexpr std::size_t Length(const char16_t* s) {
  std::size_t n = 0;
  while (s && s[n]) ++n;
  return n;
}
constexpr std::size_t Align(std::size_t n) { return (n + 3) & ~static_cast<std::size_t>(3); }
constexpr std::size_t Head(const char16_t* key) { return Align(6 + (Length(key) + 1) * 2); }

constexpr std::size_t StringSize(const Entry& e) { return Head(e.name) + (Length(e.value) + 1) * 2; }
constexpr std::size_t TableSize(const Fields& f) {
  std::size_t n = Head(u"040904b0");
  for (std::size_t i = 0; i < f.count; ++i) n = Align(n) + StringSize(f.strings[i]);
  return n;
}
constexpr std::size_t StringInfoSize(const Fields& f) { return Head(u"StringFileInfo") + TableSize(f); }
constexpr std::size_t VarInfoSize() { return Head(u"VarFileInfo") + Head(u"Translation") + 4; }
constexpr std::size_t Size(const Fields& f) {
  return Align(Align(Head(u"VS_VERSION_INFO") + kFixedSize) + StringInfoSize(f)) + VarInfoSize();
}

// "a.b.c.d" as the two DWORDs of the fixed part.
constexpr void Numbers(const char16_t* v, std::uint32_t& ms, std::uint32_t& ls) {
  std::uint32_t part[4] = {0, 0, 0, 0};
  for (std::size_t i = 0, k = 0; v && v[i] && k < 4; ++i) {
    if (v[i] >= u'0' && v[i] <= u'9') part[k] = (part[k] * 10 + static_cast<std::uint32_t>(v[i] - u'0')) & 0xFFFF;
    else if (v[i] == u'.') ++k;
    else break;
  }
  ms = (part[0] << 16) | part[1];
  ls = (part[2] << 16) | part[3];
}

template <std::size_t N>
class Writer {
 public:
  constexpr void Word(std::uint32_t v) {
    m_out[m_at++] = static_cast<unsigned char>(v & 0xFF);
    m_out[m_at++] = static_cast<unsigned char>((v >> 8) & 0xFF);
  }
  constexpr void Dword(std::uint32_t v) {
    Word(v & 0xFFFF);
    Word(v >> 16);
  }
  constexpr void Text(const char16_t* s) {
    for (std::size_t i = 0; i < Length(s); ++i) Word(s[i]);
    Word(0);
  }
  constexpr void Pad() {
    while (m_at % 4) m_out[m_at++] = 0;
  }
  // A block header whose length is filled in by End.
  constexpr std::size_t Begin(std::uint32_t valueLength, std::uint32_t type, const char16_t* key) {
    Pad();
    const std::size_t start = m_at;
    Word(0);
    Word(valueLength);
    Word(type);
    Text(key);
    Pad();
    return start;
  }
  constexpr void End(std::size_t start) {
    const std::size_t len = m_at - start;
    m_out[start] = static_cast<unsigned char>(len & 0xFF);
    m_out[start + 1] = static_cast<unsigned char>((len >> 8) & 0xFF);
  }
  constexpr std::array<unsigned char, N> Result() const { return m_out; }

 private:
  std::array<unsigned char, N> m_out{};
  std::size_t m_at = 0;
};

constexpr char16_t HexDigit(unsigned v) { return static_cast<char16_t>(v < 10 ? u'0' + v : u'a' + v - 10); }

template <std::size_t N>
constexpr std::array<unsigned char, N> Build(const Fields& f) {
  Writer<N> w;
  const std::size_t root = w.Begin(kFixedSize, 0, u"VS_VERSION_INFO");
  std::uint32_t fms = 0, fls = 0, pms = 0, pls = 0;
  Numbers(f.fileVersion, fms, fls);
  Numbers(f.productVersion, pms, pls);
  const std::uint32_t fixed[13] = {0xFEEF04BDu, 0x00010000u, fms, fls, pms, pls, 0x3Fu, 0, 0x00040004u, f.fileType,
                                   0, 0, 0};
  for (std::uint32_t v : fixed) w.Dword(v);
  const std::size_t sfi = w.Begin(0, 1, u"StringFileInfo");
  char16_t table[9] = {};
  const std::uint32_t id = (static_cast<std::uint32_t>(f.language) << 16) | f.codePage;
  for (int i = 0; i < 8; ++i) table[i] = HexDigit((id >> (28 - 4 * i)) & 0xF);
  const std::size_t st = w.Begin(0, 1, table);
  for (std::size_t i = 0; i < f.count; ++i) {
    const std::size_t s = w.Begin(static_cast<std::uint32_t>(Length(f.strings[i].value) + 1), 1, f.strings[i].name);
    w.Text(f.strings[i].value);
    w.End(s);
  }
  w.End(st);
  w.End(sfi);
  const std::size_t vfi = w.Begin(0, 1, u"VarFileInfo");
  const std::size_t var = w.Begin(4, 0, u"Translation");
  w.Word(f.language);
  w.Word(f.codePage);
  w.End(var);
  w.End(vfi);
  w.End(root);
  return w.Result();
}

}  // namespace zu::version
