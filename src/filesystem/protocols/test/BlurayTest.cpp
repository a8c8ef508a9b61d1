#include "core/LocalizedStringServices.h"
#include "core/TextUtils.h"
#include "core/Variant.h"
#include "filesystem/File.h"
#include "filesystem/protocols/BlurayDirectory.h"
#include "filesystem/protocols/BlurayDirectoryServices.h"
#include "filesystem/protocols/BlurayFile.h"
#include "filesystem/protocols/DllLibbluray.h"
#include "items/FileItem.h"
#include "items/FileItemList.h"
#include "paths/URL.h"
#include "testsupport/LogCapture.h"
#include "testsupport/ScopedServices.h"
#include "testsupport/TempFolder.h"
#include "testsupport/VfsWiring.h"

#include <libbluray/bluray.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <memory>
#include <string>
#include <vector>

using testsupport::CTempFolder;
using XFILE::CBlurayDirectory;

namespace
{

// Title durations count 90000 ticks a second, so 100 * kMinute is 540000000 ticks and must come
// out as 6000 seconds in the summaries.
constexpr uint64_t kMinute = 60 * 90000;

// One row of the disc table. The expected sizes are the sum of all clips' packets times 192 bytes:
// {1000, 24} gives 1024 * 192 = 196608.
struct Title
{
  uint32_t playlist = 0;
  uint64_t duration = 0;
  std::vector<uint32_t> packets; // per clip
  uint32_t chapters = 0;
  // When false, bd_get_title_info answers null for this row although bd_get_titles still counts
  // it, so a listing has to step over the gap.
  bool readable = true;
};

// The disc's title calls answered from a table; every call is recorded.
class CStandInBluray : public DllLibbluray
{
public:
  CStandInBluray(std::vector<Title> titles, std::vector<std::string>& calls)
      : m_titles(std::move(titles)), m_calls(calls)
  {}
  // Records the moment the library object goes away, which lets a test check that bd_close came
  // before it.
  ~CStandInBluray() override { m_calls.push_back("unloaded"); }

  void bd_register_dir(DirOpener) override { m_calls.push_back("register dir"); }
  void bd_register_file(FileOpener) override { m_calls.push_back("register file"); }
  void bd_set_debug_handler(LogHandler) override { m_calls.push_back("log handler"); }
  void bd_set_debug_mask(uint32_t mask) override
  {
    m_calls.push_back("mask " + std::to_string(mask));
  }
  bluray* bd_open(const char* root, const char* keyFile) override
  {
    // The key file shows up in the record only when one is passed, so an expected "open <root>"
    // also proves that none was.
    m_calls.push_back(std::string("open ") + root + (keyFile == nullptr ? "" : " with keys"));
    // The address of m_disc serves as a non-null handle; no method here looks behind it.
    return reinterpret_cast<bluray*>(&m_disc);
  }
  uint32_t bd_get_titles(bluray*, uint8_t flags, uint32_t minimum) override
  {
    m_calls.push_back("titles " + std::to_string(flags) + " " + std::to_string(minimum));
    return static_cast<uint32_t>(m_titles.size());
  }
  bd_title_info* bd_get_title_info(bluray*, uint32_t index, unsigned) override
  {
    // at() throws for an index past the table, so a caller that runs beyond the count from
    // bd_get_titles fails loudly.
    const Title& title = m_titles.at(index);
    if (!title.readable)
      return nullptr;
    // The braces zero every field that the table does not fill. The caller owns the result until
    // it passes it to bd_free_title_info.
    auto* info = new bd_title_info{};
    info->playlist = title.playlist;
    info->duration = title.duration;
    info->chapter_count = title.chapters;
    info->clip_count = static_cast<uint32_t>(title.packets.size());
    info->clips = new BLURAY_CLIP_INFO[title.packets.size()]{};
    for (size_t i = 0; i < title.packets.size(); ++i)
      info->clips[i].pkt_count = title.packets[i];
    return info;
  }
  void bd_free_title_info(bd_title_info* info) override
  {
    // Mirrors the two allocations in bd_get_title_info. The clips go first because their pointer
    // is stored in info.
    delete[] info->clips;
    delete info;
  }
  void bd_close(bluray*) override { m_calls.push_back("close"); }

private:
  std::vector<Title> m_titles;
  std::vector<std::string>& m_calls;
  int m_disc = 0;
};

class CStandInDirectory : public CBlurayDirectory
{
public:
  CStandInDirectory(std::vector<Title> titles, std::vector<std::string>& calls)
      : m_titles(std::move(titles)), m_calls(calls)
  {}

protected:
  std::unique_ptr<DllLibbluray> CreateLibrary() override
  {
    // Every call builds a new library object with its own copy of the titles, while all of them
    // append to the same call list. That is how one list can show an old library closing before a
    // new one opens.
    return std::make_unique<CStandInBluray>(m_titles, m_calls);
  }

private:
  std::vector<Title> m_titles;
  std::vector<std::string>& m_calls;
};

class BlurayTest : public ::testing::Test
{
protected:
  static void SetUpTestSuite() { testsupport::WireVfs(); }

