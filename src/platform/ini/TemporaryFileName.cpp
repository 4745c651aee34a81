#include "TemporaryFileName.h"

#include "FilePath.h"

#include <algorithm>
#include <random>
#include <string_view>

namespace {

constexpr std::string_view kChars =
    "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
constexpr size_t kSuffixLength = 6;

std::string prefixFor(const std::string& targetName) { return "." + targetName + "."; }

std::string randomSuffix() {
  thread_local std::mt19937 generator{std::random_device{}()};
  std::uniform_int_distribution<size_t> pick(0, kChars.size() - 1);
  std::string suffix(kSuffixLength, ' ');
  for (char& c : suffix) c = kChars[pick(generator)];
  return suffix;
}

}  // namespace

std::string TTemporaryFileName::Beside(const std::string& target) {
  return FolderOf(target) + "/" + prefixFor(FileNameOf(target)) + randomSuffix();
}

bool TTemporaryFileName::IsFor(const std::string& entry, const std::string& targetName) {
  const std::string prefix = prefixFor(targetName);
  if (entry.size() != prefix.size() + kSuffixLength || !entry.starts_with(prefix)) return false;
  return std::ranges::all_of(std::string_view(entry).substr(prefix.size()),
                             [](char c) { return kChars.find(c) != std::string_view::npos; });
}
