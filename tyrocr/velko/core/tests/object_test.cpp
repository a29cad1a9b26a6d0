/*
 * Checks the object root and the helpers around it: writing objects to XML and reading them back,
 * reference counting, lock flags and one-time initialisation. Sample is the object that travels
 * through Serialize and Deserialize, which call its ToXml and FromXml. Tests that touch files use
 * a fixture with a folder of its own and reduce a read to an error code, 0 meaning success. The
 * counting and locking tests use real threads, so the order of start, release and join matters in
 * them.
 */
#include <sys/resource.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <string>
#include <thread>

#include <gtest/gtest.h>

#include "platform/files.h"
#include "platform/folders.h"
#include "platform/system.h"
#include "thread_fixture.h"
#include "velko/core/IReference.h"
#include "velko/core/ISharingCtl.h"
#include "velko/core/ITYRConst.h"
#include "velko/core/TYRException.h"
#include "velko/core/TYRObject.h"
#include "velko/core/TYRThreadBlock.h"
#include "velko/core/TYRXml.h"

namespace {
// A small engine object with a name, a number and a child element.
class Sample : public TYRObject {
 public:
  std::u16string name;
  long long number = 0;
  std::u16string note;

  // Appends one element to the parent and returns it. The note goes into a child element, so a
  // round trip also covers nesting.
  void* ToXml(void* parent, const char16_t* elementName) const override {
    TYRXmlNode* node = TYRXml::AppendElement(parent, elementName, "Sample");
    TYRXml::AddAttribute(node, "name", name);
    TYRXml::AddAttribute(node, "number", number);
    TYRXmlNode* child = TYRXml::AppendElement(node, u"Note", nullptr);
    TYRXml::AddAttribute(child, "text", note);
    return node;
  }
  // Reads the names that ToXml writes, so the two must change together. A missing number becomes
  // -1. The child may be absent, as in the sixteen-level document below, so GetAttribute is handed
  // a null node there.
  void FromXml(void* element) override {
    TYRXmlNode* node = static_cast<TYRXmlNode*>(element);
    name = TYRXml::GetAttribute(node, "name");
    number = TYRXml::GetAttributeInt(node, "number", -1);
    note = TYRXml::GetAttribute(node->first_node("Note"), "text");
  }
};

// Gives each test a private folder on top of the thread set-up. The folder is removed before the
// base class tears the thread down, the reverse of the order in SetUp.
class VelkoObjectTest : public SetUpThread {
 protected:
  void SetUp() override {
    SetUpThread::SetUp();
    dir_ = platform::CreateUniqueFolder(platform::GetPrivateTempFolder(), "tyrobject-");
    ASSERT_FALSE(dir_.empty());
  }
  void TearDown() override {
    platform::DeleteTree(dir_);
    SetUpThread::TearDown();
  }
  // Returns the full path, so a call can stand directly as the argument of a read.
  std::string Write(const std::string& name, const std::string& bytes) {
    std::string path = dir_ + "/" + name;
    EXPECT_TRUE(platform::WriteFileAtomic(path, bytes));
    return path;
  }
  // Turns a read into a number: 0 when it succeeds, otherwise the code of the TYRException. An
  // exception of another type is not caught and fails the test.
  int DeserializeCode(const std::string& path) {
    Sample s;
    try {
      s.Deserialize(path.c_str());
    } catch (const TYRException& e) {
      return e.No();
    }
    return 0;
  }
  std::string dir_;
};
}  // namespace

TEST_F(VelkoObjectTest, RootRefusesToClone) {
  TYRObject* o = new TYRObject();
  EXPECT_EQ(o->GetMemory(), TYRThreadBlock::m_pMem);
  // The refusal is thrown as a plain narrow text, so a handler for TYRException would miss it.
  try {
    o->Clone();
    ADD_FAILURE() << "no exception";
  } catch (const char* text) {
    EXPECT_STREQ(text, "not supported TYRObject::Clone.");
  }
  delete o;
}

