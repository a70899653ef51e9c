// Raising errors.
#include "platform/error.hpp"

void Raise(ErrorCode code) {
  throw Error{.code = code};
}

std::ostream& operator<<(std::ostream& out, ErrorCode code) {
  return out << "ErrorCode(" << static_cast<int>(code) << ")";
}
