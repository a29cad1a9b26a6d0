// The two ways a guarded settings file refuses a write, for tests that go
// through both: another program holds its lock for the whole wait, or the
// file's reads fail (EIO). Each spoils the file, heals it again (the file
// then put in place anew, so that it is read again) and gives the line of
// the message that says why.
#pragma once
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/file_faults.h"
#include "platform/files.h"

struct WriteRefusal {
  const char* what;
  std::function<void()> spoil, heal;
  std::string reason;
};

inline std::vector<WriteRefusal> WriteRefusals(const std::string& file, const std::string& lockFile) {
  auto held = std::make_shared<int>(-1);
  auto readAnew = [file] {
    std::string bytes;
    ASSERT_TRUE(platform::ReadWholeFile(file, &bytes));
    ASSERT_TRUE(platform::WriteFileAtomic(file, bytes));
  };
  return {
      {"lock held elsewhere",
       [held, lockFile] {
         *held = open(lockFile.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
         ASSERT_EQ(flock(*held, LOCK_EX), 0);
       },
       [held] { close(*held); }, "（設定ファイルを別のプログラムが使用したまま、10秒待っても空きませんでした。）"},
      {"reads fail",
       [file, readAnew] {
         readAnew();
         platform::testing::FailReadsOf(file, EIO);
       },
       [readAnew] {
         platform::testing::FailReadsOf("", 0);
         readAnew();
       },
       "設定ファイル " + file +
           " を読み取れません（読み取り中に入出力エラーが発生しました）。組み込みの初期設定で動作し、読み取れるようになるまでこの設定ファイルには書き込みません。"},
  };
}
