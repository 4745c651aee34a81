#pragma once
// The pages a reader has visited, by context number (0 for the contents),
// for going back and forward as in a web browser.

#include <optional>
#include <vector>

class HelpHistory {
 public:
  // A new page drops whatever lay ahead; visiting the current page again changes nothing.
  void visit(int context);
  bool canGoBack() const { return current_ > 0; }
  bool canGoForward() const { return current_ + 1 < entries_.size(); }
  // The page to show, or nothing when there is no way in that direction.
  std::optional<int> back();
  std::optional<int> forward();

 private:
  std::vector<int> entries_;
  size_t current_ = 0;
};
