/*
 * Checks how CSectionLoader counts the users of a shared library, how it holds back a library
 * released with delayed unload, and how DllDynamic wrappers build on it. The suite compiles three
 * tiny libraries with gcc once; the tests then ask the dynamic loader itself whether a file is
 * still mapped, besides checking what the section loader returns. The loader is a singleton and
 * the clock offset is global, so SetUp starts from offset zero and TearDown clears both.
 */
#include "platform/win32/SectionLoader.h"
#include "core/SystemClock.h"
#include "platform/win32/DynamicDll.h"
#include "platform/win32/LibraryLoader.h"
#include "testsupport/LogCapture.h"
#include "testsupport/TempFolder.h"
#include "testsupport/ToolRunner.h"

#include <gtest/gtest.h>

#include <dlfcn.h>
#include <memory>
#include <string>

namespace
{

using testsupport::CTempFolder;

// Small libraries made with the compiler for this run.
class SectionLoaderTest : public ::testing::Test
{
protected:
  static void SetUpTestSuite()
  {
    s_folder = std::make_unique<CTempFolder>("pemtar-sectionloader");
    if (!testsupport::HaveTool("gcc"))
      return;
    for (const char* name : {"liba", "libb", "libc"})
    {
      const std::string source = s_folder->Write(std::string(name) + ".c",
                                                 "int pemtar_answer(void) { return 42; }\n");
      const std::string target = s_folder->Path(std::string(name) + ".so");
      if (testsupport::RunTool({"gcc", "-shared", "-fPIC", "-o", target, source}) != 0)
        return;
    }
    // Reached only when all three libraries were built; an early return above leaves the flag
    // false and SetUp skips the tests.
    s_built = true;
  }
  static void TearDownTestSuite() { s_folder.reset(); }

  void SetUp() override
  {
    if (!s_built)
      GTEST_SKIP() << "gcc could not build the test libraries";
    VrinThreads::test::SetSystemClockOffset(0);
  }
  void TearDown() override
  {
    // The singleton outlives each test, so a load left behind, for instance after a failed ASSERT,
    // would distort the next test, which uses the same files.
    CSectionLoader::GetInstance().UnloadAll();
    VrinThreads::test::SetSystemClockOffset(0);
  }

  static std::string Lib(const char* name) { return s_folder->Path(std::string(name) + ".so"); }
  // Whether the dynamic loader still has the file mapped.
  static bool Mapped(const std::string& path)
  {
    // RTLD_NOLOAD yields a handle only if the file is already loaded, but that handle is a new
    // reference. Without the dlclose below, the probe itself would keep the library mapped.
    void* handle = dlopen(path.c_str(), RTLD_LAZY | RTLD_NOLOAD);
    if (!handle)
      return false;
    dlclose(handle);
    return true;
  }
  // Sets the whole offset: a second call replaces the first and does not add to it.
  static void AdvanceClock(unsigned int ms) { VrinThreads::test::SetSystemClockOffset(ms); }

