#pragma once
// A fresh folder for one test, removed with everything in it afterwards.

#include <optional>
#include <string>
#include <vector>

class TTempFolder {
public:
  TTempFolder();
  ~TTempFolder();
  TTempFolder(const TTempFolder&) = delete;
  TTempFolder& operator=(const TTempFolder&) = delete;

  const std::string& Path() const;
  std::string PathOf(const std::string& name) const;

  // Sorted names of the entries in `folder` (the test folder by default).
  std::vector<std::string> Entries(const std::string& folder = {}) const;

  static void WriteBytes(const std::string& path, const std::string& bytes);
  static std::optional<std::string> ReadBytes(const std::string& path);

private:
  std::string path_;
};
