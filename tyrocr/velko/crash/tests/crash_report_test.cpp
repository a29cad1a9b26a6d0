/*
 * Checks that a fault record handed to ExceptionFilter, or to EventLog directly, ends up as text
 * in the static report buffer, and that other codes leave the buffer alone. The fixture puts a
 * fixed list at the start of that buffer, so each report can be compared from a known offset.
 */
#include <cstring>
#include <string>

#include <gtest/gtest.h>

#include "velko/core/ITYRConst.h"
#include "velko/core/TYRException.h"
#include "velko/core/VelkoInit.h"
#include "velko/crash/CSEHException.h"

namespace {
// A report buffer that starts with a known library list.
class CrashReport : public ::testing::Test {
 protected:
  void SetUp() override {
    // The engine starts first, so that the known list replaces whatever the start-up left in the
    // buffer.
    TYRInitVelko(nullptr, nullptr, 0, 0);
    std::strcpy(CSEHException::c_strLogMsg, kList);
    CSEHException::c_pStrLogMsg = CSEHException::c_strLogMsg + std::strlen(kList);
    *CSEHException::c_pStrLogMsg = '\0';
  }
  void TearDown() override {
    // The buffer outlives the test, so the list is built afresh here.
    CSEHException::InitEventLog();
    TYRTermVelko();
  }
  static constexpr char kList[] = "7F0000001000::00020000::libtyrocr.so::\n";
  TYR_EXCEPTION_POINTERS fault_{TYR_EXCEPTION_ACCESS_VIOLATION, reinterpret_cast<void*>(0x1234)};
};

// Counts the line feeds after the one that ends the "ad : " line, so two address lines give 2. The
// report must contain "ad : ": without it the search restarts at 0 and counts every line.
int AddressLines(const std::string& report) {
  size_t at = report.find("ad : ");
  at = report.find('\n', at);
  int lines = 0;
  for (size_t next; (next = report.find('\n', at + 1)) != std::string::npos; at = next) ++lines;
  return lines;
}

// Calls itself depth times before it reports: Deep(15) puts 16 frames on the stack, more than the
// ten addresses allowed.
__attribute__((noinline)) int Deep(int depth, TYR_EXCEPTION_POINTERS* fault) {
  if (depth == 0) return ExceptionFilter(nullptr, 0, fault);
  int r = Deep(depth - 1, fault);
  asm volatile("" ::: "memory");  // keeps the calls apart
  return r;
}
}  // namespace

TEST_F(CrashReport, FilterReportsFaultsAndPassesOthers) {
  EXPECT_EQ(ExceptionFilter("engine.cpp", 42, &fault_), 1);
  std::string text = CSEHException::GetLogMsg();
  ASSERT_EQ(text.rfind(kList, 0), 0u) << text;
  EXPECT_EQ(text.substr(std::strlen(kList)).rfind("\nengine.cpp(42)\nex : c0000005\nad : 00001234\n", 0), 0u)
      << text;
  // The report leaves the write position at the end of the list, so the next one overwrites it.
  EXPECT_EQ(CSEHException::GetLogMsgPtr(), CSEHException::c_strLogMsg + std::strlen(kList));
  EXPECT_GE(AddressLines(text), 1);

  CSEHException::ClearLogMsg();
  EXPECT_STREQ(CSEHException::GetLogMsg(), kList);

  TYR_EXCEPTION_POINTERS breakpoint{TYR_EXCEPTION_BREAKPOINT, nullptr};
  EXPECT_EQ(ExceptionFilter("engine.cpp", 1, &breakpoint), 0);
  EXPECT_STREQ(CSEHException::GetLogMsg(), kList);  // nothing written
}

TEST_F(CrashReport, AtMostTenAddressesAndNeverPastTheBuffer) {
  EXPECT_EQ(Deep(15, &fault_), 1);
  std::string text = CSEHException::GetLogMsg();
  // With a null file the source position line is left out.
  EXPECT_EQ(text.substr(std::strlen(kList)).rfind("\nex : c0000005\nad : 00001234\n", 0), 0u) << text;
  EXPECT_LE(AddressLines(text), 10);
  EXPECT_GE(AddressLines(text), 3);
  // Each address line: at least 8 lower-case hexadecimal digits.
  std::string frames = text.substr(text.find('\n', text.find("ad : ")) + 1);
  for (size_t at = 0, end; (end = frames.find('\n', at)) != std::string::npos; at = end + 1) {
    std::string line = frames.substr(at, end - at);
    EXPECT_GE(line.size(), 8u) << line;
    EXPECT_EQ(line.find_first_not_of("0123456789abcdef"), std::string::npos) << line;
  }

  std::string longName(3000, 'f');
  EXPECT_EQ(ExceptionFilter(longName.c_str(), 1, &fault_), 1);
  EXPECT_EQ(std::strlen(CSEHException::GetLogMsg()), static_cast<size_t>(CSEHException::kLogSize - 1));
}

TEST_F(CrashReport, RaisingReportRecordsTheCode) {
  // The code differs from the one in fault_, so finding c0000094 below shows that the
  // constructor's code is reported.
  CSEHException fault(TYR_EXCEPTION_INT_DIVIDE_BY_ZERO, &fault_);
  try {
    fault.EventLog(true, "table.cpp", 7);
    ADD_FAILURE() << "no exception";
  } catch (const TYRException& e) {
    EXPECT_EQ(e.No(), 0x7FFFFFFF);
  }
  EXPECT_EQ(TYRGetConstObject()->GetLastExNo(), 0x7FFFFFFF);
  EXPECT_NE(std::string(CSEHException::GetLogMsg()).find("ex : c0000094"), std::string::npos);
}

TEST_F(CrashReport, TranslationCheck) {
  unsigned value = 99;
  EXPECT_EQ(DoHDException0(&value), 0u);
  EXPECT_EQ(value, 0u);
  try {
    DoHDException0(nullptr);
    ADD_FAILURE() << "no exception";
  } catch (const TYRException& e) {
    EXPECT_EQ(e.No(), 0x8558);
  }
  EXPECT_THROW(TransSEHtoCEH(TYR_EXCEPTION_ACCESS_VIOLATION, &fault_), CSEHException);
}
