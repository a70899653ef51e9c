#include "platform/posix/render.hpp"
