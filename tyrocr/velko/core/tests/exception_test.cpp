/*
 * Checks what the exception classes tell a handler and what they leave behind in the thread's
 * context. The fixture sets the calling thread up first, because the last error and the logger are
 * both read from that thread's context. Several tests build an exception in its own braces and
 * never throw it, which shows that recording and logging happen in the constructor. The log test
 * reads its results back from a file in a private folder.
 */
#include <memory>
#include <string>

#include <gtest/gtest.h>

#include "platform/files.h"
#include "platform/folders.h"
#include "thread_fixture.h"
#include "velko/debug/ITYRDebug.h"
#include "velko/core/ITYRConst.h"
#include "velko/core/TYRException.h"

namespace {
// ITYRException's constructors are protected; a thin class reaches them.
struct RootException : TYR::ITYRException {
  RootException() : ITYRException(1) {}
};
}  // namespace

using VelkoExceptions = SetUpThread;

TEST_F(VelkoExceptions, LevelsOfTheFamily) {
  const RootException root;
  const TYRUserException user(1);
  const TYRException error(1);
  const TYRWarning warning(1);
  const TYRExceptionJump jump(1);
  // The levels are read through pointers to the root class, as a handler for the root type would
  // see them.
  const struct {
    const TYR::ITYRException* e;
    int level;
  } cases[] = {{&root, 0x7FFFFFFF}, {&user, 256}, {&error, 1}, {&warning, 0}, {&jump, -1}};
  for (const auto& c : cases) EXPECT_EQ(c.e->GetLevel(), c.level);
}

TEST_F(VelkoExceptions, TextIsCutTo255) {
  std::u16string text(300, u'z');
  TYRException e(3, text.c_str());
  // Of 300 characters 255 remain, both in the exception and in the context's copy.
  EXPECT_EQ(std::u16string(e.ToString()), text.substr(0, 255));
  EXPECT_EQ(std::u16string(TYRGetConstObject()->GetLastExMsg()).size(), 255u);
  // The cast picks the wide-text constructor over the narrow one; a null text reads back as empty.
  TYRException none(3, static_cast<const char16_t*>(nullptr));
  EXPECT_EQ(none.ToString()[0], 0);
}

TEST_F(VelkoExceptions, LastErrorFollowsCodesAndKeepsText) {
  ITYRConst* context = TYRGetConstObject();
  { TYRException e(4, u"abc"); }
  { TYRException e(5); }
  EXPECT_EQ(context->GetLastExNo(), 5);
  // The number is 5 but the text is still that of code 4: an exception without a text leaves the
  // recorded one alone.
  EXPECT_EQ(std::u16string(context->GetLastExMsg()), u"abc");

  // Neither the narrow-text form nor a copy records anything.
  TYRException narrow(6, "\x82\xA0 narrow");
  // The bytes 82 A0 are one Shift_JIS character, so the narrow form is converted, not widened byte
  // by byte.
  EXPECT_EQ(std::u16string(narrow.ToString()), u"あ narrow");
  TYRWarning copy(narrow);
  EXPECT_EQ(copy.No(), 6);
  EXPECT_EQ(context->GetLastExNo(), 5);

  TYRExceptionJump jump(768, u"full", "table.cpp", 12);
  EXPECT_EQ(context->GetLastExNo(), 768);
  EXPECT_EQ(std::u16string(context->GetLastExMsg()), u"full");
}

TEST_F(VelkoExceptions, JumpIsCaughtAsWarningAndAsException) {
  int caught = 0;
  try {
    throw TYRExceptionJump(768);
  } catch (const TYRWarning& w) {
    caught = w.No();
  }
  EXPECT_EQ(caught, 768);
  try {
    throw TYRExceptionJump(769);
  } catch (const TYRException& e) {
    caught = e.GetLevel();
  }
  // Catching by reference keeps the thrown object whole, so the base-class handler still reads the
  // jump's level of -1.
  EXPECT_EQ(caught, -1);
  try {
    throw TYRWarning(256, u"no region");
  } catch (const TYR::ITYRException& e) {
    caught = e.No();
    EXPECT_EQ(std::u16string(e.ToString()), u"no region");
  }
  EXPECT_EQ(caught, 256);
}

TEST_F(VelkoExceptions, HeapExceptionsFollowTheirMemoryRules) {
  // The object root's exceptions go back to the heap, the plain ones to
  // the thread's manager; ASan checks the pairing.
  std::unique_ptr<TYRException> e(new TYRException(1));
  std::unique_ptr<TYRUserException> u(new TYRUserException(2));
  TYRUserException fromRoot(*e);
  EXPECT_EQ(fromRoot.No(), 1);
  EXPECT_EQ(u->GetLevel(), 256);
}

TEST_F(VelkoExceptions, ConstructorsLogAboveLevelOne) {
  std::string dir = platform::CreateUniqueFolder(platform::GetPrivateTempFolder(), "exlog-");
  ASSERT_FALSE(dir.empty());
  std::string path = dir + "/ex.log";
  ITYRDebug* log = TYRGetConstObject()->GetLogger();
  log->SetLevel(0x41);  // level 1, unscrambled
  log->SetOutput(path.c_str());
  { TYRException quiet(3, u"quiet", "quiet.cpp", 1); }
  log->SetLevel(0x42);
  { TYRException e(3, u"text", "table.cpp", 12); }
  // The cast selects the FILE overload. The log is taken off the file before the file is read and
  // its folder deleted.
  log->SetOutput(static_cast<FILE*>(nullptr));
  std::string text;
  ASSERT_TRUE(platform::ReadWholeFile(path, &text));
  EXPECT_EQ(text.find("quiet"), std::string::npos);
  // The number 3 is logged as four digits. The copy line has to come before the line naming the
  // place of the throw.
  size_t copy = text.find("class TYRUserException *::Copy:0003(text)\n");
  size_t threw = text.find("threw at table.cpp(12)\n");
  ASSERT_NE(copy, std::string::npos) << text;
  ASSERT_NE(threw, std::string::npos) << text;
  EXPECT_LT(copy, threw);
  platform::DeleteTree(dir);
}
