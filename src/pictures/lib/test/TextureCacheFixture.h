#pragma once

// A profile of its own for the texture cache: its thumbnails folder, the
// Textures database made by the database manager, and the program's wiring.
#include "database/DatabaseManager.h"
#include "database/test/DatabaseTestSupport.h"
#include "filesystem/protocols/SpecialProtocol.h"
#include "jobs/JobManager.h"
#include "pictures/lib/PicturesWiring.h"
#include "pictures/lib/TextureCache.h"
#include "settings/AdvancedSettings.h"
#include "settings/SettingsWiring.h"
#include "testsupport/Eventually.h"
#include "testsupport/TempFolder.h"
#include "testsupport/ToolRunner.h"
#include "testsupport/VfsWiring.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

class CTextureCacheFixture : public ::testing::Test
{
protected:
  static void SetUpTestSuite()
  {
    testsupport::WireVfs();
    WireSettings();
  }

  void SetUp() override
  {
    // After the database folder's own table went in.
    WirePictures();
    CAdvancedSettings::GetInstance().Initialize();
    m_previousProfile = CSpecialPaths::GetPath("masterprofile");
    std::filesystem::create_directories(m_folder.Path("profile"));
    CSpecialPaths::SetMasterProfilePath(m_folder.Path("profile") + "/");
    CDatabaseManager::GetInstance().Initialize(false);
    CTextureCache::GetInstance().Initialize();
  }

  void TearDown() override
  {
    // A caching job the test set off must not outlive the profile it writes
    // to, nor, in the last test, the process-wide objects it uses.
    testsupport::Eventually([] { return !CJobManager::GetInstance().HasJobs(); });
    CTextureCache::GetInstance().Deinitialize();
    CTextureCache::GetInstance().SetClock(nullptr);
    CDatabaseManager::GetInstance().Deinitialize();
    CSpecialPaths::SetMasterProfilePath(m_previousProfile);
    CAdvancedSettings::GetInstance().useDDSFanart = false;
  }

  std::string Thumbnails() const { return m_folder.Path("profile/Thumbnails"); }

  // A gradient picture of Debian's ImageMagick; "png:" with an alpha channel.
  std::string MakePicture(const std::string& name, unsigned int width, unsigned int height,
                          bool alpha = false)
  {
    const std::string path = m_folder.Path(name);
    std::vector<std::string> args = {"/usr/bin/convert", "-size",
                                     std::to_string(width) + "x" + std::to_string(height),
                                     "gradient:red-blue"};
    if (alpha)
      args.insert(args.end(), {"-alpha", "set", "-channel", "A", "-evaluate", "set", "50%"});
    args.push_back(path);
    EXPECT_EQ(0, testsupport::RunTool(args)) << name;
    return path;
  }

  static std::string Identify(const std::string& path)
  {
    std::string output;
    testsupport::RunToolForOutput({"identify", "-format", "%w %h %[channels]", path}, output);
    return output;
  }

  using Rows = std::vector<std::vector<std::string>>;
  Rows Query(const std::string& sql) const
  {
    return dbtest::Sqlite3Rows(m_databaseFolder.Path("Textures13.db"), sql);
  }

  testsupport::CTempFolder m_folder{"pemtar-texcache"};
  testsupport::CTempFolder m_databaseFolder{"pemtar-texdb"};
  dbtest::CScopedDatabaseFolder m_databases{m_databaseFolder};
  std::string m_previousProfile;
};
