// Placeholder.
#include "platform/posix/render.hpp"
