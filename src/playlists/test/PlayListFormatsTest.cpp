/*
 * Loads sample playlists in each supported format, compares the resulting labels, paths and
 * durations, and writes lists out to read them back. The fixture wires the file system and
 * settings and points the duration slots at a map, so the readers and writers exchange durations
 * with the tests through it. Fixed samples come from the data folder, while generated files live
 * in a temporary folder per test. The later tests go through the loader factory, which picks the
 * format from the file extension, and use external tools to judge what was written.
 */
#include "core/LiteralMarks.h"
#include "items/FileItem.h"
#include "playlists/PlayList.h"
#include "playlists/PlayListASX.h"
#include "playlists/PlayListB4S.h"
#include "playlists/PlayListM3U.h"
#include "playlists/PlayListPLS.h"
#include "playlists/PlayListRAM.h"
#include "playlists/PlayListURL.h"
#include "playlists/PlayListWPL.h"
#include "playlists/PlayListXML.h"
#include "playlists/PlaylistLoaderFactory.h"
#include "playlists/PlaylistServices.h"
#include "settings/AdvancedSettings.h"
#include "settings/SettingsWiring.h"
#include "testsupport/HttpTestServers.h"
#include "testsupport/LogCapture.h"
#include "testsupport/ScopedServices.h"
#include "testsupport/TempFolder.h"
#include "testsupport/ToolRunner.h"
#include "testsupport/VfsWiring.h"

#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <iterator>
#include <map>
#include <memory>
#include <string>
#include <sys/resource.h>
#include <vector>

#include <gtest/gtest.h>

using PLAYLIST::CPlayList;

namespace
{

// The macro has no trailing slash, and one is added here so that names can be appended directly.
// Code that needs the parent folder must start from the macro itself: parent_path() of a path
// ending in a slash only drops the slash.
const std::string Data = std::string(PEMTAR_TEST_DATA) + "/";

// The music tag is not built yet: the readers hand durations to its waiting
// slots, which this stand-in records per item.
class CPlaylistFormatsTest : public ::testing::Test
{
protected:
  void SetUp() override
  {
    testsupport::WireVfs();
    WireSettings();
    // The settings are a singleton shared by every test in the process, so only the first test
    // initializes them.
    if (!CAdvancedSettings::HasBeenInitialized())
      CAdvancedSettings::GetInstance().Initialize();
    m_tags.Update([this](PlaylistServices& services) {
      services.setMusicDuration = [this](CFileItem& item, int seconds) {
        // Durations are keyed by the item's address. The map does not own the items, so an entry
        // means something only while a list still holds that item.
        m_durations[&item] = seconds;
      };
      services.getMusicDuration = [this](const CFileItem& item) {
        const auto it = m_durations.find(&item);
        return it == m_durations.end() ? 0 : it->second;
      };
    });
  }

  // operator[] on the map adds a 0 for an item that was never given a duration, so "no duration"
  // and "0 seconds" look the same to the tests.
  int Duration(const CPlayList& list, int i) { return m_durations[list[i].get()]; }

  // "label|path|duration" per entry.
  std::vector<std::string> Entries(const CPlayList& list)
  {
    // Flattening a list to strings lets one comparison cover order, count and all three values,
    // and a failure prints the whole list. An entry with label "A", path "/a.mp3" and 215 seconds
    // becomes "A|/a.mp3|215".
    std::vector<std::string> entries;
    for (int i = 0; i < list.size(); ++i)
      entries.push_back(list[i]->GetLabel() + "|" + list[i]->GetPath() + "|" +
                        std::to_string(Duration(list, i)));
    return entries;
  }

