// Raising errors.
#include "platform/error.hpp"

#include <utility>

// Both overloads throw an Error whose `doing` is still empty, so Concerning can fill it in.
void Raise(ErrorCode code) {
  throw Error{.code = code};
}

void Raise(ErrorCode code, std::string reason) {
  throw Error{.code = code, .reason = std::move(reason)};
}

// Prints the number, not the name: FileNotFound gives "ErrorCode(53)".
std::ostream& operator<<(std::ostream& out, ErrorCode code) {
  return out << "ErrorCode(" << static_cast<int>(code) << ")";
}
