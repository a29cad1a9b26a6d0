// The figure bridge against stand-in recognisers that the build makes. The
// bridge looks for its library beside the module that holds it (here the
// test program), so each test puts the stand-in it needs there and takes it
// away again, under a lock file that keeps the tests of this program apart.
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <thread>
#include <vector>

#include "engine/figure/RecogFig.h"
#include "engine/tests/engine_fixture.h"
#include "platform/dynload.h"
#include "platform/folders.h"

namespace {
using namespace enginetest;
namespace fs = std::filesystem;

// A native engine without a language (image, layout and tables only) on
// the test thread, with a page set.
class FigureBridge : public ::testing::Test {
 protected:
  void SetUp() override {
    folder = platform::GetModuleFolder(reinterpret_cast<const void*>(&RecogFig::kLibraryFile));
    ASSERT_FALSE(folder.empty());
    lockFd = ::open((folder + "/libtyrfig.lock").c_str(), O_CREAT | O_RDWR | O_CLOEXEC, 0600);
    ASSERT_GE(lockFd, 0);
    ASSERT_EQ(::flock(lockFd, LOCK_EX), 0);
    fs::remove(Target());
    handle = TYR::TYREngineCreator().GetEngine(TYR_LANG_NONE, TYR_ENGINE_VERSION);
    engine = dynamic_cast<IEngineImp*>(handle);
    ASSERT_NE(engine, nullptr);
    mem = engine->GetMemory();
    if (RecogFig::tyrfig_lib_handle != nullptr) GTEST_SKIP() << "a figure library was loaded by an earlier test of this process";
    page = TYRCreateDIBArea(mem, 200, 120, 24);
    page->biXPelsPerMeter = page->biYPelsPerMeter = 11811;
    Fill24(page, [](int x, int y) { return x > 40 && x < 160 && y > 30 && y < 90 ? 0u : 0xFFFFFFu; });
    std::u16string text;
    ASSERT_EQ(CodeOf([&] { engine->SetBmp(page, nullptr); }, &text), -1) << std::string(text.begin(), text.end());
  }
  void TearDown() override {
    if (handle != nullptr) EXPECT_EQ(TYR::TYREngineCreator::ReleaseEngine(handle), 0);
    TYR2MemFree(page);
    fs::remove(Target());
    ::flock(lockFd, LOCK_UN);
    ::close(lockFd);
  }
  std::string Target() const { return folder + "/" + RecogFig::kLibraryFile; }
  void Place(const char* variant) {
    fs::copy_file(std::string(std::getenv("TYR_BINARY_DIR")) + "/standin/libtyrfig_" + variant + ".so", Target(),
                  fs::copy_options::overwrite_existing);
  }
  template <class T>
  T Standin(const char* name) {
    void* p = platform::GetProcAddress(RecogFig::tyrfig_lib_handle, name);
    EXPECT_NE(p, nullptr) << name;
    return reinterpret_cast<T>(p);
  }
  short* Recognise(tagTYR_Rect rect) { return fig.Recog(&engine->GetMng(), engine->GetImage(), &rect); }

