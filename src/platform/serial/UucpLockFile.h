#pragma once
// The UUCP lock file LCK..<name> that serial programs on Linux leave in the
// lock folder while they hold a port. Ours holds the pid as ten ASCII
// characters and a newline; others' are read by their leading number.

#include <string>
#include <vector>

class UucpLockFile {
public:
  explicit UucpLockFile(std::vector<std::string> folders);
  ~UucpLockFile();
  UucpLockFile(const UucpLockFile&) = delete;
  UucpLockFile& operator=(const UucpLockFile&) = delete;

  // EBUSY while a live process holds the device's lock, or while a lock
  // without a pid is under ten seconds old (its owner may still be writing
  // it). Otherwise 0, with a lock of our own where a folder is writable;
  // stale locks are removed.
  int acquire(const std::string& deviceName);
  // Removes our lock, if it is still ours.
  void release();

  // "LCK..ttyUSB0"; a name below a folder of /dev ("pts/3") gets "_" for "/".
  static std::string fileNameFor(const std::string& deviceName);

private:
  std::vector<std::string> existingFolders() const;
  int createIn(const std::string& folder, const std::string& name);

  std::vector<std::string> folders_;
  std::string heldPath_;
};
