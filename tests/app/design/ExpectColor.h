#pragma once

#include <gtest/gtest.h>

#include <QColor>

namespace orv::test {

// Within the 16-bit precision a colour keeps its components in.
inline void expectColor(const QColor& color, double red, double green, double blue, double alpha = 1) {
  EXPECT_NEAR(color.redF(), red, 1e-4);
  EXPECT_NEAR(color.greenF(), green, 1e-4);
  EXPECT_NEAR(color.blueF(), blue, 1e-4);
  EXPECT_NEAR(color.alphaF(), alpha, 1e-4);
}

}  // namespace orv::test
