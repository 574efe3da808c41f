#include "platform/gtk/store_repair.hpp"

#include <fcntl.h>
#include <sqlite3.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstring>

#include <fmt/format.h>

#include "platform/note.hpp"

namespace velmora::platform::gtk {

namespace {

// Every SQLite database starts with these 16 bytes; its header is 100 bytes long.
constexpr std::array<char, 16> sqlite_magic = {'S', 'Q', 'L', 'i', 't', 'e', ' ', 'f',
                                               'o', 'r', 'm', 'a', 't', ' ', '3', '\0'};
constexpr off_t sqlite_header_size = 100;
// A store locked by another process is waited for this long before it is left as it is.
constexpr int busy_wait_ms = 2000;
// The files SQLite keeps beside a database while it is open or after a crash; they belong to it.
constexpr std::array<const char*, 3> companions = {"-wal", "-journal", "-shm"};
// Names tried for the damaged copy before giving up; more means someone is making them on purpose.
constexpr unsigned max_attempts = 100;

constexpr const char* damaged_infix = ".damaged-";
constexpr const char* set_aside_note =
    "{} {} could not be read as a database and is kept as {}; a new one is started (the site asks "
    "you to sign in again)";
constexpr const char* not_moved_note = "{} {} could not be read as a database and could not be moved aside: {}";
constexpr const char* foreign_note =
    "{} {} is not a file of this user (a folder, a link or another user's file); it is left as it is "
    "and the site's data may not be kept";

bool is_own_regular_file(const struct stat& info) { return S_ISREG(info.st_mode) && info.st_uid == geteuid(); }

// Whether a path names nothing at all, a dangling symbolic link included.
bool vacant(const std::string& path) {
  struct stat info {};
  return lstat(path.c_str(), &info) != 0 && errno == ENOENT;
}

StoreState check_header(const std::string& path, const struct stat& expected) {
  const int fd = open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) return errno == ELOOP ? StoreState::Foreign : StoreState::Unknown;
  struct stat info {};
  std::array<char, sqlite_magic.size()> head{};
  StoreState state = StoreState::Sound;
  // The file opened must be the one inspected, not one put in its place since.
  if (fstat(fd, &info) != 0 || info.st_ino != expected.st_ino || info.st_dev != expected.st_dev ||
      !is_own_regular_file(info)) {
    state = StoreState::Foreign;
  } else if (info.st_size < sqlite_header_size || read(fd, head.data(), head.size()) != ssize_t(head.size()) ||
             head != sqlite_magic) {
    state = StoreState::Damaged;
  }
  close(fd);
  return state;
}

StoreState check_integrity(const std::string& path) {
  sqlite3* db = nullptr;
  // Read-only, and a symbolic link put in place of the file since it was inspected is refused.
  int rc = sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READONLY | SQLITE_OPEN_NOFOLLOW, nullptr);
  StoreState state = StoreState::Sound;
  if (rc == SQLITE_OK) {
    sqlite3_busy_timeout(db, busy_wait_ms);
    sqlite3_stmt* statement = nullptr;
    rc = sqlite3_prepare_v2(db, "PRAGMA quick_check", -1, &statement, nullptr);
    if (rc == SQLITE_OK) {
      rc = sqlite3_step(statement);
      if (rc == SQLITE_ROW) {
        const auto* first = reinterpret_cast<const char*>(sqlite3_column_text(statement, 0));
        if (!first || std::strcmp(first, "ok") != 0) state = StoreState::Damaged;
        rc = SQLITE_OK;
      }
    }
    sqlite3_finalize(statement);
  }
  // Only an answer that says the file is not a sound database counts as damage; a lock or an I/O
  // error may pass and leaves the file alone.
  const int primary = rc & 0xff;
  if (primary == SQLITE_CORRUPT || primary == SQLITE_NOTADB) {
    state = StoreState::Damaged;
  } else if (rc != SQLITE_OK && rc != SQLITE_DONE) {
    state = StoreState::Unknown;
  }
  sqlite3_close(db);
  return state;
}

// Renames without replacing: the kernel refuses when the new name exists, so no check can race it.
bool move_without_replacing(const std::string& from, const std::string& to) {
  return renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0;
}

}  // namespace

StoreState inspect_store(const std::string& path) {
  struct stat info {};
  if (lstat(path.c_str(), &info) != 0) return errno == ENOENT ? StoreState::Missing : StoreState::Unknown;
  if (!is_own_regular_file(info)) return StoreState::Foreign;
  // SQLite makes a new database in an empty file.
  if (info.st_size == 0) return StoreState::Sound;
  if (const StoreState state = check_header(path, info); state != StoreState::Sound) return state;
  return check_integrity(path);
}

std::string damaged_name(const std::string& path, std::time_t now, unsigned attempt) {
  struct tm utc {};
  gmtime_r(&now, &utc);
  std::array<char, 32> stamp{};
  std::strftime(stamp.data(), stamp.size(), "%Y%m%dT%H%M%SZ", &utc);
  std::string name = path + damaged_infix + stamp.data();
  if (attempt > 1) name += fmt::format("-{}", attempt);
  return name;
}

std::optional<std::string> set_store_aside(const std::string& path, std::time_t now) {
  for (unsigned attempt = 1; attempt <= max_attempts; ++attempt) {
    const std::string target = damaged_name(path, now, attempt);
    bool free = vacant(target);
    for (const char* suffix : companions) free = free && vacant(target + suffix);
    if (!free) continue;
    if (!move_without_replacing(path, target)) {
      if (errno == EEXIST) continue;
      return std::nullopt;
    }
    // A journal or log left beside a fresh store would be played into it; each goes with its database.
    for (const char* suffix : companions) {
      struct stat info {};
      const std::string companion = path + suffix;
      if (lstat(companion.c_str(), &info) == 0 && is_own_regular_file(info)) {
        move_without_replacing(companion, target + suffix);
      }
    }
    return target;
  }
  errno = EEXIST;
  return std::nullopt;
}

void repair_store(const std::string& path, const std::string& what) {
  switch (inspect_store(path)) {
    case StoreState::Missing:
    case StoreState::Sound:
    case StoreState::Unknown:
      return;
    case StoreState::Foreign:
      note(fmt::format(foreign_note, what, path));
      return;
    case StoreState::Damaged:
      break;
  }
  if (const auto kept = set_store_aside(path, std::time(nullptr))) {
    note(fmt::format(set_aside_note, what, path, *kept));
  } else {
    note(fmt::format(not_moved_note, what, path, std::strerror(errno)));
  }
}

}  // namespace velmora::platform::gtk