TEST_F(VelkoObjectTest, SerializeWritesValidXmlThatReadsBack) {
  Sample out;
  // The low byte of U+4E3C is 3C, the code of '<', and that of U+4E26 in the note is 26, the code
  // of '&'. A parser that looks at one byte of a wide character would take them for markup. The
  // quotes and <&> test the escaping.
  out.name = u"丼と\"引用\" <&>";  // U+4E3C ends a text in the wide parser
  out.number = -42;
  out.note = u"並";
  std::string path = dir_ + "/sample.xml";
  out.Serialize(path.c_str());

  std::string bytes;
  ASSERT_TRUE(platform::ReadWholeFile(path, &bytes));
  EXPECT_EQ(bytes.rfind("<?xml version=\"1.0\" encoding=\"UTF-8\"?>", 0), 0u) << bytes;
  EXPECT_NE(bytes.find("<!-- Lumidesk -->"), std::string::npos);
  // An independent parser judges the file, so an error shared by writer and reader cannot hide.
  // The test needs xmllint to be installed; exit status 0 means the document is well formed.
  int pid = platform::SpawnProcess({"xmllint", "--noout", path});
  ASSERT_GT(pid, 0);
  EXPECT_EQ(platform::WaitProcess(pid), 0);

  Sample in;
  in.Deserialize(path.c_str());
  EXPECT_EQ(in.name, out.name);
  EXPECT_EQ(in.number, -42);
  EXPECT_EQ(in.note, u"並");
}

TEST_F(VelkoObjectTest, DeserializeAcceptsBomAndCrLf) {
  const std::string body = "<?xml version=\"1.0\"?>\r\n<!-- c -->\r\n<Sample name=\"a\r\nb\" number=\"3\">\r\n"
                           "<Note text=\"n\"/></Sample>\r\n";
  Sample s;
  s.Deserialize(Write("bom.xml", "\xEF\xBB\xBF" + body).c_str());
  // The CR LF inside the attribute value arrives as a single line feed.
  EXPECT_EQ(s.name, u"a\nb");
  EXPECT_EQ(s.number, 3);
  EXPECT_EQ(s.note, u"n");
}

TEST_F(VelkoObjectTest, DeserializeRefusesWhatIsNotXml) {
  // Each document breaks one rule: a declaration in capitals, a blank before the declaration, a
  // wrong end tag, no root element, no content.
  const struct {
    const char* name;
    std::string bytes;
    int code;
  } cases[] = {
      {"caps.xml", "<?XML version=\"1.0\"?><Sample/>", 0x10003},
      {"blank.xml", " <?xml version=\"1.0\"?><Sample/>", 0x10003},
      {"broken.xml", "<?xml version=\"1.0\"?><Sample><Note></Sample>", 0x10003},
      {"noroot.xml", "<?xml version=\"1.0\"?>", 0x10003},
      {"empty.xml", "", 0x10003},
  };
  for (const auto& c : cases) EXPECT_EQ(DeserializeCode(Write(c.name, c.bytes)), c.code) << c.name;
  // A missing file gives the same code as a malformed one, so the code alone does not tell them
  // apart.
  EXPECT_EQ(DeserializeCode(dir_ + "/missing.xml"), 0x10003);
  EXPECT_EQ(TYRGetConstObject()->GetLastExNo(), 0x10003);
}

// The parser recurses once a level: a document nested deeper than any
// object writes is refused before it is parsed (50,000 levels would pass
// the stack), whatever hides the nesting.
TEST_F(VelkoObjectTest, DeeplyNestedDocumentsAreRefusedBeforeParsing) {
  // Puts the given number of start tags before the inner text and as many end tags after it, so 2
  // levels give two nested Sample elements.
  auto nested = [](int levels, const std::string& inner = "") {
    std::string t = "<?xml version=\"1.0\"?>";
    for (int i = 0; i < levels; ++i) t += "<Sample>";
    t += inner;
    for (int i = 0; i < levels; ++i) t += "</Sample>";
    return t;
  };
  EXPECT_EQ(DeserializeCode(Write("deep.xml", nested(50000))), 0x10003);
  // These two fix the limit: 16 levels are read and 17 are refused.
  EXPECT_EQ(DeserializeCode(Write("seventeen.xml", nested(17))), 0x10003);
  EXPECT_EQ(DeserializeCode(Write("sixteen.xml", nested(16))), 0);

  // An empty-element tag adds no level: with <d/> inside three elements the text passes, with
  // <d></d> it reaches level 4 and fails. Tags inside comments, CDATA sections and processing
  // instructions do not count. In the last case two stray end tags would bring a plain counter to
  // -2, and the four open elements would then reach just 2 instead of 4.
  const struct {
    std::string text;
    bool within;  // at most 3 levels
  } cases[] = {
      {"<a><b/><b x='/'><c>t</c></b></a>", true},
      {"<a><b><c><d/></c></b></a>", true},
      {"<a><b><c><d></d></c></b></a>", false},
      {"<a x=\"/>\"><b x='/>'><c><d>", false},               // "/>" inside values closes nothing
      {"<a><!-- <b><c><d> --><![CDATA[<b><c><d>]]><?p <b><c><d> ?></a>", true},
      {"<!DOCTYPE a [<!ELEMENT a ANY>]><a><b><c></c></b></a>", true},
      {"<!x [><a><b><c><d>]>", false},  // only a real DOCTYPE has a bracketed subset
      {"<a></a></a></a><b><c><d><e>", false},  // stray end tags do not go below zero
  };
  for (const auto& c : cases) EXPECT_EQ(TYRXml::WithinDepth(c.text.c_str(), 3), c.within) << c.text;
}

