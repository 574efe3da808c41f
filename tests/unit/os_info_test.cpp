/*
 * Checks what is read from the running Linux system: the platform names, the kernel release, the
 * temporary folder and the locale. The locale cases change the real environment of the test
 * process, so they go through a guard object that restores it, and each case reads the information
 * again after its variables are set.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <map>
#include <optional>
#include <string>

#include "platform/gtk/os_info.hpp"

namespace velmora {
namespace {

// Sets environment variables for one test and puts back what was there before.
class Environment {
 public:
  void set(const std::string& name, const std::optional<std::string>& value) {
    // Only the first change of a name is recorded. Saving again on a second change would keep the
    // test's own value and restore that.
    if (!saved_.contains(name)) {
      const char* old = std::getenv(name.c_str());
      saved_[name] = old ? std::optional<std::string>(old) : std::nullopt;
    }
    // No value removes the variable, which is a different state from an empty one: the locale
    // cases use both.
    if (value) {
      setenv(name.c_str(), value->c_str(), 1);
    } else {
      unsetenv(name.c_str());
    }
  }
  ~Environment() {
    for (const auto& [name, value] : saved_) {
      if (value) {
        setenv(name.c_str(), value->c_str(), 1);
      } else {
        unsetenv(name.c_str());
      }
    }
  }

 private:
  // An entry without a value means the variable was not set before, so the destructor removes it
  // again.
  std::map<std::string, std::optional<std::string>> saved_;
};

TEST(OsInfo, TheKernelNamesTheMachineAndItsReleaseNumbers) {
  const auto info = platform::gtk::read_os_info();
  EXPECT_EQ(info.platform, "linux");
  EXPECT_EQ(info.os_type, "Linux");
  EXPECT_FALSE(info.arch.empty());
  ASSERT_TRUE(info.version.has_value());
  // The expression has to match the whole text, so a release with a suffix such as
  // `6.1.0-13-amd64` must arrive as `6.1.0`.
  EXPECT_THAT(*info.version, ::testing::MatchesRegex("[0-9]+\\.[0-9]+\\.[0-9]+"));
}

TEST(OsInfo, TheMessageLocaleBecomesALanguageTag) {
  const struct {
    const char* name;
    std::optional<std::string> lc_all, lc_messages, lang;
    std::optional<std::string> tag;
  } cases[] = {
      {"codeset cut", std::nullopt, std::nullopt, "zh_CN.UTF-8", "zh-CN"},
      {"modifier cut", std::nullopt, std::nullopt, "de_DE@euro", "de-DE"},
      {"LC_ALL first", "fr_FR.UTF-8", "en_GB.UTF-8", "zh_CN.UTF-8", "fr-FR"},
      {"LC_MESSAGES before LANG", std::nullopt, "en_GB.UTF-8", "zh_CN.UTF-8", "en-GB"},
      {"an empty value is skipped", "", std::nullopt, "ja_JP.UTF-8", "ja-JP"},
      {"the C locale", std::nullopt, std::nullopt, "C.UTF-8", std::nullopt},
      {"POSIX", "POSIX", std::nullopt, std::nullopt, std::nullopt},
      {"none", std::nullopt, std::nullopt, std::nullopt, std::nullopt},
  };
  for (const auto& c : cases) {
    // Made inside the loop, so each case's variables are undone before the next begins.
    Environment environment;
    environment.set("LC_ALL", c.lc_all);
    environment.set("LC_MESSAGES", c.lc_messages);
    environment.set("LANG", c.lang);
    EXPECT_EQ(platform::gtk::read_os_info().locale, c.tag) << c.name;
  }
}

TEST(OsInfo, TheTemporaryFolderEndsWithASeparator) {
  const auto info = platform::gtk::read_os_info();
  ASSERT_FALSE(info.temp_dir.empty());
  EXPECT_EQ(info.temp_dir.back(), '/');
}

}  // namespace
}  // namespace velmora