  TYR::TYREngine* handle = nullptr;
  IEngineImp* engine = nullptr;
  IMem* mem = nullptr;
  std::string folder;
  int lockFd = -1;
  BITMAPINFOHEADER* page = nullptr;
  RecogFig fig;
};

// Without the library a call is a warning and the next call looks again;
// once it is there, the shapes come back, the colour samplers were handed
// over, the manager's switches are back, and freeing goes to the library.
TEST_F(FigureBridge, AbsentLibraryWarnsAndTheNextCallLoadsIt) {
  for (int attempt = 0; attempt < 2; ++attempt) {
    std::u16string text;
    int code = CodeOf([&] { Recognise({0, 0, 10, 10}); }, &text);
    EXPECT_EQ(code, 0x40000000);
    EXPECT_NE(text.find(u"RecogFig::Recog - 2"), std::u16string::npos);
    EXPECT_EQ(RecogFig::tyrfig_lib_handle, nullptr);
  }
  EXPECT_THROW(Recognise({0, 0, 10, 10}), TYRWarning);
  // Freeing while no library was ever loaded uses the engine's own free.
  EXPECT_EQ(CodeOf([&] { engine->FreeFigInf(reinterpret_cast<short*>(DoMemAlloc0(32))); }), -1);
  EXPECT_EQ(CodeOf([&] { engine->FreeFigInf(nullptr); }), 2);
  EXPECT_EQ(CodeOf([&] { fig.Recog(&engine->GetMng(), nullptr, nullptr); }), 17);

  Place("good");
  short* info = Recognise({40, 30, 160, 90});
  ASSERT_NE(info, nullptr);
  const std::vector<short> shapes(info, info + 6);
  EXPECT_EQ(shapes, (std::vector<short>{3, 1, 40, 30, 160, 90}));
  EXPECT_EQ(Standin<int (*)()>("StandinLastWidth")(), 200);
  EXPECT_EQ(Standin<void* (*)()>("StandinFromImage")(), reinterpret_cast<void*>(&IEngineImp::GetColorFromImage));
  EXPECT_EQ(Standin<void* (*)()>("StandinFromRect")(), reinterpret_cast<void*>(&IEngineImp::GetColorFromRect));
  EXPECT_FALSE(engine->GetMng().m_bBiLevelPalette);
  EXPECT_TRUE(engine->GetMng().m_bCurrentImage);
  engine->FreeFigInf(info);
  EXPECT_EQ(Standin<int (*)()>("StandinFrees")(), 1);

  // A library error is thrown with its code and leaves the bridge usable.
  std::u16string text;
  EXPECT_EQ(CodeOf([&] { Recognise({-1, 0, 10, 10}); }, &text), 77);
  EXPECT_NE(text.find(u"RecogFig::Recog - 3"), std::u16string::npos);
  EXPECT_FALSE(RecogFig::c_bActive);
  info = Recognise({1, 2, 3, 4});
  ASSERT_NE(info, nullptr);
  fig.Free(info);
  EXPECT_EQ(Standin<int (*)()>("StandinFrees")(), 2);
}

// The colour entry is one of the three the bridge needs: without it the
// library stays loaded but every call, freeing included, is the warning.
TEST_F(FigureBridge, LibraryWithoutTheColourEntryIsUnusable) {
  Place("nocolour");
  EXPECT_EQ(CodeOf([&] { Recognise({0, 0, 10, 10}); }), 0x40000000);
  EXPECT_NE(RecogFig::tyrfig_lib_handle, nullptr);
  EXPECT_FALSE(RecogFig::c_bInited);
  EXPECT_EQ(CodeOf([&] { Recognise({0, 0, 10, 10}); }), 0x40000000);
  auto* block = static_cast<short*>(std::malloc(8));
  EXPECT_EQ(CodeOf([&] { fig.Free(block); }), 0x40000000);
  std::free(block);
  EXPECT_FALSE(RecogFig::c_bActive);
}

// Engines on several threads recognise figures one at a time.
TEST_F(FigureBridge, OneFigureRecognitionAtATimeInTheProcess) {
  Place("good");
  // The page's binary form is made here, on the engine's own thread.
  ASSERT_NE(engine->GetImage()->GetBinaryImage(), nullptr);
  std::vector<std::thread> threads;
  std::atomic<int> done{0};
  for (int t = 0; t < 4; ++t)
    threads.emplace_back([&] {
      RecogFig own;
      TYRMng mng;
      for (int i = 0; i < 5; ++i) {
        tagTYR_Rect rect{0, 0, 10, 10};
        short* info = own.Recog(&mng, engine->GetImage(), &rect);
        own.Free(info);
        ++done;
      }
    });
  for (auto& t : threads) t.join();
  EXPECT_EQ(done.load(), 20);
  EXPECT_EQ(Standin<int (*)()>("StandinCalls")(), 20);
  EXPECT_EQ(Standin<int (*)()>("StandinMaxActive")(), 1);
  EXPECT_EQ(Standin<int (*)()>("StandinFrees")(), 20);
}
}  // namespace
