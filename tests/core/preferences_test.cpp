#include "preferences.h"

#include <gtest/gtest.h>
#if !defined(_WIN32)
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>
#endif

#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

#include "default_signin_password.h"
#include "test_support.h"

namespace getid {
namespace {

namespace fs = std::filesystem;
using test::TempDir;

std::size_t entryCount(const fs::path& folder) {
  return static_cast<std::size_t>(
      std::distance(fs::directory_iterator(folder), fs::directory_iterator()));
}

class PreferencesFile : public testing::Test {
 protected:
  TempDir temp;
  const fs::path file = temp.path() / "preferences.json";
};

TEST_F(PreferencesFile, MissingFileIsAnEmptyObjectThatCanBeSaved) {
  Preferences preferences = Preferences::load(file);
  EXPECT_TRUE(preferences.loadedIntact());
  EXPECT_EQ(preferences.getString("signinPassword"), std::nullopt);
  ASSERT_TRUE(preferences.save(file).has_value());
  EXPECT_EQ(test::readFile(file), "{}\n");
  EXPECT_TRUE(Preferences::load(file).loadedIntact());
}

// A file we could not read as an object may hold something the user needs: saving must refuse
// and leave every byte of it.
TEST_F(PreferencesFile, AFileNotReadAsAnObjectIsNeverOverwritten) {
  struct Case {
    const char* name;
    std::string content;
  };
  const std::vector<Case> cases = {
      {"empty", ""},
      {"white space only", " \n\t"},
      {"cut off", "{\"signinPassword\":\"p\""},
      {"array", "[\"signinPassword\"]"},
      {"string", "\"signinPassword\""},
      {"null", "null"},
      {"number", "42"},
      {"garbage after the object", "{\"signinPassword\":\"p\"} x"},
      {"two objects", "{}{}"},
      {"trailing comma", "{\"signinPassword\":\"p\",}"},
      {"single quotes", "{'signinPassword':'p'}"},
      {"comment", "{\"signinPassword\":\"p\"} // note"},
      {"unknown escape", R"({"signinPassword":"\x41"})"},
      {"short unicode escape", R"({"signinPassword":"\u41"})"},
      {"raw control character", "{\"signinPassword\":\"a\x01\"}"},
      {"raw line feed in a string", "{\"signinPassword\":\"a\nb\"}"},
      {"invalid UTF-8", "{\"signinPassword\":\"\xC3\x28\"}"},
      {"overlong UTF-8", "{\"signinPassword\":\"\xC0\xAF\"}"},
      {"encoded surrogate", "{\"signinPassword\":\"\xED\xA0\x80\"}"},
      {"beyond U+10FFFF", "{\"signinPassword\":\"\xF4\x90\x80\x80\"}"},
      {"cut-off four-byte character", "{\"signinPassword\":\"\xF0\x9F\x98\"}"},
      {"byte order mark", "\xEF\xBB\xBF{\"signinPassword\":\"p\"}"},
      {"leading zero", "{\"signinPassword\":\"p\",\"n\":01}"},
      {"bare fraction dot", "{\"signinPassword\":\"p\",\"n\":1.}"},
      {"plus sign", "{\"signinPassword\":\"p\",\"n\":+1}"},
      {"NaN", "{\"signinPassword\":\"p\",\"n\":NaN}"},
      {"capitalised literal", "{\"signinPassword\":\"p\",\"b\":True}"},
      {"nesting too deep", "{\"signinPassword\":\"p\",\"deep\":" + std::string(600, '[') +
                               std::string(600, ']') + "}"},
      {"larger than 16 MiB",
       "{\"signinPassword\":\"p\",\"pad\":\"" + std::string(16 << 20, 'x') + "\"}"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    test::writeFile(file, c.content);
    Preferences preferences = Preferences::load(file);
    EXPECT_FALSE(preferences.loadedIntact());
    EXPECT_EQ(preferences.getString("signinPassword"), std::nullopt);
    EXPECT_EQ(readSigninPassword(file), kDefaultSigninPassword);
    preferences.setString("view", "Detail");
    EXPECT_FALSE(preferences.save(file).has_value());
    EXPECT_TRUE(test::readFile(file) == c.content);  // not EXPECT_EQ: some contents are 16 MiB
    EXPECT_EQ(entryCount(temp.path()), 1u);
  }
}

TEST_F(PreferencesFile, AFolderInThePlaceOfTheFileIsLeftAlone) {
  fs::create_directory(file);
  Preferences preferences = Preferences::load(file);
  EXPECT_FALSE(preferences.loadedIntact());
  EXPECT_FALSE(preferences.save(file).has_value());
  EXPECT_TRUE(fs::is_directory(file));
  EXPECT_EQ(readSigninPassword(file), kDefaultSigninPassword);
}

TEST_F(PreferencesFile, ValidEdgeFormsLoadIntact) {
  const std::vector<std::string> contents = {
      "{}", " \r\n\t{ }\n\n", "{\"a\":\"\\ud800\"}",  // an unpaired surrogate escape is valid JSON
      "{\"deep\":" + std::string(500, '[') + std::string(500, ']') + "}",
      "{\"n\":[0,-0,0.5,-1.25E-3,1e+9,1E9]}"};
  for (const auto& content : contents) {
    SCOPED_TRACE(content.substr(0, 40));
    test::writeFile(file, content);
    EXPECT_TRUE(Preferences::load(file).loadedIntact());
  }
}

TEST_F(PreferencesFile, AReadOnlyFileStaysAsItWas) {
  const std::string content = "{\"signinPassword\": \"mine\"}\n";
  test::writeFile(file, content);
  fs::permissions(file, fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
  Preferences preferences = Preferences::load(file);
  ASSERT_TRUE(preferences.loadedIntact());
  EXPECT_EQ(preferences.getString("signinPassword"), "mine");
  preferences.setString("view", "Detail");
  EXPECT_FALSE(preferences.save(file).has_value());
  EXPECT_EQ(test::readFile(file), content);
  EXPECT_EQ(fs::status(file).permissions() & fs::perms::mask, fs::perms(0444));
}

// Everything the file held comes back: order, duplicates, escapes as written, nested values and
// numbers in their original spelling. Only the white space between tokens goes.
TEST_F(PreferencesFile, ARoundTripKeepsEveryMemberAsWritten) {
  const std::string fixture = R"({
  "signinPassword" : "pa\"ss\\w\u00f6rd",
  "numbers": [1.50, -0, 1e3, 1E+3, -1.5e-10, 0.0, 123456789012345678901234567890,
              -9223372036854775809, 1.0000000000000000000001],
  "nested": { "deeper": { "list": [ true, false, null, [ ], { } ],
                          "text": "tab\tline\nend" } },
  "escapes": "\" \\ \/ \b \f \n \r \t \u0041 \ud83d\ude00 \uD800 \u002F",
  "utf8": "中文 ✓ 😀",
  "": "empty key",
  "dup": 1,
  "dup": "two",
  "spaced": "  keep   inner  spaces  ",
  "esc\u0061ped key": "v",
  "view": {"mode": "Detail"}
}
)";
  const std::string saved = std::string(R"({"signinPassword":"pa\"ss\\w\u00f6rd",)") +
      R"("numbers":[1.50,-0,1e3,1E+3,-1.5e-10,0.0,123456789012345678901234567890,)" +
      R"(-9223372036854775809,1.0000000000000000000001],)" +
      R"("nested":{"deeper":{"list":[true,false,null,[],{}],"text":"tab\tline\nend"}},)" +
      R"("escapes":"\" \\ \/ \b \f \n \r \t \u0041 \ud83d\ude00 \uD800 \u002F",)" +
      R"("utf8":"中文 ✓ 😀","":"empty key","dup":1,"dup":"two",)" +
      R"("spaced":"  keep   inner  spaces  ","esc\u0061ped key":"v","view":{"mode":"Detail"}})" +
      "\n";
  test::writeFile(file, fixture);