  testsupport::CScopedServices<PlaylistServices> m_tags;
  std::map<const CFileItem*, int> m_durations;
  testsupport::CTempFolder m_folder;
};

TEST_F(CPlaylistFormatsTest, M3UReadsTagsAndEntries)
{
  PLAYLIST::CPlayListM3U list;
  ASSERT_TRUE(list.Load(Data + "tags.m3u"));
  EXPECT_EQ(list.GetName(), "tags.m3u");
  // The size is asserted rather than expected, because the lines below index up to entry 7 and
  // would read past a shorter list.
  ASSERT_EQ(list.size(), 8);
  EXPECT_EQ(list[0]->GetLabel(), "Artist - Title");
  EXPECT_EQ(list[0]->GetPath(), Data + "song.mp3");
  EXPECT_EQ(Duration(list, 0), 215);
  EXPECT_EQ(Duration(list, 1), 0);
  // Entries 1 to 3 end up with their file names as labels, the fallback when no usable title was
  // read for them.
  EXPECT_EQ(list[1]->GetLabel(), "next.mp3");
  EXPECT_EQ(list[2]->GetLabel(), "nocomma.mp3");
  EXPECT_EQ(list[3]->GetLabel(), "commafirst.mp3");

  const CFileItem& image = *list[4];
  // The offsets run at 75 units to the second, the frame rate of an audio CD: (15000 - 7500) / 75
  // gives the duration of 100 checked below.
  EXPECT_EQ(image.m_startOffset, 7500);
  EXPECT_EQ(image.m_endOffset, 15000);
  EXPECT_EQ(image.GetProperty("item_start").asInteger(), 7500);
  EXPECT_EQ(Duration(list, 4), 100);
  const CFileItem& image2 = *list[5];
  EXPECT_EQ(image2.GetLabel(), "Kept");
  EXPECT_EQ(image2.m_startOffset, 7500);
  // An end offset of 0 gives no span to measure, so the 42 seconds here cannot come from the
  // offsets as they do for the entry before.
  EXPECT_EQ(image2.m_endOffset, 0);
  EXPECT_EQ(Duration(list, 5), 42);

  EXPECT_EQ(list[6]->GetPath(), "http://example.com/stream");
  // The expected path lies beside the data folder, not in it, and has no ".." left: relative
  // entries are resolved against the playlist's folder and then normalized.
  EXPECT_EQ(list[7]->GetPath(),
            std::filesystem::path(PEMTAR_TEST_DATA).parent_path().string() + "/up/rel.mp3");
}

// A line that climbs above the root names nothing: it is no entry, and the
// tags before it do not pass to the next one.
TEST_F(CPlaylistFormatsTest, M3UDropsALineThatNamesNothing)
{
  // One step more than the playlist's folder is deep.
  const std::string folder = m_folder.Folder();
  // It starts with one step and gains one per slash after the leading one. For "/tmp/abc/" the
  // remainder "tmp/abc/" has two slashes, which gives three steps for a folder two levels deep.
  std::string above = "../";
  for (char c : folder.substr(1))
    if (c == '/')
      above += "../";
  const std::string file = folder + "climb.m3u";
  // The climbing line appears twice, once with a title waiting for it and once without, so both
  // ways of dropping it are covered before the valid entry.
  testsupport::WriteFile(file, "#EXTM3U\n#EXTINF:10,Lost\n" + above + "\n" + above +
                                   "\nhttp://example.com/stream\n");
  PLAYLIST::CPlayListM3U list;
  ASSERT_TRUE(list.Load(file));
  ASSERT_EQ(list.size(), 1);
  EXPECT_EQ(list[0]->GetPath(), "http://example.com/stream");
  EXPECT_NE(list[0]->GetLabel(), "Lost");
  // Dropped lines use up no order number, so the first entry that is kept has order 0.
  EXPECT_EQ(list[0]->m_playlistOrder, 0);
}

TEST_F(CPlaylistFormatsTest, PLSReadsKeysInAnyOrder)
{
  PLAYLIST::CPlayListPLS list;
  ASSERT_TRUE(list.Load(Data + "tags.pls"));
  EXPECT_EQ(list.GetName(), "Named");
  // The first entry has a title of its own and a relative file, which gains the playlist's folder.
  // The second falls back to the file name of its URL as label.
  const std::vector<std::string> expected = {"Before|" + Data + "one.mp3|0",
                                             "two.ogg|http://example.com/two.ogg|33"};
  EXPECT_EQ(Entries(list), expected);

  PLAYLIST::CPlayListPLS second;
  ASSERT_TRUE(second.Load(Data + "file2.pls"));
  EXPECT_EQ(second.GetName(), "file2.pls");
  ASSERT_EQ(second.size(), 1);
  EXPECT_EQ(second[0]->GetLabel(), "Second");
}

TEST_F(CPlaylistFormatsTest, PLSRefusesWhatIsNoPlaylist)
{
  // The capture has to exist before the first load, since the count after the loop covers all four
  // files.
  testsupport::CLogCapture log;
  for (const char* name : {"comment.pls", "file0.pls", "huge.pls", "missing.pls"})
  {
    SCOPED_TRACE(name);
    PLAYLIST::CPlayListPLS list;
    EXPECT_FALSE(list.Load(Data + name));
    // A refused file must leave the list empty, not holding the entries read before the refusal.
    EXPECT_EQ(list.size(), 0);
  }
  // All four loads fail, but only two of them log this message. The exact count also notices when
  // the message starts to appear for the other two.
  EXPECT_EQ(log.Count("is not a valid PLS playlist"), 2u);
}

TEST_F(CPlaylistFormatsTest, PLSOfARadioDirectoryKeepsOnlyAudioAsHttp)
{
  testsupport::CNginxServer nginx;
  // The playlist is fetched over a real local connection, so the test cannot go on without the
  // server. Its port is only known at run time and is put into the URL below.
  ASSERT_TRUE(nginx.Running());
  testsupport::WriteFile(nginx.Root() / "dir.pls", "[playlist]\n"
                                                   "File1=http://example.com/a.mp3\n"
                                                   "File2=http://example.com/station\n");
  PLAYLIST::CPlayListPLS list;
  // The shout scheme of the playlist's own address is what brings in the special treatment. The
  // entry with an audio extension stays http, while "station", which has none, is rewritten to
  // shout.
  ASSERT_TRUE(list.Load("shout://127.0.0.1:" + std::to_string(nginx.Port()) + "/dir.pls"));
  EXPECT_EQ(list.GetBasePath(), "");
  const std::vector<std::string> expected = {"a.mp3|http://example.com/a.mp3|0",
                                             "station|shout://example.com/station|0"};
  EXPECT_EQ(Entries(list), expected);
}

TEST_F(CPlaylistFormatsTest, URLTakesTheUrlRightAfterTheSection)
{
  PLAYLIST::CPlayListURL list;
  ASSERT_TRUE(list.Load(Data + "shortcut.url"));
  ASSERT_EQ(list.size(), 1);
  EXPECT_EQ(list[0]->GetPath(), "http://example.com/a");
}

TEST_F(CPlaylistFormatsTest, ASXReadsBothCasesAndTheIniForm)
{
  // One expectation serves both files, so upper and lower case tags must give identical items. In
  // the second row the label is the address of a.asf while the path is b.asf, so a label is not
  // always derived from the item's own path.
  const std::vector<std::string> expected = {"http://example.com/a.asf|http://example.com/a.asf|0",
                                             "http://example.com/a.asf|http://example.com/b.asf|0",
                                             "Own|mms://example.com/c|0",
                                             "Root title|http://example.com/d|0"};
  for (const char* name : {"upper.asx", "lower.asx"})
  {
    SCOPED_TRACE(name);
    PLAYLIST::CPlayListASX list;
    ASSERT_TRUE(list.Load(Data + name));
    EXPECT_EQ(Entries(list), expected);
  }
  PLAYLIST::CPlayListASX ini;
  ASSERT_TRUE(ini.Load(Data + "ini.asx"));
  const std::vector<std::string> iniExpected = {"http://example.com/one|http://example.com/one|0",
                                                "http://example.com/two|http://example.com/two|0"};
  EXPECT_EQ(Entries(ini), iniExpected);

  // A file in another format is refused and not read as an empty playlist.
  PLAYLIST::CPlayListASX broken;
  EXPECT_FALSE(broken.Load(Data + "tags.m3u"));
}

TEST_F(CPlaylistFormatsTest, ASXReferencesEndAtLoopsAndDepth)
{
  testsupport::CLogCapture log;
  const std::string a = m_folder.Folder() + "a.asx";
  const std::string b = m_folder.Folder() + "b.asx";
  // Each file has one stream and then refers to the other. Loading a.asx yields x/a, follows the
  // reference to yield x/b, and skips the way back to a.asx, so two entries remain and the load
  // still succeeds.
  testsupport::WriteFile(a, "<asx><entry><ref href=\"http://x/a\"/></entry><entryref href=\"" + b +
                                "\"/></asx>");
  testsupport::WriteFile(b, "<asx><entry><ref href=\"http://x/b\"/></entry><entryref href=\"" + a +
                                "\"/></asx>");
  PLAYLIST::CPlayListASX loop;
  ASSERT_TRUE(loop.Load(a));
  const std::vector<std::string> expected = {"http://x/a|http://x/a|0", "http://x/b|http://x/b|0"};
  EXPECT_EQ(Entries(loop), expected);
  EXPECT_TRUE(log.Has("skipping entryref"));

  // A chain of distinct playlists stops after five levels.
  for (int i = 0; i < 8; ++i)
    testsupport::WriteFile(m_folder.Folder() + "c" + std::to_string(i) + ".asx",
                           "<asx><entry><ref href=\"http://x/" + std::to_string(i) +
                               "\"/></entry><entryref href=\"" + m_folder.Folder() + "c" +
                               std::to_string(i + 1) + ".asx\"/></asx>");
  PLAYLIST::CPlayListASX chain;
  ASSERT_TRUE(chain.Load(m_folder.Folder() + "c0.asx"));
  // Each file adds exactly one entry, so the size equals the number of levels read: c0 to c4 give
  // five. The reference beyond that is dropped without failing the load.
  EXPECT_EQ(chain.size(), PLAYLIST::CPlayListASX::MaxReferenceDepth);
}

TEST_F(CPlaylistFormatsTest, RAMTakesTheFirstLine)
{
  struct Case
  {
    const char* name;
    const char* path;
  };
  // The first file has no line break at its end, and its only line must still be taken. In the
  // second the first line is empty, and it still makes one item, with an empty path, instead of
  // moving on to a later line.
  for (const Case& c :
       {Case{"nobreak.ram", "rtsp://example.com/live.rm"}, Case{"emptyfirst.ram", ""}})
  {
    SCOPED_TRACE(c.name);
    PLAYLIST::CPlayListRAM list;
    ASSERT_TRUE(list.Load(Data + c.name));
    ASSERT_EQ(list.size(), 1);
    EXPECT_EQ(list[0]->GetPath(), c.path);
  }
}

TEST_F(CPlaylistFormatsTest, B4SPlaystringForms)
{
  PLAYLIST::CPlayListB4S list;
  ASSERT_TRUE(list.Load(Data + "forms.b4s"));
  EXPECT_EQ(list.GetName(), "Mixed");
  // The Windows path is kept as it stands, because it is already absolute even though it does not
  // start with a slash. Only the relative "plain.mp3" gets the playlist's folder.
  const std::vector<std::string> expected = {
      "A|C:\\Music\\a.mp3|215", "Plain|" + Data + "plain.mp3|0", "Other|/music/other.mp3|0"};
  EXPECT_EQ(Entries(list), expected);

  // The copy is saved in a different folder. "Plain" must still lead to the data folder after
  // reloading, so the written form may not depend on where the playlist lies.
  const std::string path = m_folder.Folder() + "again.b4s";
  ASSERT_TRUE(list.Save(path));
  PLAYLIST::CPlayListB4S again;
  ASSERT_TRUE(again.Load(path));
  EXPECT_EQ(again.GetName(), "Mixed");
  EXPECT_EQ(Entries(again), expected);
}

TEST_F(CPlaylistFormatsTest, WPLReadsTheSeq)
{
  PLAYLIST::CPlayListWPL list;
  ASSERT_TRUE(list.Load(Data + "seq.wpl"));
  EXPECT_EQ(list.GetName(), "My List");
  const std::vector<std::string> expected = {"one.mp3|/music/one.mp3|0",
                                             "two.mp3|" + Data + "two.mp3|0"};
  EXPECT_EQ(Entries(list), expected);
  PLAYLIST::CPlayListWPL empty;
  // A playlist without entries counts as a failed load in this format.
  EXPECT_FALSE(empty.Load(Data + "empty.wpl"));
}

TEST_F(CPlaylistFormatsTest, XMLStreams)
{
  testsupport::CLogCapture log;
  PLAYLIST::CPlayListXML list;
  ASSERT_TRUE(list.Load(Data + "radio.pxml"));
  ASSERT_EQ(list.size(), 2);
  const CFileItem& radio = *list[0];
  // The language is appended to the label in brackets and is also kept as a property of its own.
  // The channel likewise shows up twice, as a property and as the extra info text.
  EXPECT_EQ(radio.GetLabel(), "Radio [de]");
  EXPECT_EQ(radio.GetProperty("language").asString(), "de");
  EXPECT_EQ(radio.GetProperty("category").asString(), "News");
  EXPECT_EQ(radio.GetProperty("remotechannel").asString(), "7");
  EXPECT_EQ(radio.GetExtraInfo(), "Channel: 7");
  EXPECT_EQ(radio.GetLockCode(), "1234");
  EXPECT_EQ(radio.GetLockState(), 2);
  EXPECT_EQ(list[1]->GetLabel(), "http://example.com/plain");
  // The entry without a URL is skipped and logged, and the rest of the file still loads: that is
  // why the size above is 2.
  EXPECT_TRUE(log.Has("Playlist entry No url in file"));

  PLAYLIST::CPlayListXML wrong;
  EXPECT_FALSE(wrong.Load(Data + "wrongroot.pxml"));
  EXPECT_TRUE(log.Has("has no <streams> root"));
}

TEST_F(CPlaylistFormatsTest, PLSWritesTheLinesOfTheFormat)
{
  PLAYLIST::CPlayListPLS list;
  ASSERT_TRUE(list.Load(Data + "tags.pls"));
  // The durations are replaced in the map after loading, so Save has to ask the slot for them. The
  // second entry was read with 33 seconds and is set to 0, which shows that a zero length is still
  // written as a line.
  m_durations[list[0].get()] = 215;
  m_durations[list[1].get()] = 0;
  const std::string path = m_folder.Folder() + "out.pls";
  ASSERT_TRUE(list.Save(path));
  EXPECT_EQ(testsupport::ReadFile(path), "[playlist]\n"
                                         "PlaylistName=Named\n"
                                         "File1=" +
                                             Data +
                                             "one.mp3\n"
                                             "Title1=Before\n"
                                             "Length1=215\n"
                                             "File2=http://example.com/two.ogg\n"
                                             "Title2=two.ogg\n"
                                             "Length2=0\n"
                                             "NumberOfEntries=2\n"
                                             "Version=2\n");
}

TEST_F(CPlaylistFormatsTest, WrittenPlaylistsReadBackEqual)
{
  CPlayList source;
  // The names hold characters with a meaning in at least one of the formats: quotes, a hash, an
  // ampersand and angle brackets, besides blanks and letters outside ASCII. A format that fails to
  // escape one of them changes the path on the way back.
  const std::vector<std::pair<std::string, int>> entries = {
      {m_folder.Folder() + "a b/\"quoted\" #1.mp3", 215},
      {m_folder.Folder() + "ünï & <co>de>.flac", 7},
      {"http://example.com/stream?x=1&y=2", 0}};
  for (const auto& [path, seconds] : entries)
  {
    // The last eight bytes carry the special characters into the label too, for example "?x=1&y=2"
    // for the stream. All eight are ASCII in each path, so no multibyte letter is cut in half.
    auto item = std::make_shared<CFileItem>("Label of " + path.substr(path.size() - 8));
    item->SetPath(path);
    m_durations[item.get()] = seconds;
    source.Add(item);
  }
  // A server's title: the file holds it as written, and read back it is
  // drawn as written again.
  const std::string title = "[B]ad [COLOR red]title";
  // The item's label holds marks that keep the brackets from being read as formatting. No duration
  // is stored for it, so it counts as 0.
  auto remote = std::make_shared<CFileItem>(LiteralMarks::Mark(title));
  remote->SetPath("upnp://uuid-1/64%24/");
  source.Add(remote);

  for (const char* extension : {".m3u", ".pls", ".b4s", ".wpl", ".pxml"})
  {
    SCOPED_TRACE(extension);
    const std::string ext = extension;
    const std::string path = m_folder.Folder() + "list" + extension;
    std::unique_ptr<CPlayList> writer(PLAYLIST::CPlaylistLoaderFactory::Create(path));
    ASSERT_NE(writer, nullptr);
    writer->Add(source);
    ASSERT_TRUE(writer->Save(path));
    const std::string written = testsupport::ReadFile(path);
    // The marks belong to the label in memory only and must not reach the file. They are put back
    // on loading, which is why the labels can be compared directly further down.
    EXPECT_EQ(written.find(LiteralMarks::Utf8), std::string::npos);
    if (ext != ".wpl")
    {
      EXPECT_NE(written.find(title), std::string::npos) << written;
    }

    // A new object reads the file, so nothing the writer still holds in memory can make the
    // comparison pass.
    std::unique_ptr<CPlayList> reader(PLAYLIST::CPlaylistLoaderFactory::Create(path));
    ASSERT_TRUE(reader->Load(path));
    ASSERT_EQ(reader->size(), source.size());
    for (int i = 0; i < source.size(); ++i)
    {
      EXPECT_EQ((*reader)[i]->GetPath(), source[i]->GetPath());
      if (ext == ".wpl")
        continue; // labels are file names, durations are not written
      EXPECT_EQ((*reader)[i]->GetLabel(), source[i]->GetLabel());
      // This format does not carry durations, so only paths and labels are compared for it.
      if (ext != ".pxml")
      {
        EXPECT_EQ(Duration(*reader, i), Duration(source, i));
      }
    }
    if (ext == ".b4s" || ext == ".wpl")
    {
      ASSERT_TRUE(testsupport::HaveTool("xmllint"));
      // Reading back with the same code would accept a mistake made the same way on both sides.
      // xmllint is an independent check that the output is well-formed XML.
      EXPECT_EQ(testsupport::RunTool({"xmllint", "--noout", path}), 0);
    }
  }
}

// In a child process: the file-size limit makes the kernel refuse the bytes,
// even for root. Exits 0 when Save reported the failure. The child's fixture
// made folder, which _Exit would leave behind, is removed first.
void SaveUnderFileSizeLimit(const CPlayList& list, const std::string& path,
                            const std::filesystem::path& folder)
{
  // By default this signal ends the process when a file outgrows the limit. Ignored, the write
  // fails with an error instead, which Save can notice and report.
  signal(SIGXFSZ, SIG_IGN);
  rlimit limit{};
  limit.rlim_cur = 1024;
  limit.rlim_max = 1024;
  setrlimit(RLIMIT_FSIZE, &limit);
  const bool saved = list.Save(path);
  // The overload taking an error code does not throw, so a failed removal cannot replace the exit
  // status that carries the result.
  std::error_code ignored;
  std::filesystem::remove_all(folder, ignored);
  // _Exit skips destructors and exit handlers, so the child ends right here and the result of Save
  // alone decides the status.
  std::_Exit(saved ? 1 : 0);
}

TEST_F(CPlaylistFormatsTest, FailedWriteKeepsTheOldFile)
{
  const std::string path = m_folder.Folder() + "keep.m3u";
  testsupport::WriteFile(path, "old\n");
  PLAYLIST::CPlayListM3U list;
  for (int i = 0; i < 64; ++i)
  {
    auto item = std::make_shared<CFileItem>("entry " + std::to_string(i));
    // Each path is at least 52 characters long, so 64 of them take more than 3300 bytes and go
    // well past the limit of 1024.
    item->SetPath("/music/" + std::string(40, 'x') + std::to_string(i) + ".mp3");
    list.Add(item);
  }
  // In this style the child process starts the test program again and runs this test up to the
  // EXPECT_EXIT, so it goes through SetUp and builds its own list first.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(SaveUnderFileSizeLimit(list, path, m_folder.Root()), ::testing::ExitedWithCode(0),
              "");
  EXPECT_EQ(testsupport::ReadFile(path), "old\n");
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(m_folder.Root()),
                          std::filesystem::directory_iterator()),
            1);
}

