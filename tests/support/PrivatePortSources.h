#pragma once
// A lock folder and console lists of a test's own, so that tests never meet
// the machine's locks or its console.

#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "PortInUseSources.h"

class PrivatePortSources {
public:
  PrivatePortSources() {
    std::string pattern = (std::filesystem::temp_directory_path() / "tessik-ports-XXXXXX").string();
    folder = mkdtemp(pattern.data());
    std::filesystem::create_directory(folder / "lock");
    sources.lockFolders = {(folder / "lock").string()};
    sources.activeConsoles = (folder / "active").string();
    sources.procConsoles = (folder / "consoles").string();
  }
  ~PrivatePortSources() { std::filesystem::remove_all(folder); }
  PrivatePortSources(const PrivatePortSources&) = delete;
  PrivatePortSources& operator=(const PrivatePortSources&) = delete;

  std::filesystem::path lockFolder() const { return folder / "lock"; }
  void listConsoles(const std::string& active, const std::string& procConsoles) const {
    std::ofstream(sources.activeConsoles) << active;
    std::ofstream(sources.procConsoles) << procConsoles;
  }

  std::filesystem::path folder;
  PortInUseSources sources;
};
