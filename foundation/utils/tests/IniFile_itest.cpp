// INI files written by CIniFile are read by Python's configparser, and the reverse: the format is the one other
// tools expect ("key=value" lines in sections, code page 1252, no interpolation).
#include "foundation/utils/IniFile.h"

#include "platform/base/Utf.h"
#include "platform/file/PathMap.h"
#include "platform/testing/TestRoot.h"

#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <spawn.h>
#include <sstream>
#include <string>
#include <sys/wait.h>
#include <vector>

// POSIX leaves this declaration to the program. RunPython passes it on, so the child runs with
// this process's environment.
extern char** environ;

using ZuUtils::CIniFile;

namespace {

// Dumps every value as "section|key|value" lines (UTF-8), or writes a fixed file, with configparser.
constexpr const char* kScript = R"PY(
import configparser, sys

def parser():
    return configparser.ConfigParser(interpolation=None, delimiters=('=',))

mode, ini, out = sys.argv[1], sys.argv[2], sys.argv[3]
if mode == 'read':
    p = parser()
    with open(ini, encoding='cp1252') as f:
        p.read_file(f)
    with open(out, 'w', encoding='utf-8') as f:
        for s in p.sections():
            for k, v in p.items(s):
                f.write('%s|%s|%s\n' % (s, k, v))
else:
    p = parser()
    p['Device'] = {'ModelName': 'Caf\u00e9 A100', 'Count': '-42', 'Ratio': '1.500000', 'Enabled': 'TRUE',
                   'Confirm': 'yes', 'Empty': '', 'Equation': 'a=b;c', 'Percent': '100%'}
    p['Directories'] = {'DataFolder': 'C:\\Data\\Fax'}
    with open(ini, 'w', encoding='cp1252') as f:
        p.write(f)
)PY";