  static inline std::unique_ptr<CTempFolder> s_folder;
  static inline bool s_built = false;
};

TEST_F(SectionLoaderTest, NamesDifferingInCaseShareOneCountedLoad)
{
  CSectionLoader& loader = CSectionLoader::GetInstance();
  const std::string path = Lib("liba");
  std::string shouted = path;
  // The folder is upper-cased too, so on a case-sensitive file system no such file exists and only
  // a match among the loaded names can give the same pointer.
  for (char& c : shouted)
    c = static_cast<char>(toupper(static_cast<unsigned char>(c)));

  LibraryLoader* first = loader.LoadDLL(path, false, false);
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(loader.LoadDLL(shouted, false, false), first); // never asks the file system
  EXPECT_TRUE(Mapped(path));

  loader.UnloadDLL(path);
  EXPECT_TRUE(Mapped(path)) << "one user is left";
  loader.UnloadDLL(shouted);
  EXPECT_FALSE(Mapped(path));

  loader.UnloadDLL(path); // never loaded now: nothing happens
  EXPECT_EQ(loader.LoadDLL("", false, false), nullptr);
  EXPECT_EQ(loader.LoadDLL(s_folder->Path("missing.so"), false, false), nullptr);
}

TEST_F(SectionLoaderTest, DelayedUnloadKeepsTheLibraryForThirtySeconds)
{
  CSectionLoader& loader = CSectionLoader::GetInstance();
  const std::string path = Lib("liba");
  testsupport::CLogCapture log;

  // The second argument asks for the delay; with false, as in the test above, the last UnloadDLL
  // unmaps at once.
  LibraryLoader* handle = loader.LoadDLL(path, true, false);
  ASSERT_NE(handle, nullptr);
  loader.UnloadDLL(path);
  EXPECT_TRUE(Mapped(path));

  // Back before it is due: the same load, no new one.
  log.TakeText();
  EXPECT_EQ(loader.LoadDLL(path, true, false), handle);
  EXPECT_EQ(log.TakeText().find("SECTION:LoadDLL"), std::string::npos);

  loader.UnloadDLL(path);
  const unsigned int released = VrinThreads::SystemClockMillis();
  AdvanceClock(25000);
  loader.UnloadDelayed();
  EXPECT_TRUE(Mapped(path)) << "not due yet";
  // The clock already includes the 25000, so subtracting that and the release time leaves the real
  // time spent since. With 3 ms spent the offset becomes 30000 + 3 + 50 = 30053, which is past the
  // due time.
  AdvanceClock(30000 + (VrinThreads::SystemClockMillis() - 25000 - released) + 50);
  loader.UnloadDelayed();
  EXPECT_FALSE(Mapped(path));
  EXPECT_TRUE(log.Has("SECTION:UnloadDelayed(DLL: " + path + ")"));
}

TEST_F(SectionLoaderTest, DueLibrariesLeaveOneACall)
{
  CSectionLoader& loader = CSectionLoader::GetInstance();
  const char* const names[] = {"liba", "libb", "libc"};
  for (const char* name : names)
  {
    ASSERT_NE(loader.LoadDLL(Lib(name), true, false), nullptr);
    loader.UnloadDLL(Lib(name));
  }
  // Puts all three past their thirty seconds together, so what the loop sees is the limit of one
  // unload per call: two stay mapped after the first call, one after the second, none after the
  // third. Which one goes first is not checked.
  AdvanceClock(31000);
  for (int call = 1; call <= 3; ++call)
  {
    loader.UnloadDelayed();
    int mapped = 0;
    for (const char* name : names)
      mapped += Mapped(Lib(name)) ? 1 : 0;
    EXPECT_EQ(mapped, 3 - call) << "after call " << call;
  }
}

// A wrapper of the test library.
class DllAnswer : public DllDynamic
{
public:
  // Only the pointer to the symbol name is kept, so the string must outlive the wrapper; the tests
  // pass literals.
  DllAnswer(const std::string& file, const char* symbol) : DllDynamic(file, false), m_symbol(symbol)
  {}
  // Callable only between a successful Load and the Unload, since m_answer starts out null.
  int answer() { return m_answer(); }

protected:
  // A false result makes Load fail, which the pemtar_missing case below relies on.
  bool ResolveExports() override { return ResolveExport(m_symbol, m_answer); }

private:
  const char* m_symbol;
  int (*m_answer)() = nullptr;
};

TEST_F(SectionLoaderTest, WrappersResolveByNameAndReleaseOnFailure)
{
  const std::string path = Lib("libb");
  testsupport::CLogCapture log;
  {
    DllAnswer wrapper(path, "pemtar_answer");
    ASSERT_TRUE(wrapper.Load());
    EXPECT_TRUE(wrapper.IsLoaded());
    EXPECT_EQ(wrapper.answer(), 42);
    EXPECT_FALSE(wrapper.EnableDelayedUnload(true)) << "refused while loaded";

    DllAnswer second(path, "pemtar_answer");
    ASSERT_TRUE(second.Load());
    second.Unload();
    EXPECT_FALSE(second.IsLoaded());
    EXPECT_TRUE(Mapped(path));
    EXPECT_TRUE(second.EnableDelayedUnload(false));
  }
  EXPECT_FALSE(Mapped(path)) << "the destructor unloads";

  // The file itself loads and only the symbol is missing, so Load has to give its reference back
  // before it reports failure.
  DllAnswer broken(path, "pemtar_missing");
  EXPECT_FALSE(broken.Load());
  EXPECT_FALSE(broken.IsLoaded());
  EXPECT_FALSE(Mapped(path));
  EXPECT_TRUE(log.Has("Unable to resolve exports from dll " + path));

  DllAnswer absent(s_folder->Path("absent.so"), "pemtar_answer");
  EXPECT_FALSE(absent.Load());
}

} // namespace
