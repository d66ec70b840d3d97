// The one limit every message is held to.
#pragma once

#include "diagnostic.hpp"

#include <gtest/gtest.h>

#include <string>

// A message as printed, paths as c:/coco/as11/..., must fit two lines of an
// 80-column console.
inline void expect_fits(const std::string& printed, const std::string& context) {
  EXPECT_LE(printed.size(), CONSOLE_MESSAGE_WIDTH) << context << ":\n" << printed;
}