  void SetUp() override
  {
    // Supplies the texts the labels are formatted from, so the expected strings do not depend on a
    // language file. An id outside the map gives an empty string.
    m_strings.Update([](LocalizedStringServices& strings) {
      strings.getLocalizedString = [](uint32_t id) -> std::string {
        static const std::map<uint32_t, std::string> texts = {
            {25002, "All titles"},      {25003, "Menu"},
            {25004, "Title %d"},        {25005, "Playlist %05d"},
            {25007, "%d chapters, %s"},
        };
        const auto found = texts.find(id);
        return found != texts.end() ? found->second : "";
      };
    });
  }

  std::string Url(const std::string& request) const
  {
    // The disc folder is encoded so that its own slashes stay inside the host part; the first
    // plain slash after it starts the request.
    return "bluray://" + CURL::Encode(m_disc.Folder()) + "/" + request;
  }

  // "label|path|size|summary|icon" of each item, folders marked.
  static std::vector<std::string> Describe(const CFileItemList& items)
  {
    std::vector<std::string> described;
    for (int i = 0; i < items.Size(); ++i)
    {
      const CFileItem& item = *items[i];
      // A folder is marked by a leading "[" alone, without a closing bracket, as in "[All
      // titles|...".
      described.push_back((item.m_bIsFolder ? "[" : "") + item.GetLabel() + "|" + item.GetPath() +
                          "|" + std::to_string(item.m_dwSize) + "|" +
                          item.GetProperty("Addon.Summary").asString() + "|" + item.GetIconImage());
    }
    return described;
  }

