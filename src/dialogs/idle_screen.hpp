// The idle screen: a credits box travelling over a black screen until a key is pressed.
#pragma once

#include "console/console.hpp"
#include "platform/platform.hpp"

// Seconds from one step of the box to the next.
inline constexpr double idleStepSeconds = 0.3;

// Runs until a key comes; the key is thrown away.
void IdleScreen(Console& console, Platform& platform);
