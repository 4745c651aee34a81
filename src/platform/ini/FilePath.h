#pragma once
// The two halves of a file's path, as the settings writers need them.

#include <string>

// The folder part; "." for a bare file name.
std::string FolderOf(const std::string& path);
std::string FileNameOf(const std::string& path);