// Cut or damaged documents are refused with 0x10003 (or read), never read
// beyond the text.
TEST_F(VelkoObjectTest, DamagedDocumentsAreRefusedSafely) {
  Sample out;
  out.name = u"x&y";
  out.number = 7;
  out.note = u"並";
  const std::string whole = dir_ + "/whole.xml";
  out.Serialize(whole.c_str());
  std::string bytes;
  ASSERT_TRUE(platform::ReadWholeFile(whole, &bytes));
  // Tries each prefix, from the empty text to one byte short of the whole. Either result is
  // accepted, because a cut that spares the root element may still leave a readable document.
  for (size_t cut = 0; cut < bytes.size(); ++cut) {
    int code = DeserializeCode(Write("cut.xml", bytes.substr(0, cut)));
    EXPECT_TRUE(code == 0 || code == 0x10003) << cut << ": " << code;
  }
  // The texts stop inside a value, comment, CDATA section, document type or instruction, or hold a
  // character reference without digits, one beyond the Unicode range, one to a surrogate, an
  // unquoted value, or a UTF-8 character lacking its third byte.
  const char* const damaged[] = {
      "<?xml ?><Sample name=\"", "<?xml ?><!--", "<?xml ?><![CDATA[", "<?xml ?><!DOCTYPE a [<!ELEMENT",
      "<?xml ?><Sample>&#", "<?xml ?><Sample>&#x110000;</Sample>", "<?xml ?><Sample name='&#xD800;'/>",
      "<?xml ?><?pi", "<?xml ?><Sample a=1/>", "<?xml ?><Sample><Note text=\"\xE3\x81\"/></Sample>"};
  for (const char* text : damaged) {
    int code = DeserializeCode(Write("damaged.xml", text));
    EXPECT_TRUE(code == 0 || code == 0x10003) << text << ": " << code;
  }
}

TEST_F(VelkoObjectTest, NullPathRaisesCodeTwo) {
  Sample s;
  // Step 0 writes and step 1 reads; both must refuse a null path with the same code and text.
  for (int step = 0; step < 2; ++step) {
    try {
      step == 0 ? s.Serialize(nullptr) : s.Deserialize(nullptr);
      ADD_FAILURE() << "no exception";
    } catch (const TYRException& e) {
      EXPECT_EQ(e.No(), 2);
      EXPECT_EQ(std::u16string(e.ToString()), u"file name of xml must be specified.");
    }
  }
}

namespace {
// Counts destructor runs in a counter outside the object, which can still be read once the object
// is gone. A copy shares the counter.
struct Counted : IReference {
  explicit Counted(std::atomic<int>* deaths) : deaths_(deaths) {}
  ~Counted() override { ++*deaths_; }
  std::atomic<int>* deaths_;
};
}  // namespace

TEST_F(VelkoObjectTest, ReleaseRefDeletesAtZero) {
  std::atomic<int> deaths{0};
  // Null gives -85, which cannot be mistaken for the 0 that reports a deletion.
  EXPECT_EQ(IReference::ReleaseRef(nullptr), -85);
  Counted* fresh = new Counted(&deaths);
  EXPECT_EQ(IReference::ReleaseRef(fresh), 0);
  EXPECT_EQ(deaths, 1);

  Counted* shared = new Counted(&deaths);
  // A new object already has one holder. GetRef makes it two, so the first release returns 1 and
  // deletes nothing.
  shared->GetRef();
  EXPECT_EQ(IReference::ReleaseRef(shared), 1);
  EXPECT_EQ(deaths, 1);

  // Many holders on several threads: exactly one release deletes.
  for (int i = 0; i < 399; ++i) shared->GetRef();
  std::thread t[4];
  for (auto& th : t)
    th = std::thread([shared] {
      for (int i = 0; i < 100; ++i) IReference::ReleaseRef(shared);
    });
  for (auto& th : t) th.join();
  EXPECT_EQ(deaths, 2);

  // Deleting a referenced object is reported, not thrown.
  Counted* misused = new Counted(&deaths);
  misused->GetRef();
  delete misused;
  EXPECT_EQ(deaths, 3);

  // A copy is a new object with one holder; assignment keeps the counts.
  Counted* original = new Counted(&deaths);
  original->GetRef();
  Counted* copy = new Counted(*original);
  EXPECT_EQ(copy->RefCount(), 1);
  *copy = *original;
  EXPECT_EQ(copy->RefCount(), 1);
  // The original still has two holders after being copied and assigned from, so it takes two
  // releases to delete it.
  EXPECT_EQ(original->RefCount(), 2);
  EXPECT_EQ(IReference::ReleaseRef(copy), 0);
  EXPECT_EQ(deaths, 4);
  EXPECT_EQ(IReference::ReleaseRef(original), 1);
  EXPECT_EQ(IReference::ReleaseRef(original), 0);
  EXPECT_EQ(deaths, 5);
}