  CTempFolder m_disc{"pemtar-bluray"};
  testsupport::CScopedServices<LocalizedStringServices> m_strings;
};

// Titles of 100, 70 and 69 minutes, a second of 100 and one that cannot
// be read: the main titles are those of at least 70 % of the longest.
TEST_F(BlurayTest, MainAndAllTitles)
{
  // The longest title has 100 minutes, so the limit is 70: title 2 sits exactly on it and stays,
  // title 3 misses it by a minute.
  const std::vector<Title> titles = {
      {1, 100 * kMinute, {1000, 24}, 12}, {2, 70 * kMinute, {500}, 7},
      {3, 69 * kMinute, {10}, 1},         {4, 0, {}, 0, false},
      {5, 100 * kMinute, {7}, 3},
  };
  std::vector<std::string> calls;
  CStandInDirectory directory(titles, calls);
  const std::string title = Url("BDMV/PLAYLIST/");
  const std::string hundred = TextUtils::SecondsToTimeString(6000);
  const std::string seventy = TextUtils::SecondsToTimeString(4200);
  const std::vector<std::string> main = {
      "Title 1|" + title + "00001.mpls|196608|12 chapters, " + hundred + "|DefaultVideo.png",
      "Title 2|" + title + "00002.mpls|96000|7 chapters, " + seventy + "|DefaultVideo.png",
      "Title 5|" + title + "00005.mpls|1344|3 chapters, " + hundred + "|DefaultVideo.png",
  };

  // All four listings of this test use the same directory object, and a trailing slash must make
  // no difference.
  for (const char* request : {"root", "root/"})
  {
    CFileItemList items;
    ASSERT_TRUE(directory.GetDirectory(CURL(Url(request)), items)) << request;
    std::vector<std::string> expected = main;
    expected.push_back("[All titles|" + Url("root/titles") + "|0||DefaultVideoPlaylists.png");
    expected.push_back("Menu|" + Url("BDMV/MovieObject.bdmv") + "|0||DefaultProgram.png");
    EXPECT_EQ(Describe(items), expected) << request;
    EXPECT_EQ(items.GetSortDetails().size(), 2u);
  }

  for (const char* request : {"root/titles", "root/titles/"})
  {
    CFileItemList items;
    ASSERT_TRUE(directory.GetDirectory(CURL(Url(request)), items)) << request;
    std::vector<std::string> labels;
    for (int i = 0; i < items.Size(); ++i)
      labels.push_back(items[i]->GetLabel() + " " + std::to_string(items[i]->m_dwSize));
    // Here the 69 minute title appears too, with 10 * 192 = 1920 bytes. Only the unreadable fourth
    // row is missing.
    EXPECT_EQ(labels, (std::vector<std::string>{"Playlist 00001 196608", "Playlist 00002 96000",
                                                "Playlist 00003 1920", "Playlist 00005 1344"}))
        << request;
  }

  // Folder() ends with a slash, but the library is given the root without it.
  const std::string root = m_disc.Folder().substr(0, m_disc.Folder().size() - 1);
  EXPECT_EQ(calls[0], "mask 2368") << "no player openers yet: none registered";
  EXPECT_EQ(calls[1], "open " + root);
  EXPECT_EQ(calls[2], "titles 3 0");
  // One listing makes three calls: mask, open, titles. Entries 3 and 4 therefore already belong to
  // the start of the second listing, which lets go of the first disc.
  EXPECT_EQ(calls[3], "close") << "the previous disc closes before the next listing";
  EXPECT_EQ(calls[4], "unloaded");
}

// The root always ends with the two fixed items, even when no title
// qualifies; the player's openers are registered when it has them.
TEST_F(BlurayTest, RootOfADiscWithoutTitles)
{
  testsupport::CScopedServices<BlurayDirectoryServices> player;
  player.Update([](BlurayDirectoryServices& table) {
    table.getDirOpener = []() -> DllLibbluray::DirOpener {
      return [](const char*) -> bd_dir_s* { return nullptr; };
    };
    table.getFileOpener = []() -> DllLibbluray::FileOpener {
      return [](const char*, const char*) -> bd_file_s* { return nullptr; };
    };
    table.getLogHandler = []() -> DllLibbluray::LogHandler { return [](const char*) {}; };
  });
  std::vector<std::string> calls;
  {
    // The inner block destroys the directory before the list is compared, so the closing "close"
    // and "unloaded" are part of it.
    CStandInDirectory directory({{9, 0, {}, 0, false}}, calls);
    CFileItemList items;
    ASSERT_TRUE(directory.GetDirectory(CURL(Url("root")), items));
    ASSERT_EQ(items.Size(), 2);
    EXPECT_EQ(items[0]->GetPath(), Url("root/titles"));
    EXPECT_TRUE(items[0]->m_bIsFolder);
    EXPECT_EQ(items[1]->GetPath(), Url("BDMV/MovieObject.bdmv"));
  }
  EXPECT_EQ(calls, (std::vector<std::string>{
                       "register dir", "register file", "log handler", "mask 2368",
                       "open " + m_disc.Folder().substr(0, m_disc.Folder().size() - 1),
                       "titles 3 0", "close", "unloaded"}));
}

// Any other request lists that folder of the disc, with the underlying
// paths; bluray:// files read the disc's files.
TEST_F(BlurayTest, OtherRequestsAndFilesReachTheDiscFolder)
{
  m_disc.Write("BDMV/index.bdmv", "INDX0200");
  m_disc.Write("BDMV/PLAYLIST/00001.mpls", "MPLS0200");
  std::vector<std::string> calls;
  CStandInDirectory directory({}, calls);
  CFileItemList items;
  ASSERT_TRUE(directory.GetDirectory(CURL(Url("BDMV")), items));
  std::vector<std::string> paths;
  for (int i = 0; i < items.Size(); ++i)
    paths.push_back(items[i]->GetPath());
  // Sorted because the order of a folder listing is not part of the check. Upper case sorts first,
  // so PLAYLIST/ precedes index.bdmv.
  std::sort(paths.begin(), paths.end());
  EXPECT_EQ(paths, (std::vector<std::string>{m_disc.Folder() + "BDMV/PLAYLIST/",
                                             m_disc.Folder() + "BDMV/index.bdmv"}));
  EXPECT_FALSE(directory.GetDirectory(CURL(Url("NOSUCH")), items));

  XFILE::CFile file;
  ASSERT_TRUE(file.Open(Url("BDMV/PLAYLIST/00001.mpls")));
  char buffer[16] = {};
  // The file holds 8 bytes and the buffer 16 zeroed ones, so the text is still terminated for the
  // string comparison below.
  EXPECT_EQ(file.Read(buffer, sizeof(buffer)), 8);
  EXPECT_STREQ(buffer, "MPLS0200");
  file.Close();
  EXPECT_FALSE(file.Open(Url(""))) << "an empty file name has no underlying path";
  EXPECT_FALSE(file.OpenForWrite(Url("BDMV/new.txt"), true));
}

// With the real library: a folder without BDMV is no disc.
TEST_F(BlurayTest, AFolderWithoutBdmvIsNoDisc)
{
  testsupport::CLogCapture log;
  // Gives the disc folder some content, so the listing fails for want of BDMV and not because the
  // folder is empty.
  m_disc.Write("VIDEO_TS/VIDEO_TS.IFO", "not a Blu-ray");
  CBlurayDirectory directory;
  CFileItemList items;
  EXPECT_FALSE(directory.GetDirectory(CURL(Url("root")), items));
  EXPECT_TRUE(log.Has("CBlurayDirectory::GetDirectory - failed to open " +
                      m_disc.Folder().substr(0, m_disc.Folder().size() - 1)));
  EXPECT_EQ(items.Size(), 0);
}

} // namespace
