/*
 * Splits a comma list by finding each comma in turn.
 */
#include "app/model/FormLists.h"

#include "support/Text.h"

#include <utility>

namespace orv {

std::vector<std::string> commaSeparatedItems(std::string_view text) {
  std::vector<std::string> items;
  size_t start = 0;
  // The `<=` lets an empty text or a trailing comma reach one last empty piece, which is then
  // dropped; "a, ,b," gives a and b.
  while (start <= text.size()) {
    const size_t comma = text.find(',', start);
    const size_t end = comma == std::string_view::npos ? text.size() : comma;
    std::string item = trimmed(text.substr(start, end - start));
    if (!item.empty()) items.push_back(std::move(item));
    if (comma == std::string_view::npos) break;
    start = comma + 1;
  }
  return items;
}

}  // namespace orv
