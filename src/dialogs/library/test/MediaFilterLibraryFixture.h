#pragma once

// The media filter over a video library of 50 movies and 20 music videos
// written by the library's own writers into a database file the sqlite3
// tool reads back, listed through the videodb:// directory.

#include "database/DatabaseManager.h"
#include "database/test/DatabaseTestSupport.h"
#include "dialogs/library/test/LibraryDialogsFixture.h"
#include "playlists/smart/SmartPlaylistsWiring.h"
#include "settings/AdvancedSettings.h"
#include "settings/lib/SettingSection.h"
#include "settings/windows/GUIControlSettings.h"
#include "testsupport/TempFolder.h"
#include "video/VideoInfoTag.h"
#include "video/VideoWiring.h"
#include "video/database/VideoDatabase.h"
#include "video/database/VideoDatabaseDirectory.h"
#include "video/database/VideoDatabaseWiring.h"

#include <string>
#include <vector>

namespace librarytest
{

using Rows = std::vector<std::vector<std::string>>;

inline std::string Two(int value)
{
  return (value < 10 ? "0" : "") + std::to_string(value);
}

// The dialog with the settings and rows it keeps to itself.
class CMediaFilterAccess : public CGUIDialogMediaFilter
{
public:
  using CGUIDialogMediaFilter::FindSetting;
  using CGUIDialogMediaFilter::GetSettingControl;
  using CGUIDialogMediaFilter::GetSettingsSection;
};

class MediaFilterLibraryTest : public LibraryDialogsTest
{
protected:
  void SetUp() override
  {
    LibraryDialogsTest::SetUp();
    if (HasFatalFailure())
      return;
    CAdvancedSettings::GetInstance().Initialize();
    WireVideo();
    WireVideoDatabase();
    WireSmartPlaylists();
    XFILE::CVideoDatabaseDirectory::Register();
    CDatabaseManager::GetInstance().Initialize(false);
    m_strings.Update([](LocalizedStringServices& s) {
      s.getLocalizedString = [](uint32_t id) -> std::string {
        if (id == 21470)
          return "%s (%i)";
        if (id == 1275)
          return "Filter %s";
        return "#" + std::to_string(id);
      };
    });
    CGUIWindowManager& manager = CGUIWindowManager::GetInstance();
    manager.Delete(WindowDialogMediaFilter);
    manager.Add(m_dialog = new CMediaFilterAccess());
    WriteLibrary();
  }

  void TearDown() override
  {
    CGUIWindowManager::GetInstance().DeInitialize();
    CDatabaseManager::GetInstance().Deinitialize();
    LibraryDialogsTest::TearDown();
  }

  // Movie i: year 1980 + i % 20 (none for 46 to 50, which are "Silent"
  // only), rating i % 10, "Drama" when odd, else "Action", and "Comedy"
  // when a multiple of 3; one director of five, two actors, one studio of
  // three; the tag "kept" when even. Music videos: five artists, four
  // albums, years 2000 to 2009.
  void WriteLibrary()
  {
    CVideoDatabase db;
    ASSERT_TRUE(db.Open());
    for (int i = 1; i <= 50; ++i)
    {
      CVideoInfoTag tag;
      tag.m_strTitle = "Movie " + Two(i);
      tag.m_iYear = i <= 45 ? 1980 + i % 20 : 0;
      tag.m_fRating = static_cast<float>(i % 10);
      if (i > 45)
        tag.m_genre = {"Silent"};
      else
        tag.m_genre = {i % 2 == 1 ? "Drama" : "Action"};
      if (i <= 45 && i % 3 == 0)
        tag.m_genre.push_back("Comedy");
      tag.m_director = {"Director " + std::to_string(i % 5)};
      for (const std::string& actor :
           {"Actor A" + std::to_string(i % 4), "Actor B" + std::to_string(i % 7)})
      {
        CastEntry cast;
        cast.name = actor;
        tag.EditCastEntries().push_back(cast);
      }
      tag.m_studio = {"Studio " + std::to_string(i % 3)};
      if (i % 2 == 0)
        tag.EditTags() = {"kept"};
      ASSERT_GT(db.SetDetailsForMovie("/films/movie" + Two(i) + ".mkv", tag, {}), 0) << i;
    }
    for (int i = 1; i <= 20; ++i)
    {
      CVideoInfoTag tag;
      tag.m_strTitle = "Clip " + Two(i);
      tag.m_iYear = 2000 + i % 10;
      tag.EditArtist() = {"Band " + std::to_string(i % 5)};
      tag.SetAlbumUntrimmed("Album " + std::to_string(i % 4));
      tag.m_genre = {"Pop"};
      ASSERT_GT(db.SetDetailsForMusicVideo("/clips/clip" + Two(i) + ".mkv", tag, {}), 0) << i;
    }
    db.Close();
  }

  std::string Database() const { return m_databaseFolder.Path("ZeVozora100.db"); }
  Rows Sql(const std::string& sql) const { return dbtest::Sqlite3Rows(Database(), sql); }
  // The titles the tool lists for a hand-written condition, in order.
  std::vector<std::string> Titles(const std::string& view, const std::string& where) const
  {
    std::vector<std::string> titles;
    for (const auto& row : Sql("SELECT c00 FROM " + view + " WHERE " + where + " ORDER BY c00"))
      titles.push_back(row.at(0));
    return titles;
  }

  CSetting* Setting(const std::string& id) const { return m_dialog->FindSetting(id); }
  int ControlOf(const std::string& id) const
  {
    const auto row = m_dialog->GetSettingControl(id);
    return row != nullptr ? row->GetID() : 0;
  }
  // The ids of the settings, in the order the dialog shows them.
  std::vector<std::string> SettingIds() const
  {
    std::vector<std::string> ids;
    const CSettingSection* section = m_dialog->GetSettingsSection();
    if (section == nullptr)
      return ids;
    for (const CSettingCategory* category : section->GetCategories())
      for (const CSettingGroup* group : category->GetGroups())
        for (const CSetting* setting : group->GetSettings())
          ids.push_back(setting->GetId());
    return ids;
  }

  testsupport::CTempFolder m_databaseFolder{"pemtar-filter-db"};
  dbtest::CScopedDatabaseFolder m_databases{m_databaseFolder};
  CMediaFilterAccess* m_dialog = nullptr;
};

} // namespace librarytest