TEST_F(CPlaylistFormatsTest, WrittenEntriesOpenInFfprobe)
{
  // Missing tools fail the test instead of skipping it.
  ASSERT_TRUE(testsupport::HaveTool("ffmpeg") && testsupport::HaveTool("ffprobe"));
  const std::string first = m_folder.Folder() + "tone.wav";
  ASSERT_EQ(testsupport::RunTool({"ffmpeg", "-v", "error", "-f", "lavfi", "-i",
                                  "sine=frequency=440:duration=0.1", first}),
            0);
  CPlayList source;
  for (int i = 0; i < 20; ++i)
  {
    const std::string path = m_folder.Folder() + "Stück \"" + std::to_string(i) + "\" # Ünïcödé " +
                             "Ω.wav";
    // ffprobe needs real files, so the short tone is generated once and copied under each name.
    // The number keeps the twenty names distinct.
    std::filesystem::copy_file(first, path);
    auto item = std::make_shared<CFileItem>("Track " + std::to_string(i));
    item->SetPath(path);
    source.Add(item);
  }
  for (const char* name : {"tracks.m3u", "tracks.pls"})
  {
    SCOPED_TRACE(name);
    const std::string path = m_folder.Folder() + name;
    std::unique_ptr<CPlayList> writer(PLAYLIST::CPlaylistLoaderFactory::Create(path));
    writer->Add(source);
    ASSERT_TRUE(writer->Save(path));
    std::unique_ptr<CPlayList> reader(PLAYLIST::CPlaylistLoaderFactory::Create(path));
    ASSERT_TRUE(reader->Load(path));
    ASSERT_EQ(reader->size(), 20);
    // The paths come from the reader, so a quote or hash that was damaged on the way leads to a
    // file that does not exist and a nonzero result.
    for (int i = 0; i < reader->size(); ++i)
      EXPECT_EQ(testsupport::RunTool({"ffprobe", "-v", "error", (*reader)[i]->GetPath()}), 0)
          << (*reader)[i]->GetPath();
  }
}

} // namespace