// Runs python3 with the given arguments and waits for it. The result is the exit code, or -1 if
// the process could not be started or waited for, or did not exit normally, for example when a
// signal ended it.
int RunPython(const std::vector<std::string>& args) {
  std::vector<char*> argv;
  argv.push_back(const_cast<char*>("python3"));
  // The pointers borrow from args, which outlives the spawn. The casts only satisfy the char*
  // signature; the strings are not changed.
  for (const std::string& arg : args) argv.push_back(const_cast<char*>(arg.c_str()));
  // The argument array must end with a null pointer.
  argv.push_back(nullptr);
  pid_t pid = 0;
  // posix_spawnp returns the error number itself, so any nonzero result is a failure.
  if (posix_spawnp(&pid, "python3", nullptr, nullptr, argv.data(), environ) != 0) return -1;
  int status = 0;
  if (waitpid(pid, &status, 0) != pid) return -1;
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// Both sides work on one file: Python gets the host path in m_ini, while m_file holds the same
// path in Windows form. SetUp makes a new folder, so tests do not see each other's values.
class IniFilePython : public ::testing::Test {
 protected:
  void SetUp() override {
    m_dir = zu::testing::MakeTempDir("py");
    m_script = m_dir + "/ini.py";
    // The unnamed stream is closed here, so the script is complete before python3 runs it.
    std::ofstream(m_script) << kScript;
    m_ini = m_dir + "/config.ini";
    ASSERT_TRUE(m_file.SetFileName(zu::ToWindowsPath(m_ini)));
  }

  // Lets Python dump the INI file, then loads the dump into a map from "section|key" to value.
  std::map<std::string, std::string> ReadWithPython() {
    const std::string out = m_dir + "/dump.txt";
    // EXPECT rather than ASSERT, since a fatal assertion can't be used in a function that returns
    // a value.
    EXPECT_EQ(RunPython({m_script, "read", m_ini, out}), 0) << "python3 could not read the file";
    std::map<std::string, std::string> values;
    std::ifstream in(out);
    for (std::string line; std::getline(in, line);) {
      // Splits at the second bar, so a value may itself contain bars. In "Fax|equation|a=b;c" the
      // bars are at 3 and 12: the map key is the first 12 characters, the value starts at 13.
      const size_t second = line.find('|', line.find('|') + 1);
      values[line.substr(0, second)] = line.substr(second + 1);
    }
    return values;
  }

  std::string m_dir, m_script, m_ini;
  CIniFile m_file;
};

TEST_F(IniFilePython, ValuesWrittenHereReadByConfigParser) {
  ASSERT_TRUE(m_file.WriteBool(u"Fax", u"Enabled", true));
  ASSERT_TRUE(m_file.WriteYesNo(u"Fax", u"Confirm", 1));
  ASSERT_TRUE(m_file.WriteInt(u"Fax", u"Retries", -3));
  ASSERT_TRUE(m_file.WriteDouble(u"Fax", u"Ratio", 1.5));
  // The script opens the file as cp1252, so the accented letter must be stored as the single byte
  // E9. It comes back as C3 A9 because the dump is UTF-8.
  ASSERT_TRUE(m_file.WriteString(u"Fax", u"Sender", u"Caf\u00E9 Corvo Ltd"));
  ASSERT_TRUE(m_file.WriteString(u"Fax", u"Equation", u"a=b;c"));
  ASSERT_TRUE(m_file.WriteStringA("Other", "Narrow", "plain text"));
  // Written and then deleted, so that the comparison of the whole map fails if the entry is still
  // in the file.
  ASSERT_TRUE(m_file.WriteString(u"Fax", u"Gone", u"x"));
  ASSERT_TRUE(m_file.DeleteValue(u"Fax", u"Gone"));

  // configparser folds key names to lower case; values stand as written.
  const std::map<std::string, std::string> expected = {
      {"Fax|enabled", "true"},       {"Fax|confirm", "Yes"},          {"Fax|retries", "-3"},
      {"Fax|ratio", "1.500000"},     {"Fax|sender", "Caf\xC3\xA9 Corvo Ltd"}, {"Fax|equation", "a=b;c"},
      {"Other|narrow", "plain text"},
  };
  EXPECT_EQ(ReadWithPython(), expected);
}

TEST_F(IniFilePython, ValuesWrittenByConfigParserReadHere) {
  // The script reads sys.argv[3] in both modes, so write mode needs a third argument although it
  // does not use it.
  ASSERT_EQ(RunPython({m_script, "write", m_ini, "-"}), 0) << "python3 could not write the file";
  std::u16string text;
  // configparser stores key names in lower case and writes "modelname = ..." with spaces around
  // the delimiter. The read must therefore ignore case in the key and drop the blanks around the
  // value.
  EXPECT_TRUE(m_file.ReadString(u"Device", u"ModelName", text));
  EXPECT_EQ(text, u"Caf\u00E9 A100");
  EXPECT_TRUE(m_file.ReadString(u"Device", u"Equation", text));
  EXPECT_EQ(text, u"a=b;c");
  EXPECT_TRUE(m_file.ReadString(u"Device", u"Percent", text));
  EXPECT_EQ(text, u"100%");
  EXPECT_TRUE(m_file.ReadString(u"Directories", u"DataFolder", text));
  EXPECT_EQ(text, u"C:\\Data\\Fax");
  EXPECT_FALSE(m_file.ReadString(u"Device", u"Empty", text)) << "an empty value counts as missing";
  // This and the later locals start with a value other than the expected one, so a read that
  // returns true without storing anything fails.
  INT n = 0;
  EXPECT_TRUE(m_file.ReadInt(u"Device", u"Count", n));
  EXPECT_EQ(n, -42);
  double d = 0;
  EXPECT_TRUE(m_file.ReadDouble(u"Device", u"Ratio", d));
  EXPECT_EQ(d, 1.5);
  bool b = false;
  EXPECT_TRUE(m_file.ReadBool(u"Device", u"Enabled", b));
  EXPECT_TRUE(b);
  DWORD y = 0;
  // The file has "yes" in lower case while WriteYesNo writes "Yes", so the comparison must ignore
  // case.
  EXPECT_TRUE(m_file.ReadYesNo(u"Device", u"Confirm", y));
  EXPECT_EQ(y, 1u);
  std::string narrow;
  EXPECT_TRUE(m_file.ReadStringA("Device", "ModelName", narrow));
  EXPECT_EQ(narrow, "Caf\xE9 A100") << "narrow text is code page 1252";
}

}  // namespace
