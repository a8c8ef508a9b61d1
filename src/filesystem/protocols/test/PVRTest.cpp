#include "filesystem/protocols/PVRDirectory.h"
#include "filesystem/protocols/PVRFile.h"

#include "core/LocalizedStringServices.h"
#include "filesystem/Directory.h"
#include "filesystem/protocols/PVRServices.h"
#include "filesystem/test/VfsTestSupport.h"
#include "items/FileItem.h"
#include "items/FileItemList.h"
#include "paths/URL.h"
#include "testsupport/LogCapture.h"
#include "testsupport/NumberedStrings.h"
#include "testsupport/ScopedServices.h"

#include <gtest/gtest.h>

#include <climits>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace
{

// These paths double as map keys, so a lookup succeeds only when the code under test hands over
// the complete URL, character for character.
const std::string Channel = "pvr://channels/tv/All channels/ard_1.pvr";
const std::string RadioChannel = "pvr://channels/radio/All channels/wdr_2.pvr";
const std::string StreamedChannel = "pvr://channels/tv/All channels/zdf_3.pvr";
const std::string Recording = "pvr://recordings/active/News/a.pvr";
const std::string DeletedRecording = "pvr://recordings/deleted/x.pvr";

// A PVR manager with two channels and two recordings that records what it
// was asked.
class PVRTest : public vfstest::CVfsTest
{
protected:
  void SetUp() override
  {
    CVfsTest::SetUp();
    m_channels[Channel] = {Channel, "http://tv.example/ard"};
    m_channels[RadioChannel] = {RadioChannel, ""};
    m_channels[StreamedChannel] = {StreamedChannel, "pvr://stream/tv/3.ts"};
    m_recordings[Recording] = {Recording, "special://thumbs/a.jpg"};
    m_recordings[DeletedRecording] = {DeletedRecording, ""};
    m_services.Update([this](PVRServices& pvr) {
      pvr.isStarted = [this] { return started; };
      auto lister = [this](const char* branch) {
        return [this, branch](const std::string& url, CFileItemList& items) {
          listed.push_back(std::string(branch) + " " + url);
          items.Add(std::make_shared<CFileItem>(url + "item", false));
          return true;
        };
      };
      pvr.getRecordingsDirectory = lister("recordings");
      pvr.getChannelsDirectory = lister("channels");
      pvr.getTimersDirectory = lister("timers");
      // Counted on every call, so clearing the map later in a test changes the answer.
      pvr.getRecordingsCount = [this] { return static_cast<int>(m_recordings.size()); };
      pvr.hasDeletedRecordings = [] { return true; };
      pvr.findChannel = [this](const std::string& path) -> std::optional<PVRChannelRecord> {
        const auto found = m_channels.find(path);
        if (found == m_channels.end())
          return std::nullopt;
        return found->second;
      };
      pvr.findRecording = [this](const std::string& path) -> std::optional<PVRRecordingRecord> {
        const auto found = m_recordings.find(path);
        if (found == m_recordings.end())
          return std::nullopt;
        return found->second;
      };
      pvr.deleteRecording = [this](const PVRRecordingRecord& recording) {
        calls.push_back("delete " + recording.path);
        return true;
      };
      pvr.renameRecording = [this](const PVRRecordingRecord& recording, const std::string& name) {
        calls.push_back("rename " + recording.path + " to " + name);
        return true;
      };
      pvr.openLiveStream = [this](const PVRChannelRecord& channel) {
        calls.push_back("live " + channel.path);
        // The request is logged before the flag decides, so a refused open still shows up in
        // calls.
        return openSucceeds;
      };
      pvr.openRecordedStream = [this](const PVRRecordingRecord& recording) {
        calls.push_back("recorded " + recording.path);
        return openSucceeds;
      };
      // Logged even when nothing is playing, which lets the open test see the close that precedes
      // each attempt.
      pvr.closeStream = [this] { calls.push_back("close"); };
      // Notes the requested size and returns a canned count without touching the buffer. That is
      // why a test may ask for far more bytes than its buffer holds.
      pvr.readStream = [this](void*, size_t size) {
        readSizes.push_back(size);
        return readAnswer;
      };
      pvr.getStreamLength = [] { return int64_t{5000}; };
      // Adding whence to the position makes both arguments visible in one result: 100 with
      // SEEK_CUR, which is 1, gives 101.
      pvr.seekStream = [](int64_t position, int whence) { return position + whence; };
      // Negative on purpose for the test: Read turns a negative answer into -1, while the position
      // has to come through as it is.
      pvr.getStreamPosition = [] { return int64_t{-22}; };
      pvr.canSeekStream = [this] { return canSeek; };
      pvr.canRecordInstantly = [] { return true; };
      pvr.isRecordingOnPlayingChannel = [] { return true; };
      pvr.getClientStreamURL = [](const PVRChannelRecord& channel) {
        return "http://backend/" + channel.streamURL.substr(13);
      };
      pvr.channelUpDown = [this](bool up, bool preview) {
        calls.push_back(std::string(up ? "up" : "down") + (preview ? " preview" : ""));
        return true;
      };
      pvr.channelSwitchById = [this](unsigned int id) {
        calls.push_back("switch " + std::to_string(id));
        return true;
      };
      pvr.getTotalTime = [] { return 3600; };
      pvr.getStartTime = [] { return 60; };
      pvr.updateItem = [](CFileItem& item) {
        item.SetLabel("updated");
        return true;
      };
      pvr.setRecordingOnPlayingChannel = [this](bool on) {
        calls.push_back(on ? "record on" : "record off");
        return true;
      };
    });
  }

  bool started = true;
  bool openSucceeds = true;
  bool canSeek = true;
  int readAnswer = 10;
  std::vector<std::string> listed;
  std::vector<std::string> calls;
  std::vector<size_t> readSizes;
  std::map<std::string, PVRChannelRecord> m_channels;
  std::map<std::string, PVRRecordingRecord> m_recordings;
  // Declared after the flags, logs and maps its callbacks use, so it is destroyed before them.
  testsupport::CScopedServices<PVRServices> m_services;
  // Turns a string number into its label with a # in front, so 19019 reads "#19019" and the tests
  // depend on no language file.
  testsupport::CScopedServices<LocalizedStringServices> m_strings{
      testsupport::NumberedStrings("#")};
};

TEST_F(PVRTest, RootHoldsThreeFoldersAndOneSortMethodWhileStarted)
{
  CFileItemList items;
  ASSERT_TRUE(XFILE::CDirectory::GetDirectory("pvr://", items));
  ASSERT_EQ(items.Size(), 3);
  const std::pair<const char*, const char*> folders[] = {
      {"pvr://channels/", "#19019"},
      {"pvr://recordings/active/", "#19017"},
      {"pvr://recordings/deleted/", "#19108"},
  };
  for (int i = 0; i < 3; ++i)
  {
    EXPECT_EQ(items[i]->GetPath(), folders[i].first);
    EXPECT_EQ(items[i]->GetLabel(), folders[i].second);
    EXPECT_TRUE(items[i]->m_bIsFolder);
    EXPECT_TRUE(items[i]->IsLabelPreformatted());
  }
  // The root depends on whether the manager runs, as the second half of this test shows, so a
  // stored copy could be out of date.
  EXPECT_EQ(items.GetCacheToDisc(), CFileItemList::CacheType::Never);
  const std::vector<ViewSortEntry> sorts = items.GetSortDetails();
  ASSERT_EQ(sorts.size(), 1u);
  EXPECT_EQ(sorts[0].sortDescription, SortDescription(SortByLabel, SortOrderAscending));
  EXPECT_EQ(sorts[0].buttonLabel, 551);
  EXPECT_EQ(sorts[0].labelMasks, CItemLabelMasks("%L", "", "%L", ""));

  // The same object type is now asked directly, and both the root and a branch must fail with the
  // list left empty.
  started = false;
  CFileItemList stopped;
  XFILE::CPVRDirectory directory;
  EXPECT_FALSE(directory.GetDirectory(CURL("pvr://"), stopped));
  EXPECT_TRUE(stopped.IsEmpty());
  EXPECT_FALSE(directory.GetDirectory(CURL("pvr://recordings/active/"), stopped));
  EXPECT_TRUE(listed.empty()) << "nothing is asked while stopped";
}

TEST_F(PVRTest, BranchesGoToTheirCollections)
{
  struct Case
  {
    const char* url;
    const char* listedAs; // nullptr: no branch, false
  };
  const Case cases[] = {
      {"pvr://recordings/active/News/", "recordings pvr://recordings/active/News/"},
      {"pvr://recordings/deleted/", "recordings pvr://recordings/deleted/"},
      {"pvr://channels/tv/All channels/", "channels pvr://channels/tv/All channels/"},
      {"pvr://timers/tv/grouped", "timers pvr://timers/tv/grouped"},
      {"pvr://search/", nullptr},
      {"pvr://guide/", nullptr},
  };
  for (const Case& c : cases)
  {
    // Each round expects exactly one entry, so the entry of the previous row has to go.
    listed.clear();
    CFileItemList items;
    XFILE::CPVRDirectory directory;
    // Branches without a collection must fail and ask nobody; a null listedAs marks them.
    EXPECT_EQ(directory.GetDirectory(CURL(c.url), items), c.listedAs != nullptr) << c.url;
    if (c.listedAs == nullptr)
    {
      EXPECT_TRUE(listed.empty()) << c.url;
      continue;
    }
    // One entry means that a single collection was asked, and it got the full URL, folders
    // included.
    EXPECT_EQ(listed, std::vector<std::string>{c.listedAs});
    EXPECT_EQ(items.Size(), 1) << c.url;
  }

  XFILE::CPVRDirectory directory;
  // Exists is narrower than listing: a channel folder can be listed, yet Exists answers false for
  // it.
  EXPECT_TRUE(directory.Exists(CURL("pvr://recordings/active/")));
  EXPECT_FALSE(directory.Exists(CURL("pvr://channels/tv/")));
  started = false;
  EXPECT_FALSE(directory.Exists(CURL("pvr://recordings/active/")));
}

TEST_F(PVRTest, OpenStartsChannelsAndRecordingsOnly)
{
  struct Case
  {
    std::string path;
    bool opens;
    std::vector<std::string> calls;
    std::string logged;
  };
  // Each row begins with "close", the failing ones too, because the current stream is given up
  // before the new path is examined. The deleted recording is present in m_recordings and is still
  // refused before any stream is opened.
  const Case cases[] = {
      {Channel, true, {"close", "live " + Channel}, ""},
      {RadioChannel, true, {"close", "live " + RadioChannel}, ""},
      {"pvr://channels/tv/All channels/none_9.pvr",
       false,
       {"close"},
       "PVRFile - XFILE::CPVRFile::Open - channel not found with filename "
       "pvr://channels/tv/All channels/none_9.pvr"},
      {Recording, true, {"close", "recorded " + Recording}, ""},
      {"pvr://recordings/active/none.pvr",
       false,
       {"close"},
       "PVRFile - Recording not found with filename pvr://recordings/active/none.pvr"},
      {DeletedRecording,
       false,
       {"close"},
       "PVRFile - Playback of deleted recordings is not possible (" + DeletedRecording + ")"},
      {"pvr://timers/tv/all/1/2",
       false,
       {"close"},
       "XFILE::CPVRFile::Open - invalid path specified pvr://timers/tv/all/1/2"},
  };
  for (const Case& c : cases)
  {
    // A new capture for each row keeps a message logged by an earlier row from satisfying this
    // one.
    testsupport::CLogCapture log;
    calls.clear();
    XFILE::CPVRFile file;
    EXPECT_EQ(file.Open(CURL(c.path)), c.opens) << c.path;
    EXPECT_EQ(calls, c.calls) << c.path;
    if (!c.logged.empty())
    {
      EXPECT_TRUE(log.Has(c.logged)) << log.Text();
    }
  }

  // The channel is found this time, but the client refuses to start it, and Open has to pass that
  // failure on.
  openSucceeds = false;
  XFILE::CPVRFile file;
  EXPECT_FALSE(file.Open(CURL(Channel)));
  started = false;
  // Drops the entries of the refused open, so the single "close" below belongs to the attempt on
  // the stopped manager.
  calls.clear();
  EXPECT_FALSE(file.Open(CURL(Channel)));
  EXPECT_EQ(calls, std::vector<std::string>{"close"}) << "the close comes first";
}

TEST_F(PVRTest, StreamCallsReachThePlayingClient)
{
  XFILE::CPVRFile file;
  ASSERT_TRUE(file.Open(CURL(Channel)));
  char buffer[16];
  EXPECT_EQ(file.Read(buffer, sizeof(buffer)), 10);
  // The request exceeds INT_MAX by 100 and must be cut to INT_MAX. The count comes back as a
  // signed value, so a larger request could not be answered in full.
  EXPECT_EQ(file.Read(buffer, static_cast<size_t>(INT_MAX) + 100), 10);
  EXPECT_EQ(readSizes, (std::vector<size_t>{16, static_cast<size_t>(INT_MAX)}))
      << "at most the largest signed 32-bit count is asked for";
  // A client error of any negative value reaches the caller of Read as -1.
  readAnswer = -22;
  EXPECT_EQ(file.Read(buffer, sizeof(buffer)), -1);
  EXPECT_EQ(file.Seek(100, SEEK_CUR), 101);
  EXPECT_EQ(file.GetPosition(), -22) << "passed through unchanged";
  EXPECT_EQ(file.GetLength(), 5000);
  EXPECT_EQ(file.IoControl(XFILE::IoSeekPossible, nullptr), 1);
  canSeek = false;
  EXPECT_EQ(file.IoControl(XFILE::IoSeekPossible, nullptr), 0);
  EXPECT_EQ(file.IoControl(XFILE::IoCacheStatus, nullptr), -1);
  EXPECT_FALSE(file.OpenForWrite(CURL(Channel), true));
  EXPECT_EQ(file.Write(buffer, 1), -1);
  EXPECT_EQ(file.GetContent(), "");

  started = false;
  // Set back to true so that the 0 expected from IoSeekPossible below can only come from the
  // stopped manager.
  canSeek = true;
  EXPECT_EQ(file.Read(buffer, sizeof(buffer)), -1);
  // While stopped, Seek, GetPosition and GetLength answer 0, but Read answers -1, so a caller can
  // tell the failure from the end of the stream.
  EXPECT_EQ(file.Seek(100, SEEK_SET), 0);
  EXPECT_EQ(file.GetPosition(), 0);
  EXPECT_EQ(file.GetLength(), 0);
  EXPECT_EQ(file.IoControl(XFILE::IoSeekPossible, nullptr), 0);
  // A stopped manager gives an empty URL, unlike an unknown channel on a running one, whose path
  // comes back unchanged.
  EXPECT_EQ(XFILE::CPVRFile::ResolveStreamUrl(Channel), "");
}

TEST_F(PVRTest, SideInterfacesFollowWhatPlays)
{
  XFILE::CPVRFile file;
  // Both interfaces are fetched once, before anything is open, and used through two opens and a
  // stop. They have to look at what the file plays at the time of each call.
  XFILE::ILiveTVInterface* liveTV = file.GetLiveTVInterface();
  XFILE::IRecordable* recordable = file.GetRecordableInterface();

  ASSERT_TRUE(file.Open(CURL(Channel)));
  // Removes the "close" and "live" entries that Open has just logged.
  calls.clear();
  EXPECT_TRUE(liveTV->NextChannel(true));
  EXPECT_TRUE(liveTV->PrevChannel(false));
  EXPECT_TRUE(liveTV->SelectChannelById(7));
  EXPECT_EQ(calls, (std::vector<std::string>{"up preview", "down", "switch 7"}));
  EXPECT_EQ(liveTV->GetTotalTime(), 3600);
  EXPECT_EQ(liveTV->GetStartTime(), 60);
  EXPECT_TRUE(recordable->CanRecord());
  EXPECT_TRUE(recordable->IsRecording());
  EXPECT_TRUE(file.CanSkipToNext());
  CFileItem item;
  EXPECT_TRUE(liveTV->UpdateItem(item));
  EXPECT_EQ(item.GetLabel(), "updated");

  // While a recording plays, channel switches succeed without doing anything.
  ASSERT_TRUE(file.Open(CURL(Recording)));
  calls.clear();
  EXPECT_TRUE(liveTV->NextChannel(false));
  EXPECT_TRUE(liveTV->PrevChannel(false));
  EXPECT_TRUE(liveTV->SelectChannelById(7));
  EXPECT_TRUE(calls.empty());
  // The fake would say 3600, so this 0 shows that the total time is not asked for while a
  // recording plays. The start time just below is still passed on.
  EXPECT_EQ(liveTV->GetTotalTime(), 0);
  EXPECT_EQ(liveTV->GetStartTime(), 60);
  // The fake says yes to instant recording, so the refusal comes from the file knowing that no
  // live channel plays.
  EXPECT_FALSE(recordable->CanRecord());
  EXPECT_FALSE(file.CanSkipToNext());
  // Switching the recording on reaches the manager even though CanRecord has just answered false;
  // only a stopped manager blocks it.
  EXPECT_TRUE(recordable->Record(true));
  EXPECT_EQ(calls, std::vector<std::string>{"record on"});

  started = false;
  EXPECT_FALSE(recordable->IsRecording());
  EXPECT_FALSE(recordable->Record(false));
  EXPECT_EQ(liveTV->GetStartTime(), 0);
}

TEST_F(PVRTest, OnlyRecordingsAreDeletedAndOnlyActiveOnesRenamed)
{
  struct Case
  {
    const char* operation;
    std::string from;
    std::string to;
    bool result;
    std::vector<std::string> calls;
  };
  const Case cases[] = {
      {"delete", Recording, "", true, {"delete " + Recording}},
      {"delete", DeletedRecording, "", true, {"delete " + DeletedRecording}},
      {"delete", "pvr://recordings/active/News/", "", false, {}},
      {"delete", "pvr://recordings/active/missing.pvr", "", false, {}},
      {"delete", Channel, "", false, {}},
      {"rename", Recording, "pvr://x/y/New title", true, {"rename " + Recording + " to New title"}},
      {"rename", Recording, "New title", true, {"rename " + Recording + " to New title"}},
      {"rename", DeletedRecording, "pvr://x/y/New title", false, {}},
      {"rename", "pvr://recordings/active/News/", "pvr://x/y/New title", false, {}},
  };
  for (const Case& c : cases)
  {
    calls.clear();
    XFILE::CPVRFile file;
    const bool result = std::string(c.operation) == "delete"
                            ? file.Delete(CURL(c.from))
                            : file.Rename(CURL(c.from), CURL(c.to));
    EXPECT_EQ(result, c.result) << c.operation << " " << c.from;
    EXPECT_EQ(calls, c.calls) << c.operation << " " << c.from;
  }

  XFILE::CPVRFile file;
  EXPECT_TRUE(file.Exists(CURL(Recording)));
  EXPECT_FALSE(file.Exists(CURL("pvr://recordings/active/missing.pvr")));
  // The last row left calls empty, so the final check covers just the operations tried while
  // stopped.
  started = false;
  EXPECT_FALSE(file.Delete(CURL(Recording)));
  EXPECT_FALSE(file.Rename(CURL(Recording), CURL("pvr://x/New")));
  EXPECT_FALSE(file.Exists(CURL(Recording)));
  EXPECT_TRUE(calls.empty());
}

TEST_F(PVRTest, StreamUrlsResolveThroughTheChannel)
{
  const std::pair<std::string, std::string> cases[] = {
      {Channel, "http://tv.example/ard"},
      {StreamedChannel, "http://backend/tv/3.ts"},
      {RadioChannel, RadioChannel},
      {"pvr://channels/tv/All channels/none_9.pvr", "pvr://channels/tv/All channels/none_9.pvr"},
      {Recording, Recording},
  };
  for (const auto& [path, resolved] : cases)
    EXPECT_EQ(XFILE::CPVRFile::ResolveStreamUrl(path), resolved) << path;
}

TEST_F(PVRTest, WritablePathsAreRecordings)
{
  // The path alone decides, as none of these recordings exists in the fixture. It must lie under
  // recordings and name a .pvr entry; a trailing slash after that name does no harm, but a folder
  // does not count.
  const std::pair<const char*, bool> cases[] = {
      {"pvr://recordings/active/a.pvr", true},
      {"pvr://recordings/deleted/a.pvr/", true},
      {"pvr://recordings/active/News/", false},
      {"pvr://channels/tv/All channels/", false},
      {"pvr://channels/tv/All channels/ard_1.pvr", false},
  };
  for (const auto& [path, writable] : cases)
    EXPECT_EQ(XFILE::CPVRDirectory::IsWritablePath(path), writable) << path;

  EXPECT_TRUE(XFILE::CPVRDirectory::HasRecordings());
  EXPECT_TRUE(XFILE::CPVRDirectory::HasDeletedRecordings());
  m_recordings.clear();
  EXPECT_FALSE(XFILE::CPVRDirectory::HasRecordings());
  // The fake reports deleted recordings unconditionally, so the false below is due to the stopped
  // manager.
  started = false;
  EXPECT_FALSE(XFILE::CPVRDirectory::HasDeletedRecordings());
}

} // namespace
