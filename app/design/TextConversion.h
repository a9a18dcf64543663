#pragma once

#include <QString>

#include <string_view>

namespace orv {

// A UTF-8 text of the model or a screen state as the widgets show it.
inline QString qtext(std::string_view text) {
  return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

}  // namespace orv
