/*
 * Keeps the visited context numbers with a cursor into them; back and forward move the cursor and
 * return the entry there.
 */
#include "HelpHistory.h"

void HelpHistory::visit(int context) {
  if (!entries_.empty() && entries_[current_] == context) return;
  if (!entries_.empty()) entries_.resize(current_ + 1);
  entries_.push_back(context);
  current_ = entries_.size() - 1;
}

std::optional<int> HelpHistory::back() {
  if (!canGoBack()) return std::nullopt;
  return entries_[--current_];
}

std::optional<int> HelpHistory::forward() {
  if (!canGoForward()) return std::nullopt;
  return entries_[++current_];
}
