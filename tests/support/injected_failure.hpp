// The one way the tests make the code under test fail. Every double that can fail (the fake
// files and printer, the system calls over the real ones) keeps an armed failure for each kind of
// call it can fail, and counts every call of that kind against it: the calls after `after` fail,
// `times` of them. Each double then fails as its real counterpart would, with the code armed.
// A work file spoiled on disk (support/spoiled_records.hpp) is the failure that comes from data
// instead of a call.
#pragma once

#include <optional>
#include <string>

#include "platform/error.hpp"

template <typename Code>
struct Injected {
  // What a failing call gives: the ErrorCode a fake raises, the errno a system call leaves, the
  // bytes a short write takes.
  Code code{};
  // Calls of the kind that go through first.
  int after = 0;
  // Calls that fail then, one after another; every later one too when negative.
  int times = -1;
  // Calls that failed so far.
  int failedCalls = 0;

  // Counts a call of the kind: true when this one is to fail.
  bool FailsThisCall() {
    if (after > 0) {
      --after;
      return false;
    }
    if (times == 0) return false;
    if (times > 0) --times;
    ++failedCalls;
    return true;
  }
};

// The fakes' failures, which raise their code.
using InjectedFailure = Injected<ErrorCode>;
// The system calls' failures, which leave their errno.
using InjectedErrno = Injected<int>;

// Counts a call against the failure armed in `slot`, if any: true when this one is to fail.
template <typename Code>
bool FailsThisCall(std::optional<Injected<Code>>& slot) {
  return slot && slot->FailsThisCall();
}

// Whether the failure armed in `slot` made a call fail.
template <typename Code>
bool HasFailed(const std::optional<Injected<Code>>& slot) {
  return slot && slot->failedCalls > 0;
}

// Raises the code of the failure armed in `slot` when it is due.
inline void RaiseIfFails(std::optional<InjectedFailure>& slot) {
  if (FailsThisCall(slot)) Raise(slot->code);
}