TEST(VelkoLockFlags, EnterNeverWaits) {
  bool flag = false;
  EXPECT_TRUE(TYRObject::EnterCritical(&flag));
  EXPECT_TRUE(flag);
  // A flag that is already taken makes the call return false at once instead of waiting.
  EXPECT_FALSE(TYRObject::EnterCritical(&flag));
  TYRObject::ReleaseCritical(&flag);
  EXPECT_FALSE(flag);
}

TEST(VelkoLockFlags, WaiterWakesSoonAfterReleaseWithoutSpinning) {
  using Clock = std::chrono::steady_clock;
  bool flag = false;
  // The flag is taken before the other thread starts, so the wait below begins on a held lock. The
  // release comes from a different thread than the one that took it.
  ASSERT_TRUE(TYRObject::EnterCritical(&flag));
  Clock::time_point released;
  std::thread holder([&] {
    std::this_thread::sleep_for(std::chrono::milliseconds(250));
    // The time is stamped before the release, so the measured delay includes the release itself.
    // It is compared after the join, when the other thread has finished writing it.
    released = Clock::now();
    TYRObject::ReleaseCritical(&flag);
  });
  rusage before{}, after{};
  getrusage(RUSAGE_THREAD, &before);
  TYRObject::WaitForCritical(&flag);
  Clock::time_point got = Clock::now();
  getrusage(RUSAGE_THREAD, &after);
  holder.join();
  // A finished wait leaves the flag set: the waiter now owns it and has to release it.
  EXPECT_TRUE(flag);
  EXPECT_LT(got - released, std::chrono::milliseconds(100));
  // User and system time of this thread alone, in microseconds. Spinning through the 250 ms wait
  // would cost about 250000, far above the limit of 50000.
  long cpuUs = (after.ru_utime.tv_sec - before.ru_utime.tv_sec) * 1000000L +
               (after.ru_utime.tv_usec - before.ru_utime.tv_usec) +
               (after.ru_stime.tv_sec - before.ru_stime.tv_sec) * 1000000L +
               (after.ru_stime.tv_usec - before.ru_stime.tv_usec);
  EXPECT_LT(cpuUs, 50000) << "the waiter burned processor time";
  TYRObject::ReleaseCritical(&flag);
}

namespace {
bool g_lock = false;
bool g_ready = false;
// Passes the two outside flags to the base class, counts the runs of Initialize and lets the test
// choose how each one ends.
struct Shared : ISharingCtl {
  Shared() : ISharingCtl(&g_lock, &g_ready) {}
  int calls = 0;
  int outcome = 0;  // 0 fail, 1 succeed, 2 throw
  bool Initialize() override {
    ++calls;
    if (outcome == 2) throw TYRException(9);
    return outcome == 1;
  }
};
}  // namespace

TEST_F(VelkoObjectTest, SharingCtlRetriesUntilInitialised) {
  Shared s;
  EXPECT_FALSE(s.Get());
  // A failed or throwing initialisation must give the lock back, or the next Get would find it
  // held.
  EXPECT_FALSE(g_lock);
  s.outcome = 2;
  EXPECT_THROW(s.Get(), TYRException);
  EXPECT_FALSE(g_lock);
  EXPECT_FALSE(g_ready);
  s.outcome = 1;
  EXPECT_TRUE(s.Get());
  // A successful Get returns with the lock held, so each one needs a matching Release.
  EXPECT_TRUE(g_lock);
  EXPECT_TRUE(g_ready);
  s.Release();
  EXPECT_TRUE(s.Get());  // ready: no second initialisation
  // Three runs for four calls of Get: one failed, one threw, one succeeded, and the last call
  // found the ready flag set.
  EXPECT_EQ(s.calls, 3);
  s.Release();
  EXPECT_FALSE(g_lock);
}
