/*
 * Tests Win32DllLoader as a single object and LoadedLibraryRegistry as the table through which
 * callers share loaders. The suite compiles one library into vrinbin/system below a temporary
 * folder, and SetUp points the special paths there so that a search by bare name finds it. Acquire
 * finds or creates a loader and counts a user, Release drops one and unloads with the last, and
 * Mapped confirms that the file has really left the process.
 */
#include "platform/win32/Win32DllLoader.h"
#include "platform/win32/LoadedLibraryRegistry.h"
#include "testsupport/VfsWiring.h"

#include "filesystem/protocols/ProtocolRegistration.h"
#include "filesystem/protocols/SpecialProtocol.h"
#include "testsupport/LogCapture.h"
#include "testsupport/TempFolder.h"
#include "testsupport/ToolRunner.h"

#include <gtest/gtest.h>

#include <dlfcn.h>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace
{

using testsupport::CTempFolder;

class Win32DllLoaderTest : public ::testing::Test
{
protected:
  static void SetUpTestSuite()
  {
    testsupport::WireVfs();
    s_folder = std::make_unique<CTempFolder>("pemtar-dllloader");
    if (!testsupport::HaveTool("gcc"))
      return;
    // Made beforehand, because gcc does not create the folder of its output file.
    std::filesystem::create_directories(s_folder->Root() / "vrinbin/system");
    const std::string source = s_folder->Write("answer.c",
                                               "int pemtar_answer(void) { return 42; }\n");
    s_built = testsupport::RunTool({"gcc", "-shared", "-fPIC", "-o",
                                    s_folder->Path("vrinbin/system/libanswer.so"), source}) == 0;
  }
  static void TearDownTestSuite() { s_folder.reset(); }

  void SetUp() override
  {
    if (!s_built)
      GTEST_SKIP() << "gcc could not build the test library";
    CSpecialPaths::SetVrinBinPath(s_folder->Folder() + "vrinbin/");
    CSpecialPaths::SetVrinPath(s_folder->Folder() + "vrin/");
  }
  void TearDown() override
  {
    // The special paths are shared by the whole process, and the folder they name is deleted after
    // the suite, so they must not stay set for other tests.
    CSpecialPaths::SetVrinBinPath("");
    CSpecialPaths::SetVrinPath("");
  }

  static std::string Library() { return s_folder->Path("vrinbin/system/libanswer.so"); }
  static bool Mapped()
  {
    // A successful probe holds a reference of its own until the dlclose; if it were kept, no later
    // check could see the library unmapped.
    void* handle = dlopen(Library().c_str(), RTLD_LAZY | RTLD_NOLOAD);
    if (!handle)
      return false;
    dlclose(handle);
    return true;
  }

  static inline std::unique_ptr<CTempFolder> s_folder;
  static inline bool s_built = false;
};

TEST(LibraryLoaderNames, NameAndFolderOfTheFileName)
{
  const struct
  {
    const char* file;
    const char* name;
    const char* folder;
  } cases[] = {
      {"libz.so.1", "libz.so.1", ""},
      {"special://vrinbin/system/libcurl.dll", "/libcurl.dll", "special://vrinbin/system"},
      {"C:\\dlls\\codec.dll", "C:\\dlls\\codec.dll", "C:\\dlls"},
      {"/usr/lib/x/libA.so", "/libA.so", "/usr/lib/x"},
  };
  for (const auto& c : cases)
  {
    Win32DllLoader loader(c.file);
    EXPECT_EQ(loader.GetName(), c.name) << c.file;
    EXPECT_EQ(loader.GetPath(), c.folder) << c.file;
    EXPECT_EQ(loader.GetRef(), 1);
    EXPECT_EQ(loader.ModuleHandle(), nullptr);
    EXPECT_FALSE(loader.HasSymbols());
  }
}

TEST_F(Win32DllLoaderTest, LoadsResolvesAndUnloadsByCount)
{
  testsupport::CLogCapture log;
  // Other loaders may already be registered in this process, so the counts are compared with this
  // one.
  const int before = LoadedLibraryRegistry::GetCount();
  LibraryLoader* loader = LoadedLibraryRegistry::Acquire(Library());
  ASSERT_NE(loader, nullptr);
  EXPECT_FALSE(loader->IsSystemDll());
  EXPECT_EQ(LoadedLibraryRegistry::GetCount(), before + 1);
  EXPECT_EQ(LoadedLibraryRegistry::FindByHandle(loader->ModuleHandle()), loader);
  // The lookup ignores case and expects the name as GetName gives it, with the leading slash.
  EXPECT_EQ(LoadedLibraryRegistry::FindByName("/LIBANSWER.SO"), loader);

  void* function = nullptr;
  ASSERT_EQ(loader->ResolveExport("pemtar_answer", &function), 1);
  EXPECT_EQ(reinterpret_cast<int (*)()>(function)(), 42);

  log.TakeText();
  // Any address that is not null will do as a marker: a failed lookup must return 0 and leave the
  // caller's pointer as it was.
  void* untouched = &function;
  void* out = untouched;
  // The false suppresses the log line for a symbol that may be absent; the same call without it,
  // further down, must log.
  EXPECT_EQ(loader->ResolveExport("pemtar_missing", &out, false), 0);
  EXPECT_EQ(out, untouched);
  EXPECT_EQ(log.TakeText().find("Unable to resolve"), std::string::npos);
  EXPECT_EQ(loader->ResolveExport("pemtar_missing", &out), 0);
  EXPECT_EQ(loader->ResolveOrdinal(7, &out), 0);
  EXPECT_EQ(out, untouched);
  const std::string logged = log.TakeText();
  EXPECT_NE(logged.find(
                "Win32DllLoader::ResolveExport - Unable to resolve: /libanswer.so pemtar_missing"),
            std::string::npos);
  EXPECT_NE(logged.find("LibraryLoader::ResolveOrdinal - Unable to resolve 7 in dll /libanswer.so"),
            std::string::npos);

  EXPECT_EQ(LoadedLibraryRegistry::Acquire(Library()), loader);
  EXPECT_EQ(loader->GetRef(), 2);
  // Release takes the pointer by reference and sets it to null only when the last user goes. This
  // copy lets the first Release be compared with loader; after the second one it must not be used.
  LibraryLoader* first = loader;
  LoadedLibraryRegistry::Release(first);
  EXPECT_EQ(first, loader) << "one user is left";
  EXPECT_TRUE(Mapped());
  LoadedLibraryRegistry::Release(loader);
  EXPECT_EQ(loader, nullptr);
  EXPECT_FALSE(Mapped());
  EXPECT_EQ(LoadedLibraryRegistry::GetCount(), before);
}

TEST_F(Win32DllLoaderTest, UnloadAndLoadAgain)
{
  Win32DllLoader loader("special://vrinbin/system/libanswer.so");
  for (int round = 0; round < 2; ++round)
  {
    ASSERT_TRUE(loader.Load());
    // Must not take another reference, or the single Unload below would leave the file mapped.
    EXPECT_TRUE(loader.Load()) << "already loaded";
    EXPECT_TRUE(Mapped());
    loader.Unload();
    EXPECT_EQ(loader.ModuleHandle(), nullptr);
    EXPECT_FALSE(Mapped());
  }
  // Resolving loads on demand.
  void* function = nullptr;
  // No Load was called since the last Unload, so ResolveExport has to map the file itself.
  EXPECT_EQ(loader.ResolveExport("pemtar_answer", &function), 1);
  EXPECT_TRUE(Mapped());
}

TEST_F(Win32DllLoaderTest, BareNamesAreSearchedInTheProgramFoldersAndShared)
{
  LibraryLoader* first = LoadedLibraryRegistry::Acquire("libanswer.so");
  ASSERT_NE(first, nullptr);
  // The loader carries the path at which the search found the file, not the bare name asked for.
  EXPECT_EQ(first->GetFileName(), "special://vrinbin/system/libanswer.so");

  // Found again through the search, it must count the second user.
  LibraryLoader* second = LoadedLibraryRegistry::Acquire("libanswer.so");
  ASSERT_EQ(second, first);
  LoadedLibraryRegistry::Release(second);
  EXPECT_TRUE(Mapped());
  EXPECT_EQ(first->GetRef(), 1);

  // A folder given by the caller is tried first.
  const std::string folder = s_folder->Folder() + "vrinbin/system/";
  LibraryLoader* inFolder = LoadedLibraryRegistry::Acquire("libanswer.so", folder.c_str());
  // The folder gives the file another spelling than the special path, so the test asks only for a
  // loader, not for the same one as first. After both releases nothing holds the file either way.
  ASSERT_NE(inFolder, nullptr);
  LoadedLibraryRegistry::Release(inFolder);
  LoadedLibraryRegistry::Release(first);
  EXPECT_EQ(first, nullptr);
  EXPECT_FALSE(Mapped());
}

TEST_F(Win32DllLoaderTest, MissingLibrariesAndTheSystemSearchOrder)
{
  testsupport::CLogCapture log;
  EXPECT_EQ(LoadedLibraryRegistry::Acquire("libpemtar-absent.so"), nullptr);
  // Two messages are expected: one from the loader's failed attempt and one from the registry when
  // its search has run out.
  EXPECT_TRUE(log.Has("Win32DllLoader::Load: Failed to load \"libpemtar-absent.so\""));
  EXPECT_TRUE(log.Has("Dll libpemtar-absent.so was not found in path"));
  EXPECT_EQ(LoadedLibraryRegistry::Acquire(s_folder->Path("absent/libx.so")), nullptr);

  LibraryLoader* zlib = LoadedLibraryRegistry::Acquire("libz.so.1");
  if (!zlib)
    GTEST_SKIP() << "no libz.so.1 on this system";
  void* version = nullptr;
  // The bare name lies outside the program folders, so this shows that the system's own search is
  // reached. Others in the process may use zlib too, which is why the test looks at the pointer
  // and not at the mapping.
  EXPECT_EQ(zlib->ResolveExport("zlibVersion", &version), 1);
  LoadedLibraryRegistry::Release(zlib);
  EXPECT_EQ(zlib, nullptr);
}

TEST(LoadedLibraryRegistryTable, AFullTableLeavesNewLoadersOut)
{
  const int before = LoadedLibraryRegistry::GetCount();
  std::vector<std::unique_ptr<Win32DllLoader>> loaders;
  // The constructor enters a loader in the table by itself, without Acquire. The three beyond the
  // limit are still built, but the registry cannot find them.
  for (int i = 0; i < LoadedLibraryRegistry::MaxModules + 3; ++i)
    loaders.push_back(std::make_unique<Win32DllLoader>("lib" + std::to_string(i) + ".so"));
  EXPECT_EQ(LoadedLibraryRegistry::GetCount(), LoadedLibraryRegistry::MaxModules);
  EXPECT_EQ(LoadedLibraryRegistry::FindByName("lib0.so"), loaders.front().get());
  // The number is written out, so it depends on MaxModules: it has to name a loader made after the
  // table was full.
  EXPECT_EQ(LoadedLibraryRegistry::FindByName("lib66.so"), nullptr);
  // Destroys the loaders left out of the table as well, which must not lower the count below where
  // it began.
  loaders.clear();
  EXPECT_EQ(LoadedLibraryRegistry::GetCount(), before);
}

} // namespace
