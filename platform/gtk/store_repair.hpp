#pragma once

#include <ctime>
#include <optional>
#include <string>

namespace velmora::platform::gtk {

// What a store file of the data folder was found to be before the engine opens it.
enum class StoreState {
  Missing,   // not there: the engine starts a new one
  Sound,     // a database that reads whole, or an empty file, which SQLite treats as a new database
  Damaged,   // a regular file of ours that is not a database, or one whose integrity check fails
  Foreign,   // a directory, a symbolic link, a device, or a file of another user: never touched
  Unknown,   // could not be read now (locked, an I/O error): left as it is
};

// Reads the file at `path` without following a symbolic link: the SQLite header, then an integrity
// check over a read-only connection.
StoreState inspect_store(const std::string& path);

// The name a damaged store is kept under beside itself: "<path>.damaged-<UTC time>", with "-2", "-3"…
// after it where that name (or one of its companions) is taken.
std::string damaged_name(const std::string& path, std::time_t now, unsigned attempt);

// Moves a damaged store and its -wal, -journal and -shm companions aside under damaged_name, never
// over an existing file; returns the new name, or nothing when the store could not be moved (its
// companions then stay too). Nothing is deleted.
std::optional<std::string> set_store_aside(const std::string& path, std::time_t now);

// Inspects a store and sets it aside when damaged, saying so once on standard error; the engine then
// starts a fresh one. `what` names the store for the user ("the cookie store").
void repair_store(const std::string& path, const std::string& what);

}  // namespace velmora::platform::gtk
