#include "core/LazyLibrary.h"
#include "testsupport/LogCapture.h"

#include <gtest/gtest.h>

#include <cstring>

namespace
{

CLazyLibrary& Absent()
{
  static CLazyLibrary library("libpemtar-absent.so.0", "Absent");
  return library;
}

} // namespace

LAZY_FORWARD(Absent(), int, pemtar_absent_sum, -7, (int a, int b), (a, b))
LAZY_FORWARD_VOID(Absent(), pemtar_absent_touch, (int* value), (value))

// A library that cannot be loaded: every call gives its failure value or does
// nothing, and the log says why once, however often a function is asked for.
TEST(LazyLibraryTest, AMissingLibraryFailsEachCallAndIsNamedOnce)
{
  int touched = 3;
  for (int i = 0; i < 3; ++i)
  {
    EXPECT_EQ(-7, pemtar_absent_sum(1, 2));
    pemtar_absent_touch(&touched);
  }
  EXPECT_EQ(3, touched);

  testsupport::CLogCapture log;
  ASSERT_TRUE(log.IsOpen());
  CLazyLibrary absent("libpemtar-absent.so.1", "Absent");
  using Function = int (*)(int, int);
  for (const char* name : {"pemtar_absent_sum", "pemtar_absent_sum", "pemtar_absent_other"})
    EXPECT_EQ(nullptr, absent.Resolve<Function>(name)) << name;
  EXPECT_EQ(1u, log.Count("ERROR: Absent: cannot load libpemtar-absent.so.1")) << log.Text();
  EXPECT_FALSE(log.Has("has no")) << log.Text();
}

// A library that loads: its functions resolve to the library's own, and a
// name it lacks gives no function and one ERROR line naming it.
TEST(LazyLibraryTest, APresentLibraryResolvesItsOwnFunctionsAndNamesMissingOnes)
{
  testsupport::CLogCapture log;
  ASSERT_TRUE(log.IsOpen());
  CLazyLibrary zlib("libz.so.1", "zlib");
  using Version = const char* (*)();
  const Version version = zlib.Resolve<Version>("zlibVersion");
  ASSERT_NE(nullptr, version);
  EXPECT_EQ(0, std::strncmp("1.", version(), 2));
  EXPECT_EQ(nullptr, zlib.Resolve<Version>("pemtar_no_such_function"));
  EXPECT_EQ(1u, log.Count("ERROR: zlib: libz.so.1 has no pemtar_no_such_function")) << log.Text();
  EXPECT_FALSE(log.Has("cannot load")) << log.Text();
}

namespace
{

int openedCalls = 0;
void* openedHandle = nullptr;

void Opened(void* handle)
{
  ++openedCalls;
  openedHandle = handle;
}

} // namespace

// The open hook runs once, with the handle, before the first function is
// handed out; a library that cannot be opened never runs it.
TEST(LazyLibraryTest, TheOpenHookRunsOnceBeforeTheFirstFunction)
{
  CLazyLibrary absent("libpemtar-absent.so.2", "Absent", Opened);
  EXPECT_FALSE(absent.Open());
  EXPECT_EQ(0, openedCalls);

  CLazyLibrary zlib("libz.so.1", "zlib", Opened);
  using Version = const char* (*)();
  EXPECT_NE(nullptr, zlib.Resolve<Version>("zlibVersion"));
  EXPECT_EQ(1, openedCalls);
  EXPECT_NE(nullptr, openedHandle);
  EXPECT_TRUE(zlib.Open());
  EXPECT_EQ(1, openedCalls);
}