  Preferences preferences = Preferences::load(file);
  ASSERT_TRUE(preferences.loadedIntact());
  ASSERT_TRUE(preferences.save(file).has_value());
  EXPECT_EQ(test::readFile(file), saved);

  Preferences again = Preferences::load(file);
  ASSERT_TRUE(again.loadedIntact());
  ASSERT_TRUE(again.save(file).has_value());
  EXPECT_EQ(test::readFile(file), saved);

  EXPECT_EQ(again.getString("signinPassword"), "pa\"ss\\w\u00f6rd");
  EXPECT_EQ(again.getString("escapes"),
            "\" \\ / \b \f \n \r \t A \U0001F600 \uFFFD /");
  EXPECT_EQ(again.getString("utf8"), "中文 ✓ 😀");
  EXPECT_EQ(again.getString(""), "empty key");
  EXPECT_EQ(again.getString("dup"), "two");  // the last of duplicates counts
  EXPECT_EQ(again.getString("escaped key"), "v");
  EXPECT_EQ(again.getString("numbers"), std::nullopt);
  EXPECT_EQ(again.getString("view"), std::nullopt);
}

TEST_F(PreferencesFile, SetStringIsSavedEscapedAndReadBack) {
  test::writeFile(file, "{\"n\": 1.50, \"view\": \"List\", \"other\": [1, 2]}");
  Preferences preferences = Preferences::load(file);
  ASSERT_TRUE(preferences.loadedIntact());
  const std::string tricky = "q\"b\\s/\n\t\x01\x1F\x7F\u00e9\U0001F600";
  preferences.setString("view", "Detail");
  preferences.setString("new \"key\"", tricky);
  preferences.setString("broken", "a\xFF" "b\xC3");  // invalid UTF-8 from a caller
  ASSERT_TRUE(preferences.save(file).has_value());
  EXPECT_EQ(test::readFile(file),
            "{\"n\":1.50,\"view\":\"Detail\",\"other\":[1,2],"
            "\"new \\\"key\\\"\":\"q\\\"b\\\\s/\\n\\t\\u0001\\u001f\x7F\u00e9\U0001F600\","
            "\"broken\":\"a\uFFFDb\uFFFD\"}\n");

  Preferences reloaded = Preferences::load(file);
  ASSERT_TRUE(reloaded.loadedIntact());
  EXPECT_EQ(reloaded.getString("view"), "Detail");
  EXPECT_EQ(reloaded.getString("new \"key\""), tricky);
  EXPECT_EQ(reloaded.getString("broken"), "a\uFFFDb\uFFFD");
}

#if !defined(_WIN32)  // fork and SIGKILL
// A run killed while it saves leaves one whole file, the old or the new. A child process loads
// the file, changes it to the other of two versions and saves the two in turn until it is
// killed; temporary files left in the folder show that kills landed inside a save.
TEST_F(PreferencesFile, AKillDuringASaveLeavesTheOldOrTheNewFile) {
  auto version = [](const char* password, char fill) {
    Preferences preferences;
    preferences.setString("signinPassword", password);
    preferences.setString("padding", std::string(1 << 20, fill));  // a save takes milliseconds
    return preferences;
  };
  ASSERT_TRUE(version("old", 'o').save(file).has_value());
  const std::string oldText = test::readFile(file);
  ASSERT_TRUE(version("new", 'n').save(file).has_value());
  const std::string newText = test::readFile(file);

  int killedInsideASave = 0;
  for (int round = 0; round < 30; ++round) {
    SCOPED_TRACE(round);
    int ready[2];
    ASSERT_EQ(::pipe(ready), 0);
    const pid_t run = ::fork();
    ASSERT_GE(run, 0);
    if (run == 0) {
      // What a run does: load the file, change it, save it; here the change flips the version.
      Preferences loaded = Preferences::load(file);
      if (!loaded.loadedIntact()) ::_exit(3);
      const bool isOld = loaded.getString("signinPassword") == "old";
      Preferences flipped = Preferences::load(file);
      flipped.setString("signinPassword", isOld ? "new" : "old");
      flipped.setString("padding", std::string(1 << 20, isOld ? 'n' : 'o'));
      if (::write(ready[1], "r", 1) != 1) ::_exit(5);
      for (;;) {
        if (!flipped.save(file) || !loaded.save(file)) ::_exit(4);
      }
    }
    // The kill falls at a different moment of the first few saves in each round.
    char byte = 0;
    ASSERT_EQ(::read(ready[0], &byte, 1), 1);
    ::close(ready[0]);
    ::close(ready[1]);
    ::usleep(static_cast<useconds_t>(500 + 613 * round));
    ::kill(run, SIGKILL);
    int status = 0;
    ASSERT_EQ(::waitpid(run, &status, 0), run);
    ASSERT_TRUE(WIFSIGNALED(status)) << "the run ended by itself with status " << WEXITSTATUS(status);

    const std::string content = test::readFile(file);
    EXPECT_TRUE(content == oldText || content == newText) << "size " << content.size();
    EXPECT_TRUE(Preferences::load(file).loadedIntact());
    for (const auto& entry : fs::directory_iterator(temp.path())) {
      if (entry.path() == file) continue;
      ++killedInsideASave;
      fs::remove(entry.path());
    }
  }
  EXPECT_GT(killedInsideASave, 0) << "no kill landed inside a save";
}
#endif

TEST_F(PreferencesFile, SaveIntoAMissingFolderFails) {
  Preferences preferences;
  preferences.setString("view", "Detail");
  EXPECT_FALSE(preferences.save(temp.path() / "missing" / "preferences.json").has_value());
  EXPECT_FALSE(fs::exists(temp.path() / "missing"));
}

TEST_F(PreferencesFile, SigninPasswordIsTheStringMemberOrTheDefault) {
  const std::string fallback = kDefaultSigninPassword;
  struct Case {
    const char* name;
    std::optional<std::string> content;  // nullopt: no file
    std::string password;
  };
  const std::vector<Case> cases = {
      {"no file", std::nullopt, fallback},
      {"member absent", R"({"other":"x"})", fallback},
      {"number", R"({"signinPassword":870})", fallback},
      {"null", R"({"signinPassword":null})", fallback},
      {"bool", R"({"signinPassword":true})", fallback},
      {"object", R"({"signinPassword":{"value":"x"}})", fallback},
      {"array", R"({"signinPassword":["x"]})", fallback},
      {"only nested", R"({"x":{"signinPassword":"n"}})", fallback},
      {"other letter case", R"({"SigninPassword":"c"})", fallback},
      {"not JSON", R"({"signinPassword":"p",)", fallback},
      {"string", R"({"signinPassword":"s3cret"})", "s3cret"},
      {"empty string", R"({"signinPassword":""})", ""},
      {"quotes, backslash, unicode", R"({"signinPassword":"a\"b\\c\u00e9\ud83d\ude00 中"})",
       "a\"b\\c\u00e9\U0001F600 中"},
      {"escaped member name", R"({"signin\u0050assword":"k"})", "k"},
      {"last duplicate wins", R"({"signinPassword":"one","signinPassword":"two"})", "two"},
      {"last duplicate not a string", R"({"signinPassword":"one","signinPassword":2})", fallback},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    fs::remove(file);
    if (c.content) test::writeFile(file, *c.content);
    EXPECT_EQ(readSigninPassword(file), c.password);
  }
}

// The default reaches the code from the build setting; an empty one means the substitution broke.
TEST(DefaultSigninPassword, ComesFromTheBuildSettingAndIsNotEmpty) {
  EXPECT_FALSE(std::string(kDefaultSigninPassword).empty());
}

}  // namespace
}  // namespace getid
