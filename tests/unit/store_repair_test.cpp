#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sqlite3.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "platform/gtk/data_folder_check.hpp"
#include "platform/gtk/store_repair.hpp"

namespace velmora {
namespace {

namespace fs = std::filesystem;
using platform::gtk::StoreState;

// A fixed time, so that the name a damaged store is kept under is known.
constexpr std::time_t noon = 1797508800;  // 2026-12-17 12:00:00 UTC
constexpr const char* kept_name = "cookies.sqlite.damaged-20261217T120000Z";

// A folder of its own for each test, removed afterwards.
class StoreFolder : public testing::Test {
 protected:
  void SetUp() override {
    std::string pattern = (fs::temp_directory_path() / "velmora-store-XXXXXX").string();
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    folder_ = pattern;
    store_ = (folder_ / "cookies.sqlite").string();
  }
  void TearDown() override { fs::remove_all(folder_); }

  // What the folder holds, by name, for checks that nothing was lost or added.
  std::vector<std::string> names() const {
    std::vector<std::string> found;
    for (const auto& entry : fs::directory_iterator(folder_)) found.push_back(entry.path().filename().string());
    std::sort(found.begin(), found.end());
    return found;
  }

  fs::path folder_;
  std::string store_;
};

void write_bytes(const fs::path& path, const std::string& bytes) {
  std::ofstream(path, std::ios::binary) << bytes;
}

std::string read_bytes(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

std::string garbage(std::size_t size) {
  std::mt19937 random(23);
  std::string bytes(size, '\0');
  for (auto& byte : bytes) byte = static_cast<char>(random());
  return bytes;
}

// A cookie database of some 40 KiB, as the engine writes one.
void write_database(const std::string& path) {
  sqlite3* db = nullptr;
  ASSERT_EQ(sqlite3_open(path.c_str(), &db), SQLITE_OK);
  std::string sql = "BEGIN; CREATE TABLE moz_cookies (id INTEGER PRIMARY KEY, name TEXT, value TEXT);";
  for (int i = 0; i < 200; ++i) {
    sql += "INSERT INTO moz_cookies (name, value) VALUES ('n" + std::to_string(i) + "', '" + std::string(180, 'v') +
           "');";
  }
  sql += "COMMIT;";
  ASSERT_EQ(sqlite3_exec(db, sql.c_str(), nullptr, nullptr, nullptr), SQLITE_OK);
  sqlite3_close(db);
}

TEST_F(StoreFolder, EachKindOfFileIsFoundForWhatItIsAndOnlyADamagedOneIsSetAside) {
  const fs::path outside = folder_ / "elsewhere";
  struct Case {
    const char* name;
    std::function<void(const std::string&)> make;
    StoreState state;
  };
  const std::vector<Case> cases = {
      {"missing", [](const std::string&) {}, StoreState::Missing},
      {"garbage", [](const std::string& p) { write_bytes(p, garbage(16 << 10)); }, StoreState::Damaged},
      {"truncated at 8 KiB",
       [](const std::string& p) {
         write_database(p);
         fs::resize_file(p, 8 << 10);
       },
       StoreState::Damaged},
      {"header only", [](const std::string& p) { write_bytes(p, std::string("SQLite format 3", 16)); },
       StoreState::Damaged},
      {"0 bytes", [](const std::string& p) { write_bytes(p, ""); }, StoreState::Sound},
      {"valid", [](const std::string& p) { write_database(p); }, StoreState::Sound},
      {"directory", [](const std::string& p) { fs::create_directory(p); }, StoreState::Foreign},
      {"symlink to garbage",
       [&](const std::string& p) {
         write_bytes(outside, garbage(16 << 10));
         fs::create_symlink(outside, p);
       },
       StoreState::Foreign},
      {"dangling symlink", [&](const std::string& p) { fs::create_symlink(folder_ / "nowhere", p); },
       StoreState::Foreign},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    c.make(store_);
    const auto before = names();
    const std::string bytes = fs::is_regular_file(fs::symlink_status(store_)) ? read_bytes(store_) : "";
    EXPECT_EQ(platform::gtk::inspect_store(store_), c.state);

    testing::internal::CaptureStderr();
    platform::gtk::repair_store(store_, "the cookie store");
    const std::string said = testing::internal::GetCapturedStderr();
    if (c.state == StoreState::Damaged) {
      // Kept whole under a name that says what it was; the store's own name is free for a new one.
      EXPECT_FALSE(fs::exists(fs::symlink_status(store_)));
      const auto after = names();
      ASSERT_EQ(after.size(), before.size());
      const auto kept = std::find_if(after.begin(), after.end(),
                                     [](const std::string& n) { return n.starts_with("cookies.sqlite.damaged-"); });
      ASSERT_NE(kept, after.end());
      EXPECT_THAT(said, testing::HasSubstr("is kept as " + (folder_ / *kept).string()));
      EXPECT_EQ(read_bytes(folder_ / *kept), bytes);
    } else {
      EXPECT_EQ(names(), before);
      if (!bytes.empty()) {
        EXPECT_EQ(read_bytes(store_), bytes);
      }
    }
    // One line for what is set aside or left alone untouched, none for a store that is fine.
    const bool told = c.state == StoreState::Damaged || c.state == StoreState::Foreign;
    EXPECT_EQ(std::count(said.begin(), said.end(), '\n'), told ? 1 : 0) << said;
    if (fs::exists(outside)) {
      EXPECT_EQ(read_bytes(outside), garbage(16 << 10));
    }
    fs::remove_all(folder_);
    fs::create_directory(folder_);
  }
}

TEST_F(StoreFolder, ADamagedStoreGoesAsideWithItsCompanionsAndNeverOverAnExistingFile) {
  write_bytes(store_, "not a database");
  write_bytes(store_ + "-journal", "journal");
  write_bytes(store_ + "-wal", "wal");
  // An earlier store set aside in the same second, and a file the user made under the next name's
  // companion: neither is replaced.
  write_bytes(folder_ / kept_name, "older");
  write_bytes(folder_ / (std::string(kept_name) + "-2-wal"), "user's");

  const auto kept = platform::gtk::set_store_aside(store_, noon);
  ASSERT_TRUE(kept);
  EXPECT_EQ(*kept, (folder_ / (std::string(kept_name) + "-3")).string());
  EXPECT_EQ(read_bytes(*kept), "not a database");
  EXPECT_EQ(read_bytes(*kept + "-journal"), "journal");
  EXPECT_EQ(read_bytes(*kept + "-wal"), "wal");
  EXPECT_EQ(read_bytes(folder_ / kept_name), "older");
  EXPECT_EQ(read_bytes(folder_ / (std::string(kept_name) + "-2-wal")), "user's");
  EXPECT_FALSE(fs::exists(store_));
  EXPECT_FALSE(fs::exists(store_ + "-journal"));
  EXPECT_FALSE(fs::exists(store_ + "-wal"));
}

TEST_F(StoreFolder, AFolderIsWritableWhereAFileCanBeMadeInIt) {
  // Made with its parents where missing, and left with nothing of the check in it.
  const fs::path nested = folder_ / "a" / "b";
  EXPECT_EQ(platform::gtk::folder_write_failure(nested.string()), std::nullopt);
  EXPECT_TRUE(fs::is_empty(nested));
  // A regular file where the folder or one of its parents should be.
  write_bytes(folder_ / "file", "x");
  EXPECT_NE(platform::gtk::folder_write_failure((folder_ / "file").string()), std::nullopt);
  EXPECT_NE(platform::gtk::folder_write_failure((folder_ / "file" / "data").string()), std::nullopt);
  EXPECT_EQ(read_bytes(folder_ / "file"), "x");
}

}  // namespace
}  // namespace velmora
