// Files on the host's disk: the locked record file and deletion that respects another's lock.
#pragma once

#include <memory>
#include <string>

#include "platform/platform.hpp"

class PosixFiles : public Files {
 public:
  std::unique_ptr<RecordFile> CreateRecordFile(const std::string& name) override;
  void DeleteIfExists(const std::string& name) override;
  // Not built yet.
  std::unique_ptr<TextSource> OpenTextFile(const std::string&) override {
    Raise(ErrorCode::FileNotFound);
  }
  std::unique_ptr<TextSink> CreateTextFile(const std::string&) override {
    Raise(ErrorCode::PathFileAccessError);
  }
  std::unique_ptr<TextSink> CreateNewTextFile(const std::string&) override {
    Raise(ErrorCode::PathFileAccessError);
  }
};
