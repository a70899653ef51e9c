// The error code an operation raises, for tests of the failures the editor reports.
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <optional>

#include "platform/error.hpp"

// The code of the Error that `action` raised, or nothing when it returned normally.
template <typename Action>
std::optional<ErrorCode> RaisedCode(Action&& action) {
  try {
    action();
  } catch (const Error& error) {
    return error.code;
  }
  return std::nullopt;
}

// Fails the test unless `operation` raises `expected`.
inline void ExpectRaises(ErrorCode expected, const std::function<void()>& operation) {
  EXPECT_EQ(RaisedCode(operation), std::optional{expected});
}
