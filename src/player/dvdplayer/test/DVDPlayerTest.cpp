/*
 * Runs CDVDPlayer over small media files made with ffmpeg and checks both what it asks of its
 * stream players and what it tells its callback. The stream players are recording fakes: opens,
 * closes and messages become entries in one Journal, whose knobs and gate let a test starve, stall
 * or hold the player thread. SetUp installs the factory for them before a test builds its player,
 * and that factory also gives the journal the player's message queue, so answers can be posted
 * there. A typical test shuts the gate or refuses data, opens a file, makes requests, clears the
 * journal, lets the thread go and waits on the journal or callback before comparing. Stream
 * details, thumbnails, network caching, edit lists and live channels reuse the same fixture.
 */
#include "player/dvdplayer/DVDPlayer.h"
#include "core/Event.h"
#include "core/LocalizedStringServices.h"
#include "filesystem/protocols/PVRServices.h"
#include "input/lib/Action.h"
#include "items/FileItem.h"
#include "items/StreamDetails.h"
#include "player/core/DVDMessageQueue.h"
#include "player/core/DVDMsg.h"
#include "player/core/PlayerCoreServices.h"
#include "player/dvdplayer/DVDFileInfo.h"
#include "player/dvdplayer/DVDPlayerServices.h"
#include "player/streams/demuxers/DVDDemux.h"
#include "player/streams/demuxers/DVDDemuxUtils.h"
#include "player/streams/demuxers/DVDFactoryDemuxer.h"
#include "player/streams/demuxers/DemuxPacket.h"
#include "player/streams/demuxers/FFmpegRegistration.h"
#include "player/streams/inputs/DVDInputStream.h"
#include "player/streams/inputs/DVDInputStreamFactory.h"
#include "player/streams/inputs/InputStreamServices.h"
#include "settings/AdvancedSettings.h"
#include "settings/MediaSettings.h"
#include "settings/Settings.h"
#include "settings/SettingsWiring.h"
#include "testsupport/Eventually.h"
#include "testsupport/FileCacheWiring.h"
#include "testsupport/HttpTestServers.h"
#include "testsupport/LoadedSettingsTest.h"
#include "testsupport/LogCapture.h"
#include "testsupport/NumberedStrings.h"
#include "testsupport/ScopedServices.h"
#include "testsupport/TempFolder.h"
#include "testsupport/ToolRunner.h"
#include "testsupport/TwoToneFilm.h"
#include "testsupport/VfsWiring.h"

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <cstring>
#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace
{

using namespace std::chrono_literals;
using testsupport::CTempFolder;

// AVCodecID values of the test file's codecs.
constexpr int CodecAc3 = 86019;
constexpr int CodecEac3 = 86056;

// One thing a stream player was asked, in the order the player asked.
struct Entry
{
  // The defaults let a caller give just the player and the message, as CloseStream does. Such an
  // entry keeps stream -1 and NOPTS_VALUE, which the checks on packet times skip.
  Entry(int player_, int message_, int stream_ = -1, double pts_ = NOPTS_VALUE, int codec_ = 0,
        std::string fileName_ = "")
      : player(player_), message(message_), stream(stream_), pts(pts_), codec(codec_),
        fileName(std::move(fileName_))
  {}

  // A StreamPlayerNumber value. DemuxedPackets stores 0 here, because its packets come straight
  // from a demuxer and have met no stream player.
  int player;
  int message; // a CDVDMsg id; 0 open, -1 close
  int stream;
  // Microseconds, so 6 s is 6000000.0, while the player's own interface takes and gives
  // milliseconds. NOPTS_VALUE means that the entry is no packet or that its packet carries no
  // time.
  double pts;
  int codec;
  std::string fileName;
  // Filled in after construction, from the packet message's drop flag. A dropped packet still
  // reaches the stream player and is recorded, so a check of what was shown has to skip these
  // entries.
  bool drop = false;
};

// What every recording stream player writes to, and the knobs tests turn.
struct Journal
{
  // Guards entries, gateOpen and blocked, and the rectangles while GetVideoRect copies them. The
  // atomics are read without it, so a test can turn those knobs while the player thread runs.
  std::mutex mutex;
  // Shared by tests waiting for entries and by a video packet waiting at the gate. That is why it
  // is signalled with notify_all: waking one waiter could pick the one whose condition is still
  // false and leave the other asleep.
  std::condition_variable changed;
  std::vector<Entry> entries;
  // The answer of AcceptsData(). False plays the part of full queues: the player reads no further
  // packets, so the item cannot run to its end, yet seeks and speed changes are still served.
  std::atomic<bool> accepts{true};
  // The answer of the audio player's HasData(). While true, a player that has sent the end of data
  // keeps draining and does not report "ended"; setting it to false lets the item finish.
  std::atomic<bool> hasData{false};
  std::atomic<int> sets{0};
  std::atomic<float> volume{-1.0f};
  std::atomic<bool> muted{false};
  // While closed, video packets hold the player thread in SendMessage.
  bool gateOpen = true;
  // Set as a video packet meets the gate, to whether it has to wait there. OpenGate leaves the
  // value alone and CloseGate clears it, so a test that waits for it after CloseGate sees the new
  // hold and not the last one.
  bool blocked = false;
  // Only video packets from this pts on meet the gate.
  std::atomic<double> gateFrom{NOPTS_VALUE};
  // The queue that createStreamPlayers passed for the latest player, null before that. The journal
  // does not own it and nothing resets it, so use it only while that player exists.
  CDVDMessageQueue* playerQueue = nullptr;
  std::atomic<int> audioLevel{0};
  std::atomic<int> videoLevel{0};
  std::atomic<bool> stalled{false};
  // The last speed handed to the audio player, where 1000 is normal speed and 0 means it is held,
  // as AStallAtNormalSpeedBuffersAgain expects during buffering.
  std::atomic<int> audioSpeed{1000};
  std::atomic<int> videoSpeed{1000};
  std::atomic<double> videoPts{NOPTS_VALUE};
  std::atomic<bool> canStep{false};
  // Like real players: the first output and the stamped state go back to
  // the player's queue.
  std::atomic<bool> answers{true};
  CRect source;
  CRect dest;

  void Add(const Entry& entry)
  {
    std::lock_guard<std::mutex> lock(mutex);
    entries.push_back(entry);
    changed.notify_all();
  }
  // Returns a copy, because the player thread may add entries while the test is still walking
  // through the list.
  std::vector<Entry> Copy()
  {
    std::lock_guard<std::mutex> lock(mutex);
    return entries;
  }
  // Forgets the entries but leaves the knobs and the gate as they are. A packet held at the gate
  // is not in the list yet, so it still turns up after a Clear.
  void Clear()
  {
    std::lock_guard<std::mutex> lock(mutex);
    entries.clear();
  }
  // The predicate runs with the mutex held. It may therefore read blocked directly, but must not
  // call Copy, Add or Clear, which would lock the same mutex again. It is tried at once and after
  // each notification, and the result is its last answer when the limit passes. Turning an atomic
  // knob does not wake it.
  template<class Predicate>
  bool WaitFor(Predicate predicate, std::chrono::milliseconds limit = 10s)
  {
    std::unique_lock<std::mutex> lock(mutex);
    return changed.wait_for(lock, limit, [&] { return predicate(entries); });
  }
  // Call this before the packet to be held can arrive, which for a new file means before OpenFile;
  // otherwise the player thread may already be past it.
  void CloseGate()
  {
    std::lock_guard<std::mutex> lock(mutex);
    gateOpen = false;
    blocked = false;
  }
  // Releases a packet waiting in SendMessage. The notification is what wakes it, as the waiting
  // thread does not look at gateOpen by itself.
  void OpenGate()
  {
    std::lock_guard<std::mutex> lock(mutex);
    gateOpen = true;
    changed.notify_all();
  }
};

// The behaviour the three kinds of stream player share. Messages are recorded and released on the
// spot and nothing is queued, which is why FlushMessages has nothing to do. The calls come from
// the player, the answers come from the journal, so a test steers all three players through one
// object.
template<class Interface>
class CRecordingPlayer : public Interface
{
public:
  CRecordingPlayer(Journal& journal, int number) : m_journal(journal), m_number(number) {}

  // Opening succeeds whatever the hints say. This is the one place that records a codec and a file
  // name, so tests read both from entries with message 0.
  bool OpenStream(const DemuxStreamHints& hints) override
  {
    m_journal.Add({m_number, 0, -1, NOPTS_VALUE, hints.codec, hints.fileName});
    m_inited = true;
    return true;
  }
  void CloseStream(bool /*wait*/) override
  {
    m_journal.Add({m_number, -1});
    m_inited = false;
  }
  // Takes over the message and releases it at the end. The entry is added after the gate, so a
  // held packet enters the journal only once the gate opens. After a Clear followed by OpenGate
  // the first video entry may thus be a packet from before the seek, and tests look for the
  // GENERAL_PURGE first.
  void SendMessage(CDVDMsg* message, int /*priority*/) override
  {
    Entry entry{m_number, message->GetMessageType()};
    if (message->IsType(CDVDMsg::DEMUXER_DATA))
    {
      const DemuxPacket* packet = static_cast<CDVDMsgDemuxerPacket*>(message)->GetPacket();
      entry.stream = packet->iStreamId;
      entry.pts = packet->pts;
      entry.drop = static_cast<CDVDMsgDemuxerPacket*>(message)->GetPacketDrop();
      // The gate stops video alone; audio and subtitle packets pass. With gateFrom left at
      // NOPTS_VALUE a packet without a time is held too, since the two values are equal.
      if (m_number == StreamPlayerNumber::Video && packet->pts >= m_journal.gateFrom)
      {
        std::unique_lock<std::mutex> lock(m_journal.mutex);
        // Told under the lock before waiting, so a test waiting for the hold wakes while the
        // packet is still here. With an open gate this records false and the wait below returns at
        // once.
        m_journal.blocked = !m_journal.gateOpen;
        m_journal.changed.notify_all();
        // Waiting gives up the mutex, so a test can read and clear the journal while the player
        // thread is stuck here.
        m_journal.changed.wait(lock, [this] { return m_journal.gateOpen; });
      }
    }
    // The queue is null until the factory has run, and a test can switch the answers off to act as
    // the stream players itself.
    if (m_journal.answers && m_journal.playerQueue != nullptr)
    {
      // Audio and video report their start and the subtitle player stays silent: a film may show
      // no subtitle for minutes, so a start that waited for one would hang.
      if (message->IsType(CDVDMsg::PLAYER_STREAM_STARTED) &&
          (m_number == StreamPlayerNumber::Audio || m_number == StreamPlayerNumber::Video))
        m_journal.playerQueue->Put(new CDVDMsgInt(CDVDMsg::PLAYER_STREAM_STARTED, m_number), 0);
      // The state is copied, marked with this player's number and sent in a new message, because
      // the one received is released below. AudioStampIsIgnoredOnceVideoHasStarted shows that the
      // player weighs a stamp by the number in it.
      if (message->IsType(CDVDMsg::PLAYER_STATE_STAMP))
      {
        auto state = static_cast<CDVDMsgType<CDVDPlayer::SPlayerState>*>(message)->m_value;
        state.reportingPlayer = m_number;
        m_journal.playerQueue->Put(
            new CDVDMsgType<CDVDPlayer::SPlayerState>(CDVDMsg::PLAYER_STATE_STAMP, state), 0);
      }
    }
    // Added last on purpose: once a test sees this entry, the answers to the message are already
    // in the player's queue.
    m_journal.Add(entry);
    message->Release();
  }
  void FlushMessages() override {}
  bool IsInited() const override { return m_inited; }
  bool AcceptsData() const override { return m_journal.accepts; }
  bool IsStalled() const override { return m_journal.stalled; }

protected:
  Journal& m_journal;
  const int m_number;
  bool m_inited = false;
};

// Level, speed and data come from the journal, so a test decides what the player believes about
// the sound. Volume and mute are stored there too, which keeps them readable after the player has
// gone.
class CRecordingAudio : public CRecordingPlayer<IDVDStreamPlayerAudio>
{
public:
  explicit CRecordingAudio(Journal& journal) : CRecordingPlayer(journal, StreamPlayerNumber::Audio)
  {}
  void SetSpeed(int speed) override { m_journal.audioSpeed = speed; }
  bool HasData() const override { return m_journal.hasData; }
  int GetLevel() const override { return m_journal.audioLevel; }
  void SetVolume(float level) override { m_journal.volume = level; }
  void SetMute(bool on) override { m_journal.muted = on; }
  void SetVolumeAmplification(float /*db*/) override {}
  double GetCurrentPts() const override { return NOPTS_VALUE; }
  int GetAudioBitrate() const override { return 192000; }
  int GetAudioChannels() const override { return 2; }
  std::string GetPlayerInfo() const override { return "audio"; }
};

// Keeps the subtitle switch and the two delays itself and hands back what was set; picture time,
// level and stepping come from the journal.
class CRecordingVideo : public CRecordingPlayer<IDVDStreamPlayerVideo>
{
public:
  explicit CRecordingVideo(Journal& journal) : CRecordingPlayer(journal, StreamPlayerNumber::Video)
  {}
  void SetSpeed(int speed) override { m_journal.videoSpeed = speed; }
  // Video reports no data left, so among these fakes the audio player's hasData alone decides how
  // long the end of an item drains.
  bool HasData() const override { return false; }
  int GetLevel() const override { return m_journal.videoLevel; }
  void EnableSubtitle(bool enable) override { m_subtitles = enable; }
  bool IsSubtitleEnabled() const override { return m_subtitles; }
  void EnableFullscreen(bool /*enable*/) override {}
  double GetSubtitleDelay() const override { return m_subtitleDelay; }
  void SetSubtitleDelay(double delay) override { m_subtitleDelay = delay; }
  double GetDelay() const override { return m_delay; }
  void SetDelay(double delay) override { m_delay = delay; }
  double GetCurrentPts() const override { return m_journal.videoPts; }
  bool IsEOS() const override { return false; }
  bool StepFrame() override { return m_journal.canStep; }
  float GetAspectRatio() const override { return 4.0f / 3.0f; }
  void GetVideoRect(CRect& source, CRect& dest, CRect& view) const override
  {
    // A CRect is not atomic, so both rectangles are copied under the journal's mutex.
    std::lock_guard<std::mutex> lock(m_journal.mutex);
    source = m_journal.source;
    dest = m_journal.dest;
    view = m_journal.dest;
  }
  double GetOutputDelay() const override { return 0.0; }
  int GetVideoBitrate() const override { return 1000000; }
  std::string GetStereoMode() const override { return "mono"; }
  std::string GetPlayerInfo() const override { return "video"; }

private:
  bool m_subtitles = false;
  double m_subtitleDelay = 0.0;
  double m_delay = 0.0;
};

class CRecordingSubtitle : public CRecordingPlayer<IDVDStreamPlayerSubtitle>
{
public:
  explicit CRecordingSubtitle(Journal& journal)
      : CRecordingPlayer(journal, StreamPlayerNumber::Subtitle)
  {}
  void Process(double /*pts*/, double /*offset*/) override {}
  void UpdateOverlayInfo(CDVDInputStreamNavigator* /*navigator*/, int /*state*/) override {}
};

// The playback events, in order.
class CRecordingCallback : public IPlayerCallback
{
public:
  void OnPlayBackStarted() override { Add("started"); }
  void OnPlayBackEnded() override { Add("ended"); }
  void OnPlayBackStopped() override { Add("stopped"); }
  void OnPlayBackSeekChapter(int chapter) override { Add("chapter " + std::to_string(chapter)); }
  // Becomes "seek TIME OFFSET", both in milliseconds. A test that knows just the target searches
  // for "seek 6000 " with the closing blank, so that "seek 60000 " does not match.
  void OnPlayBackSeek(int time, int offset) override
  {
    Add("seek " + std::to_string(time) + " " + std::to_string(offset));
  }
  void OnPlayBackPaused() override { Add("paused"); }
  void OnPlayBackResumed() override { Add("resumed"); }

  std::vector<std::string> Events()
  {
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_events;
  }
  // Looks once and does not wait. It fits events that must already have been told, or must be
  // absent; rfind with position 0 matches at the start of the text only.
  bool HasPrefix(const std::string& prefix)
  {
    std::lock_guard<std::mutex> lock(m_mutex);
    return std::any_of(m_events.begin(), m_events.end(),
                       [&](const std::string& event) { return event.rfind(prefix, 0) == 0; });
  }
  // Compares the whole text and also finds an event told before the call, so it returns at once
  // when the same event has already come earlier.
  bool WaitFor(const std::string& event, std::chrono::milliseconds limit = 10s)
  {
    std::unique_lock<std::mutex> lock(m_mutex);
    return m_changed.wait_for(lock, limit, [&] {
      return std::find(m_events.begin(), m_events.end(), event) != m_events.end();
    });
  }

private:
  void Add(const std::string& event)
  {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_events.push_back(event);
    m_changed.notify_all();
  }
  std::mutex m_mutex;
  std::condition_variable m_changed;
  std::vector<std::string> m_events;
};

// Keeps the journal's order, so front() is the earliest match. Message 0 selects opens and -1
// selects closes.
std::vector<Entry> Only(const std::vector<Entry>& entries, int player, int message)
{
  std::vector<Entry> found;
  for (const Entry& entry : entries)
  {
    if (entry.player == player && entry.message == message)
      found.push_back(entry);
  }
  return found;
}

// Counts over all stream players. One seek may send a GENERAL_PURGE to several of them, so tests
// check this count against a minimum and use Only() on a single player where the exact number
// matters.
size_t CountOf(const std::vector<Entry>& entries, int message)
{
  size_t count = 0;
  for (const Entry& entry : entries)
    count += entry.message == message ? 1 : 0;
  return count;
}

// How many stream players received packets.
size_t FedPlayers(const std::vector<Entry>& entries)
{
  std::set<int> players;
  for (const Entry& entry : entries)
  {
    if (entry.message == CDVDMsg::DEMUXER_DATA)
      players.insert(entry.player);
  }
  return players.size();
}

// The media files are made once for a suite, while googletest builds a new fixture object for each
// test, so the journal, the callback and the service overrides start fresh every time.
class DVDPlayerTest : public testsupport::LoadedSettingsTest
{
protected:
  // Each group of files is made only if the one before it succeeded, and a failure leaves
  // s_haveTools false. SetUp then skips the tests, so a machine without a working ffmpeg reports
  // skips and no failures.
  static void SetUpTestSuite()
  {
    testsupport::WireVfs();
    WireSettings();
    CAdvancedSettings::GetInstance().Initialize();
    CFFmpegRegistration::Register();
    s_folder = std::make_unique<CTempFolder>("pemtar-dvdplayer");
    s_haveTools = testsupport::HaveTool("ffmpeg");
    if (!s_haveTools)
      return;
    testsupport::WriteFile(s_folder->Root() / "subs.srt",
                           "1\n00:00:00,200 --> 00:00:01,000\nhello\n\n"
                           "2\n00:00:01,200 --> 00:00:02,000\nworld\n");
    // It shares the base name of movie.mkv, so the scan for subtitles beside the film finds it.
    // The "en" in the name is its only hint of a language.
    testsupport::WriteFile(s_folder->Root() / "movie.en.srt",
                           "1\n00:00:00,500 --> 00:00:01,500\nside\n");
    // The name has nothing in common with the film's, so the scan passes it over and it enters
    // only when a test names it as an item property.
    testsupport::WriteFile(s_folder->Root() / "extra.srt",
                           "1\n00:00:00,500 --> 00:00:01,500\nextra\n");
    // The track flags are at odds with the languages on purpose. The English ac3 track is not the
    // default and the French eac3 track is, so a choice by language and a choice by flag end at
    // different codecs. Likewise the English subtitle is plain and the French one is forced.
    std::vector<std::string> command = testsupport::TwoToneFilmCommand(Path("subs.srt"), "2");
    command.insert(command.end(), {"-c:v",
                                   "libx264",
                                   "-g",
                                   "10",
                                   "-c:a:0",
                                   "ac3",
                                   "-c:a:1",
                                   "eac3",
                                   "-ac",
                                   "2",
                                   "-c:s:0",
                                   "srt",
                                   "-c:s:1",
                                   "ass",
                                   "-metadata:s:a:0",
                                   "language=eng",
                                   "-metadata:s:a:1",
                                   "language=fre",
                                   "-metadata:s:s:0",
                                   "language=eng",
                                   "-metadata:s:s:1",
                                   "language=fre",
                                   "-disposition:a:0",
                                   "0",
                                   "-disposition:a:1",
                                   "default",
                                   "-disposition:s:0",
                                   "0",
                                   "-disposition:s:1",
                                   "forced",
                                   Path("movie.mkv")});
    s_haveTools = testsupport::RunTool(command, "", "", false, std::chrono::seconds(120)) == 0;
    // The second chapter starts at 1200 ms, inside the two-second film, so a test can hold the
    // player in the first chapter from 500 ms on and still seek to the second.
    testsupport::WriteFile(s_folder->Root() / "chapters.txt",
                           ";FFMETADATA1\n[CHAPTER]\nTIMEBASE=1/1000\nSTART=0\nEND=1200\n"
                           "title=one\n[CHAPTER]\nTIMEBASE=1/1000\nSTART=1200\nEND=2000\n"
                           "title=two\n");
    // chapters.mkv copies the streams of movie.mkv and takes its chapters from the second input,
    // the text file. cover.m4a has one second of sound and a single PNG marked as attached
    // picture, which a player could mistake for a video track.
    s_haveTools = s_haveTools &&
                  testsupport::RunTool({"ffmpeg", "-v", "error", "-y", "-i", Path("movie.mkv"),
                                        "-i", Path("chapters.txt"), "-map", "0", "-map_chapters",
                                        "1", "-c", "copy", Path("chapters.mkv")},
                                       "", "", false, std::chrono::seconds(60)) == 0 &&
                  testsupport::RunTool({"ffmpeg",
                                        "-v",
                                        "error",
                                        "-y",
                                        "-f",
                                        "lavfi",
                                        "-i",
                                        "sine=frequency=440:sample_rate=44100",
                                        "-f",
                                        "lavfi",
                                        "-i",
                                        "testsrc=size=32x32:rate=1",
                                        "-t",
                                        "1",
                                        "-frames:v",
                                        "1",
                                        "-map",
                                        "0",
                                        "-map",
                                        "1",
                                        "-c:a",
                                        "aac",
                                        "-c:v",
                                        "png",
                                        "-disposition:v",
                                        "attached_pic",
                                        Path("cover.m4a")},
                                       "", "", false, std::chrono::seconds(60)) == 0;
    s_haveTools = s_haveTools && MakeSeekFiles();
  }

  // Destroying the folder object removes the files now, at the end of the suite, and not as late
  // as the end of the process.
  static void TearDownTestSuite() { s_folder.reset(); }

  // Puts the common options first, so the callers list inputs, codecs and, at the very end, the
  // output file. "-y" lets ffmpeg overwrite an existing file; without it ffmpeg would ask or
  // refuse.
  static bool Ffmpeg(std::vector<std::string> args)
  {
    args.insert(args.begin(), {"ffmpeg", "-v", "error", "-y"});
    return testsupport::RunTool(args, "", "", false, std::chrono::seconds(120)) == 0;
  }

  // The seeking files: ten seconds with three chapters, one longer than two
  // big time steps, and a transport stream whose times jump 100 s forward
  // and back.
  static bool MakeSeekFiles()
  {
    testsupport::WriteFile(s_folder->Root() / "three.txt",
                           ";FFMETADATA1\n[CHAPTER]\nTIMEBASE=1/1000\nSTART=0\nEND=3000\n"
                           "title=one\n[CHAPTER]\nTIMEBASE=1/1000\nSTART=3000\nEND=6000\n"
                           "title=two\n[CHAPTER]\nTIMEBASE=1/1000\nSTART=6000\nEND=10000\n"
                           "title=three\n");
    // ten.mkv has 25 pictures a second and a key picture at least every 25, so a backward seek
    // lands at most about a second early. long.mkv runs 1300 s, more than two steps of 600 s, and
    // its single picture a second keeps it quick to make.
    bool made = Ffmpeg({"-f",
                        "lavfi",
                        "-i",
                        "testsrc=size=64x48:rate=25",
                        "-f",
                        "lavfi",
                        "-i",
                        "sine=frequency=440:sample_rate=48000",
                        "-i",
                        Path("three.txt"),
                        "-t",
                        "10",
                        "-map",
                        "0",
                        "-map",
                        "1",
                        "-map_chapters",
                        "2",
                        "-c:v",
                        "libx264",
                        "-pix_fmt",
                        "yuv420p",
                        "-g",
                        "25",
                        "-c:a",
                        "ac3",
                        Path("ten.mkv")}) &&
                Ffmpeg({"-f", "lavfi", "-i", "testsrc=size=32x32:rate=1", "-t", "1300", "-c:v",
                        "libx264", "-g", "10", Path("long.mkv")});
    // Three parts of two seconds that start at about 0, 100 and 4 s. Joined in this order they
    // hold six seconds of pictures with one jump forward and one back. The first and last also
    // serve as two live channels of the same format.
    for (const char* offset : {"0", "100", "4"})
    {
      made = made && Ffmpeg({"-f", "lavfi", "-i", "testsrc=size=64x48:rate=25", "-f", "lavfi", "-i",
                             "sine=frequency=440:sample_rate=48000", "-t", "2", "-c:v",
                             "mpeg2video", "-c:a", "mp2", "-output_ts_offset", offset, "-f",
                             "mpegts", Path(std::string("part") + offset + ".ts")});
    }
    // With a cut at 2-4 s, a mute at 6-7 s and a commercial break at 10-12 s.
    testsupport::WriteFile(s_folder->Root() / "edited.edl", "2 4 0\n6 7 1\n10 12 3\n");
    // edited.mkv shares its base name with edited.edl, which is how the list is found; its 14 s
    // less the 2 s cut leave 12 s to play. thin.mkv stores 64x48 pixels whose width counts for a
    // thousandth of their height.
    made = made &&
           Ffmpeg({"-f", "lavfi", "-i", "testsrc=size=64x48:rate=25", "-f", "lavfi", "-i",
                   "sine=frequency=440:sample_rate=48000", "-t", "14", "-c:v", "libx264",
                   "-pix_fmt", "yuv420p", "-g", "25", "-c:a", "ac3", Path("edited.mkv")}) &&
           Ffmpeg({"-f", "lavfi", "-i", "testsrc=size=64x48:rate=25", "-t", "1", "-vf",
                   "setsar=1/1000", "-c:v", "libx264", Path("thin.mkv")});
    if (!made)
      return false;
    // A transport stream is a plain run of packets, so writing the parts' bytes one after the
    // other gives a file that still plays and keeps the jumps in time.
    std::string joined;
    for (const char* offset : {"0", "100", "4"})
      joined += testsupport::ReadFile(s_folder->Root() / (std::string("part") + offset + ".ts"));
    testsupport::WriteFile(s_folder->Root() / "jumps.ts", joined);
    return true;
  }

  void SetUp() override
  {
    if (!s_haveTools)
      GTEST_SKIP() << "ffmpeg is needed";
    LoadedSettingsTest::SetUp();
    // The current video settings belong to the whole process and playing can change them, so they
    // are kept here and put back in TearDown; otherwise one test's subtitle choice would reach the
    // next.
    m_savedVideo = CMediaSettings::Get().GetCurrentVideoSettings();
    m_core.Update([](PlayerCoreServices& core) {
      core.preferredAudioLanguage = [] { return std::string("eng"); };
    });
    // The factory runs when a player wants its stream players. It counts its calls, remembers the
    // queue to answer on, and gives the three fakes one shared journal, so the order of entries
    // holds across all of them.
    m_services.Update([this](DVDPlayerServices& services) {
      services.createStreamPlayers = [this](StreamPlayerSet& set, CDVDClock&,
                                            CDVDMessageQueue& queue) {
        m_journal.playerQueue = &queue;
        ++m_journal.sets;
        set.audio = std::make_unique<CRecordingAudio>(m_journal);
        set.video = std::make_unique<CRecordingVideo>(m_journal);
        set.subtitle = std::make_unique<CRecordingSubtitle>(m_journal);
      };
    });
    SetAudioLanguage("eng");
  }

  void TearDown() override
  {
    // googletest calls TearDown even when SetUp skipped. The base SetUp did not run then and
    // m_savedVideo was not filled, so there is nothing to undo or restore.
    if (!s_haveTools)
      return;
    CMediaSettings::Get().SetCurrentVideoSettings(m_savedVideo);
    LoadedSettingsTest::TearDown();
  }

  void SetAudioLanguage(const std::string& language)
  {
    ASSERT_TRUE(CSettings::Get().SetString(CSettings::SETTING_LOCALE_AUDIOLANGUAGE, language));
  }

  static std::string Path(const std::string& name) { return s_folder->Path(name); }

  // The packets of the file as the demuxer hands them out, empty ones skipped.
  static std::vector<Entry> DemuxedPackets(const std::string& path)
  {
    // Opens an input and a demuxer of its own, apart from any player, so that the result is an
    // independent measure of what the player should have passed on.
    std::unique_ptr<CDVDInputStream> input(
        CDVDInputStreamFactory::CreateInputStream(nullptr, path, "", false));
    EXPECT_TRUE(input && input->Open(path.c_str(), "", false));
    std::unique_ptr<CDVDDemux> demux(CDVDFactoryDemuxer::CreateDemuxer(input.get()));
    std::vector<Entry> packets;
    if (!demux)
      return packets;
    while (DemuxPacket* packet = demux->Read())
    {
      if (packet->iSize > 0)
        packets.push_back({0, CDVDMsg::DEMUXER_DATA, packet->iStreamId, packet->pts});
      // Read() hands the packet to the caller. Its id and time are copied first and it is given
      // back here, the empty ones too.
      CDVDDemuxUtils::FreeDemuxPacket(packet);
    }
    return packets;
  }

  CFileItem Movie() const
  {
    CFileItem item(Path("movie.mkv"), false);
    item.SetContentLookup(false);
    return item;
  }

  // The derived fixtures share these statics and inherit the suite functions. googletest runs
  // those for each suite, so the files are made again every time and a test may not count on what
  // another suite left in the folder.
  static std::unique_ptr<CTempFolder> s_folder;
  static bool s_haveTools;

  Journal m_journal;
  CRecordingCallback m_callback;
  CVideoSettings m_savedVideo;
  testsupport::CScopedServices<PlayerCoreServices> m_core;
  testsupport::CScopedServices<DVDPlayerServices> m_services;
};

std::unique_ptr<CTempFolder> DVDPlayerTest::s_folder;
bool DVDPlayerTest::s_haveTools = false;

TEST_F(DVDPlayerTest, PlaysToTheEndInDemuxerOrder)
{
  // "eng" picks the ac3 track by its language. "original" ends at the eac3 track, the one that
  // carries the default flag.
  const struct
  {
    const char* language;
    int audioCodec;
  } cases[] = {{"eng", CodecAc3}, {"original", CodecEac3}};
  for (const auto& c : cases)
  {
    SCOPED_TRACE(c.language);
    SetAudioLanguage(c.language);
    m_journal.Clear();
    CRecordingCallback callback;
    {
      // The inner scope destroys the player before the events are compared, so a stray "stopped"
      // told while closing would show up too.
      CDVDPlayer player(callback);
      ASSERT_TRUE(player.OpenFile(Movie(), CPlayerStartOptions()));
      EXPECT_TRUE(player.HasVideo());
      EXPECT_TRUE(player.HasAudio());
      ASSERT_TRUE(callback.WaitFor("ended"));
    }
    EXPECT_EQ(callback.Events(), (std::vector<std::string>{"started", "ended"}));

    const std::vector<Entry> entries = m_journal.Copy();
    const std::vector<Entry> opened = Only(entries, StreamPlayerNumber::Audio, 0);
    ASSERT_FALSE(opened.empty());
    EXPECT_EQ(opened.front().codec, c.audioCodec);

    // Every packet of the streams in use, in the demuxer's order; nothing of
    // the others.
    std::vector<Entry> routed;
    std::set<int> used;
    for (const Entry& entry : entries)
    {
      if (entry.message == CDVDMsg::DEMUXER_DATA)
      {
        routed.push_back(entry);
        used.insert(entry.stream);
      }
    }
    EXPECT_GE(used.size(), 2u); // video and one audio track at least
    std::vector<Entry> expected;
    // The test does not presume which streams the player chose. It takes the ids that arrived and
    // filters the demuxer's own packets by them; what is left must match in number, order and
    // time.
    for (const Entry& packet : DemuxedPackets(Path("movie.mkv")))
    {
      if (used.count(packet.stream) != 0)
        expected.push_back(packet);
    }
    ASSERT_EQ(routed.size(), expected.size());
    for (size_t i = 0; i < routed.size(); ++i)
    {
      EXPECT_EQ(routed[i].stream, expected[i].stream) << i;
      EXPECT_EQ(routed[i].pts, expected[i].pts) << i;
    }

    // The end of data reaches every player that got data, once, and no other.
    for (const int number :
         {StreamPlayerNumber::Audio, StreamPlayerNumber::Video, StreamPlayerNumber::Subtitle})
    {
      // Subtitles may be off, so a stream player that received no packet must not get an end of
      // data either: the expected number is 0 for it and 1 for the others.
      const size_t fed = Only(entries, number, CDVDMsg::DEMUXER_DATA).empty() ? 0 : 1;
      EXPECT_EQ(Only(entries, number, CDVDMsg::GENERAL_EOF).size(), fed) << number;
    }
    // With one stream for each fed player both counts agree. They would differ if two streams were
    // sent to one player, or one stream to two.
    EXPECT_EQ(FedPlayers(entries), used.size());
  }
}

TEST_F(DVDPlayerTest, EndsAndStopsAsTheCallbackIsTold)
{
  // The events are the complete list for each case. A file that cannot be opened is told as
  // "stopped" without a "started", and an item opened only to be identified tells nothing at all.
  const struct
  {
    const char* name;
    std::string path;
    bool identify;
    bool close; // before the end
    bool opens;
    std::vector<std::string> events;
  } cases[] = {
      {"natural end", Path("movie.mkv"), false, false, true, {"started", "ended"}},
      {"closed", Path("movie.mkv"), false, true, true, {"started", "stopped"}},
      {"identify", Path("movie.mkv"), true, false, true, {}},
      {"missing file", Path("missing.mkv"), false, false, false, {"stopped"}},
  };
  for (const auto& c : cases)
  {
    SCOPED_TRACE(c.name);
    testsupport::CLogCapture log;
    CRecordingCallback callback;
    // A full queue holds the player before the end until it is closed.
    m_journal.accepts = !c.close;
    CPlayerStartOptions options;
    options.identify = c.identify;
    CDVDPlayer player(callback);
    CFileItem item(c.path, false);
    item.SetContentLookup(false);
    EXPECT_EQ(player.OpenFile(item, options), c.opens);
    if (c.opens && !c.close)
    {
      // For identify the wait is meant to run out, since no "ended" may come; one second is enough
      // to notice a wrong one. A normal item gets ten seconds to play its two.
      EXPECT_EQ(callback.WaitFor("ended", c.identify ? 1s : 10s), !c.identify);
    }
    // Called in every case. After a natural end it must add no "stopped", and after a failed open
    // it must do no harm.
    player.CloseFile();
    EXPECT_EQ(callback.Events(), c.events);
    EXPECT_FALSE(player.IsPlaying());
    if (!c.opens)
    {
      EXPECT_TRUE(log.Has("CDVDPlayer::OpenInputStream - error opening ["));
    }
  }
}

TEST_F(DVDPlayerTest, OneStreamPlayerSetWhoseAudioTakesTheVolume)
{
  // Refusing data keeps both openings from playing out by themselves, so the second one follows a
  // real CloseFile.
  m_journal.accepts = false;
  CPlayerStartOptions options;
  options.videoOnly = true;
  CDVDPlayer player(m_callback);
  ASSERT_TRUE(player.OpenFile(Movie(), options));
  player.CloseFile();
  ASSERT_TRUE(player.OpenFile(Movie(), options));
  // Two openings, yet one set: the stream players stay with the player object and not with the
  // file.
  EXPECT_EQ(m_journal.sets, 1);
  EXPECT_FALSE(player.HasAudio());
  EXPECT_TRUE(Only(m_journal.Copy(), StreamPlayerNumber::Audio, 0).empty());
  // Volume goes to the audio stream player whatever plays.
  player.SetVolume(0.25f);
  player.SetMute(true);
  EXPECT_EQ(m_journal.volume, 0.25f);
  EXPECT_TRUE(m_journal.muted);
}

TEST_F(DVDPlayerTest, AnItemThatEndsBeforeTheCallerWakesHasOpened)
{
  // The caller wakes only after the whole item has played out.
  m_services.Update([this](DVDPlayerServices& services) {
    // Takes the place of the wait in OpenFile. It lets the player thread become ready, then stays
    // until the item has ended. Returning 1 means the wait went through and 0 means it was
    // cancelled, so OpenFile must take a finished item for a successful open.
    services.waitBusy = [this](CEvent& ready, unsigned int) {
      ready.Wait();
      return m_callback.WaitFor("ended") ? 1 : 0;
    };
  });
  CDVDPlayer player(m_callback);
  EXPECT_TRUE(player.OpenFile(Movie(), CPlayerStartOptions()));
  EXPECT_FALSE(player.IsPlaying());
  EXPECT_EQ(m_callback.Events(), (std::vector<std::string>{"started", "ended"}));
}

TEST_F(DVDPlayerTest, DrainingServesSeeksBeforeTheEnd)
{
  // The audio player claims to hold data, so reaching the end of the file starts the draining but
  // does not finish it.
  m_journal.hasData = true;
  CDVDPlayer player(m_callback);
  ASSERT_TRUE(player.OpenFile(Movie(), CPlayerStartOptions()));
  ASSERT_TRUE(m_journal.WaitFor([](const std::vector<Entry>& entries) {
    return CountOf(entries, CDVDMsg::GENERAL_EOF) > 0;
  }));
  // Gives an early "ended" the time to appear; without the pause the check below could pass merely
  // because it ran too soon.
  std::this_thread::sleep_for(150ms);
  EXPECT_EQ(m_callback.Events(), std::vector<std::string>{"started"});

  // Still draining: a seek back is carried out, and playback goes on.
  m_journal.Clear();
  player.SeekTime(0);
  ASSERT_TRUE(m_journal.WaitFor([](const std::vector<Entry>& entries) {
    return CountOf(entries, CDVDMsg::DEMUXER_DATA) > 0;
  }));
  EXPECT_GE(CountOf(m_journal.Copy(), CDVDMsg::GENERAL_PURGE), 1u);

  // Nothing is left to drain now, so the item ends for good after the second run. Were draining to
  // ignore the seek, the three events below could not come in this order.
  m_journal.hasData = false;
  ASSERT_TRUE(m_callback.WaitFor("ended"));
  const std::vector<std::string> events = m_callback.Events();
  ASSERT_EQ(events.size(), 3u);
  EXPECT_EQ(events[0], "started");
  EXPECT_EQ(events[1].rfind("seek 0 ", 0), 0u);
  EXPECT_EQ(events[2], "ended");
}

TEST_F(DVDPlayerTest, RequestsReturnWellWithinTheSynchronizeTimeOut)
{
  m_journal.accepts = false;
  CDVDPlayer player(m_callback);
  ASSERT_TRUE(player.OpenFile(Movie(), CPlayerStartOptions()));
  for (int i = 0; i < 5; ++i)
  {
    const auto begin = std::chrono::steady_clock::now();
    // The speed change waits until the player thread has taken it, behind the seek. The 100 ms
    // thus cover the seek and the answer together, and five rounds show that no delay builds up.
    player.SeekTime(500);
    player.SetSpeed(1);
    EXPECT_LT(std::chrono::steady_clock::now() - begin, 100ms) << i;
  }
}

// Right after a seek no stream has a time yet: the time is the seek's
// target, not 0 (which a rewind would take for the start of the item).
TEST_F(DVDPlayerTest, TheTimeRightAfterASeekIsItsTarget)
{
  m_journal.accepts = false;
  CDVDPlayer player(m_callback);
  ASSERT_TRUE(player.OpenFile(Movie(), CPlayerStartOptions()));
  player.SeekTimeRelative(2000);
  // The item has hardly started, so a relative step of 2000 ms must read as about 2000. The 250 ms
  // leave room for the position the step was taken from.
  EXPECT_NEAR(static_cast<double>(player.GetTime()), 2000.0, 250.0);
}

TEST_F(DVDPlayerTest, OnlyTheLastOfQueuedSeeksIsCarriedOut)
{
  // Hold the player thread in its first picture while the seeks queue.
  m_journal.CloseGate();
  CDVDPlayer player(m_callback);
  ASSERT_TRUE(player.OpenFile(Movie(), CPlayerStartOptions()));
  ASSERT_TRUE(m_journal.WaitFor([this](const std::vector<Entry>&) { return m_journal.blocked; }));
  // Nine seeks to 0 come before the one to 1100 ms. The target of the last differs so that the
  // picture time shows which seek was carried out, beyond how many there were.
  for (int i = 0; i < 9; ++i)
    player.SeekTime(0);
  player.SeekTime(1100);
  // Cleared while the thread is held. The packet at the gate is recorded after this and belongs to
  // the time before the seek, which is why the searches below start at the purge.
  m_journal.Clear();
  m_journal.OpenGate();

  ASSERT_TRUE(m_journal.WaitFor([](const std::vector<Entry>& entries) {
    bool purged = false;
    for (const Entry& entry : entries)
    {
      purged = purged || entry.message == CDVDMsg::GENERAL_PURGE;
      if (purged && entry.message == CDVDMsg::DEMUXER_DATA &&
          entry.player == StreamPlayerNumber::Video)
        return true;
    }
    return false;
  }));
  // A second seek would follow shortly after the first. The pause lets it reach the journal, so
  // that the count of one purge means something.
  std::this_thread::sleep_for(100ms);
  const std::vector<Entry> entries = m_journal.Copy();
  EXPECT_EQ(Only(entries, StreamPlayerNumber::Video, CDVDMsg::GENERAL_PURGE).size(), 1u);
  // The first picture after the seek is a key frame next to 1.1 s, not 0.
  bool purged = false;
  for (const Entry& entry : entries)
  {
    purged = purged || entry.message == CDVDMsg::GENERAL_PURGE;
    if (purged && entry.message == CDVDMsg::DEMUXER_DATA &&
        entry.player == StreamPlayerNumber::Video)
    {
      // The seek lands on a key picture near the target, not on the target itself. The range of
      // 0.7 to 1.3 s leaves room for that and still excludes the start of the film.
      EXPECT_GE(entry.pts, 700000.0);
      EXPECT_LE(entry.pts, 1300000.0);
      break;
    }
  }
}

TEST_F(DVDPlayerTest, ChapterSeekCancelsTheQueuedTimeSeeks)
{
  CDVDPlayer player(m_callback);
  CFileItem item(Path("chapters.mkv"), false);
  item.SetContentLookup(false);
  // Held once the first chapter is known.
  m_journal.gateFrom = 500000.0;
  m_journal.CloseGate();
  ASSERT_TRUE(player.OpenFile(item, CPlayerStartOptions()));
  ASSERT_TRUE(m_journal.WaitFor([this](const std::vector<Entry>&) { return m_journal.blocked; }));
  ASSERT_EQ(player.GetChapter(), 1);
  // Both time seeks wait behind the held packet when the chapter seek arrives. It takes their
  // place, so a single purge is expected below.
  player.SeekTime(0);
  player.SeekTime(1900);
  player.SeekChapter(2);
  m_journal.Clear();
  m_journal.OpenGate();

  ASSERT_TRUE(m_callback.WaitFor("chapter 2"));
  std::this_thread::sleep_for(100ms);
  EXPECT_EQ(Only(m_journal.Copy(), StreamPlayerNumber::Video, CDVDMsg::GENERAL_PURGE).size(), 1u);
}

TEST_F(DVDPlayerTest, CoverArtIsNeverOpenedAsVideo)
{
  CDVDPlayer player(m_callback);
  CFileItem item(Path("cover.m4a"), false);
  item.SetContentLookup(false);
  ASSERT_TRUE(player.OpenFile(item, CPlayerStartOptions()));
  EXPECT_FALSE(player.HasVideo());
  EXPECT_TRUE(player.HasAudio());
  ASSERT_TRUE(m_callback.WaitFor("ended"));
  // Message 0 would be an open. The three checks together say that the picture was neither opened
  // nor fed to the video player, while the sound played.
  const std::vector<Entry> entries = m_journal.Copy();
  EXPECT_TRUE(Only(entries, StreamPlayerNumber::Video, 0).empty());
  EXPECT_TRUE(Only(entries, StreamPlayerNumber::Video, CDVDMsg::DEMUXER_DATA).empty());
  EXPECT_FALSE(Only(entries, StreamPlayerNumber::Audio, CDVDMsg::DEMUXER_DATA).empty());
}

// A DVD folder and its image play through the navigator: the demuxer's
// streams open with their own codecs (the navigator only numbers the audio
// and subpicture streams for the selection).
TEST_F(DVDPlayerTest, ADvdOpensTheDemuxedStreamsWithTheirCodecs)
{
  if (!testsupport::HaveTool("dvdauthor") || !testsupport::HaveTool("genisoimage"))
    GTEST_SKIP() << "dvdauthor and genisoimage are needed";
  ASSERT_TRUE(Ffmpeg({"-f", "lavfi", "-i", "testsrc=size=720x576:rate=25", "-f", "lavfi", "-i",
                      "sine=frequency=440:sample_rate=48000", "-t", "2", "-target", "pal-dvd",
                      Path("dvd.mpg")}));
  const std::string xml = Path("dvd.xml");
  testsupport::WriteFile(xml, "<dvdauthor dest=\"" + Path("dvd") +
                                  "\"><vmgm /><titleset><titles><pgc><vob file=\"" +
                                  Path("dvd.mpg") + "\"/></pgc></titles></titleset></dvdauthor>");
  // dvdauthor wants to know the television standard; the environment variable sets it for this
  // run, whatever the user's own configuration says.
  ASSERT_EQ(testsupport::RunTool({"env", "VIDEO_FORMAT=PAL", "dvdauthor", "-x", xml}, "", "", true),
            0);
  // The image is made from the folder written just before, so both paths in the loop lead to the
  // same disc and must give the same codecs.
  ASSERT_EQ(testsupport::RunTool(
                {"genisoimage", "-quiet", "-dvd-video", "-o", Path("dvd.iso"), Path("dvd")}, "", "",
                true),
            0);
  constexpr int CodecMpeg2Video = 2;
  for (const std::string& path : {Path("dvd/VIDEO_TS/VIDEO_TS.IFO"), Path("dvd.iso")})
  {
    SCOPED_TRACE(path);
    m_journal.Clear();
    CRecordingCallback callback;
    {
      CDVDPlayer player(callback);
      CFileItem item(path, false);
      item.SetContentLookup(false);
      ASSERT_TRUE(player.OpenFile(item, CPlayerStartOptions()));
      // The two stream players open in either order.
      ASSERT_TRUE(testsupport::Eventually([this] {
        const std::vector<Entry> entries = m_journal.Copy();
        return !Only(entries, StreamPlayerNumber::Audio, 0).empty() &&
               !Only(entries, StreamPlayerNumber::Video, 0).empty();
      }));
    }
    // Read after the player is gone, so the list is final. front() is the first open, which shows
    // that the right codec was known from the beginning and was not put right by a later
    // reopening.
    const std::vector<Entry> entries = m_journal.Copy();
    const std::vector<Entry> video = Only(entries, StreamPlayerNumber::Video, 0);
    ASSERT_FALSE(video.empty());
    EXPECT_EQ(video.front().codec, CodecMpeg2Video);
    const std::vector<Entry> audio = Only(entries, StreamPlayerNumber::Audio, 0);
    ASSERT_FALSE(audio.empty());
    EXPECT_EQ(audio.front().codec, CodecAc3);
  }
}

TEST_F(DVDPlayerTest, LeavingFastForwardSeeksBackToTheShownPicture)
{
  // Leaving speed 2 or -2 needs one seek, because the demuxer has moved away from the picture on
  // the screen. A pause leaves both at the same place, so none is expected.
  const struct
  {
    const char* name;
    int from;
    size_t purges;
  } cases[] = {{"fast forward", 2, 1}, {"rewind", -2, 1}, {"pause", 0, 0}};
  for (const auto& c : cases)
  {
    SCOPED_TRACE(c.name);
    m_journal.accepts = false;
    CRecordingCallback callback;
    CDVDPlayer player(callback);
    ASSERT_TRUE(player.OpenFile(Movie(), CPlayerStartOptions()));
    player.SetSpeed(c.from);
    // Drops whatever entering the speed has caused, so that the purges counted below belong to the
    // return to normal speed.
    m_journal.Clear();
    player.SetSpeed(1);
    player.SetSpeed(1); // waits behind the seek the change queued
    EXPECT_EQ(Only(m_journal.Copy(), StreamPlayerNumber::Video, CDVDMsg::GENERAL_PURGE).size(),
              c.purges);
  }
}

TEST_F(DVDPlayerTest, AudioSwitchPicksTheForcedSubtitleOfItsLanguage)
{
  CVideoSettings video = m_savedVideo;
  // With subtitles off, a subtitle can become visible only because it is forced and matches the
  // new sound, which is what the test is after.
  video.showSubtitles = false;
  CMediaSettings::Get().SetCurrentVideoSettings(video);
  m_journal.accepts = false;
  CDVDPlayer player(m_callback);
  ASSERT_TRUE(player.OpenFile(Movie(), CPlayerStartOptions()));
  ASSERT_EQ(player.GetAudioStreamCount(), 2);
  const SelectableStream before = player.SelectionStreams().Get(StreamKind::Audio,
                                                                player.GetAudioStream());
  EXPECT_EQ(before.language, "eng");

  // The film has two audio tracks, so the one not playing is index 1 when 0 plays, and 0
  // otherwise.
  const int french = before.index == 0 ? 1 : 0;
  m_journal.Clear();
  player.SetAudioStream(french);
  EXPECT_EQ(player.GetAudioStream(), french);
  const SelectableStream subtitle = player.SelectionStreams().Get(StreamKind::Subtitle,
                                                                  player.GetSubtitle());
  EXPECT_EQ(subtitle.language, "fre");
  EXPECT_TRUE(subtitle.flags & StreamFlag::Forced);
  EXPECT_TRUE(player.GetSubtitleVisible());

  // The new stream opened, then the seek that restarts it at the same time.
  ASSERT_TRUE(m_journal.WaitFor([](const std::vector<Entry>& entries) {
    return CountOf(entries, CDVDMsg::GENERAL_PURGE) > 0;
  }));
  const std::vector<Entry> entries = m_journal.Copy();
  const std::vector<Entry> opened = Only(entries, StreamPlayerNumber::Audio, 0);
  // One open and one close: the switch replaces the stream once, and the restarting seek does not
  // reopen it.
  ASSERT_EQ(opened.size(), 1u);
  EXPECT_EQ(opened.front().codec, CodecEac3);
  EXPECT_EQ(Only(entries, StreamPlayerNumber::Audio, -1).size(), 1u);
}

TEST_F(DVDPlayerTest, ExternalSubtitlesEnterInOrderAndOpenOnRequest)
{
  // An index without the data file that belongs to it. It takes number 2, so the test shows that a
  // subtitle left out does not end the walk through the numbers.
  testsupport::WriteFile(s_folder->Root() / "lone.idx", "# VobSub index file, v7\n");
  m_journal.accepts = false;
  CFileItem item = Movie();
  item.SetProperty("subtitle:1", Path("extra.srt"));
  item.SetProperty("subtitle:2", Path("lone.idx"));
  // Number 3 is missing, so the walk stops there and this file is not reached.
  item.SetProperty("subtitle:4", Path("never.srt"));
  CDVDPlayer player(m_callback);
  ASSERT_TRUE(player.OpenFile(item, CPlayerStartOptions()));

  std::vector<std::string> external;
  for (const SelectableStream& entry : player.SelectionStreams().List(StreamKind::Subtitle))
  {
    // The source value holds a kind and more; the mask keeps the kind, which parts the text files
    // from the subtitles inside the film.
    if ((entry.source & SOURCE_KIND_MASK) == SOURCE_KIND_TEXT_SUB)
      external.push_back(std::filesystem::path(entry.fileName).filename().string());
  }
  // The scan first, then the item's numbered properties up to the first gap;
  // an index without its data is left out.
  EXPECT_EQ(external, (std::vector<std::string>{"movie.en.srt", "extra.srt"}));

  m_journal.Clear();
  player.AddSubtitle(Path("subs.srt"));
  // The file is opened by the player thread and not within AddSubtitle, so the test waits for the
  // open that carries its name.
  ASSERT_TRUE(m_journal.WaitFor([this](const std::vector<Entry>& entries) {
    for (const Entry& entry : entries)
    {
      if (entry.player == StreamPlayerNumber::Subtitle && entry.message == 0 &&
          entry.fileName == Path("subs.srt"))
        return true;
    }
    return false;
  }));
  EXPECT_TRUE(player.GetSubtitleVisible());
}

TEST_F(DVDPlayerTest, AudioStampIsIgnoredOnceVideoHasStarted)
{
  m_journal.accepts = false;
  CDVDPlayer player(m_callback);
  ASSERT_TRUE(player.OpenFile(Movie(), CPlayerStartOptions()));
  ASSERT_NE(m_journal.playerQueue, nullptr);
  // Posts a stamp as a stream player would, straight into the player's queue, with the reporter
  // and the time chosen by the test.
  auto stamp = [this](int reporter, double playTime) {
    CDVDPlayer::SPlayerState state;
    state.reportingPlayer = reporter;
    state.playTime = playTime;
    state.seekable = true;
    m_journal.playerQueue->Put(
        new CDVDMsgType<CDVDPlayer::SPlayerState>(CDVDMsg::PLAYER_STATE_STAMP, state), 0);
  };
  m_journal.playerQueue->Put(
      new CDVDMsgInt(CDVDMsg::PLAYER_STREAM_STARTED, StreamPlayerNumber::Audio), 0);
  m_journal.playerQueue->Put(
      new CDVDMsgInt(CDVDMsg::PLAYER_STREAM_STARTED, StreamPlayerNumber::Video), 0);
  stamp(StreamPlayerNumber::Video, 1500);
  // Comes after the video's 1500, so it would win if the player simply took the newest stamp.
  stamp(StreamPlayerNumber::Audio, 700);
  player.SetSpeed(1); // waits until the player thread took all of it
  EXPECT_EQ(player.GetTime(), 1500);
}

TEST_F(DVDPlayerTest, CloseEndsAReadThatBlocks)
{
  const CTempFolder folder;
  const std::string script = folder.Write("stall.py", R"(import socket, time
s = socket.socket()
s.bind(("127.0.0.1", 0))
s.listen(4)
print("PORT", s.getsockname()[1], flush=True)
held = []
while True:
    c, _ = s.accept()
    c.sendall(b"\x47" * 100)
    held.append(c)
)");
  testsupport::CPythonServer server(script);
  ASSERT_TRUE(server.Running());

  // A raw stream that FFmpeg reads itself: a few bytes, then nothing.
  CFileItem item("tcp://127.0.0.1:" + std::to_string(server.Port()), false);
  item.SetContentLookup(false);
  CDVDPlayer player(m_callback);
  bool opened = true;
  // OpenFile sits in a read that brings nothing more, so it needs a thread of its own while this
  // one closes the player.
  std::thread opener([&] { opened = player.OpenFile(item, CPlayerStartOptions()); });
  // Time for the opener to connect and get stuck in its read. Closing sooner would test a player
  // that is not yet reading.
  std::this_thread::sleep_for(500ms);
  const auto begin = std::chrono::steady_clock::now();
  player.CloseFile();
  EXPECT_LT(std::chrono::steady_clock::now() - begin, 1s);
  // The join also makes reading `opened` sound, since the other thread writes it.
  opener.join();
  EXPECT_FALSE(opened);
  EXPECT_FALSE(player.IsPlaying());
}

TEST_F(DVDPlayerTest, CancelledBusyWaitAbortsTheOpen)
{
  const CTempFolder folder;
  const std::string script = folder.Write("silent.py", R"(import socket
s = socket.socket()
s.bind(("127.0.0.1", 0))
s.listen(4)
print("PORT", s.getsockname()[1], flush=True)
held = []
while True:
    c, _ = s.accept()
    held.append(c)
)");
  testsupport::CPythonServer server(script);
  ASSERT_TRUE(server.Running());
  m_services.Update([](DVDPlayerServices& services) {
    // The server accepts and stays silent, so the event does not come within 300 ms and the 0
    // tells the player that the user cancelled. The 1300 ms below are those 300 plus one second to
    // abort the read.
    services.waitBusy = [](CEvent& ready, unsigned int) { return ready.WaitMSec(300) ? 1 : 0; };
  });

  CFileItem item("tcp://127.0.0.1:" + std::to_string(server.Port()), false);
  item.SetContentLookup(false);
  CDVDPlayer player(m_callback);
  const auto begin = std::chrono::steady_clock::now();
  EXPECT_FALSE(player.OpenFile(item, CPlayerStartOptions()));
  EXPECT_LT(std::chrono::steady_clock::now() - begin, 1300ms);
  EXPECT_FALSE(player.IsPlaying());
  EXPECT_EQ(m_callback.Events(), std::vector<std::string>{"stopped"});
}

// Opens `name` and holds the player thread at its first video packet from
// `holdFrom` µs on.
class DVDPlayerHeldTest : public DVDPlayerTest
{
protected:
  // On return the player thread sits inside SendMessage. Requests made now queue up behind the
  // held packet, while what the player published before stays readable. A failed check in here
  // ends this helper only and not the calling test.
  void OpenHeld(CDVDPlayer& player, const std::string& name, double holdFrom)
  {
    CFileItem item(Path(name), false);
    item.SetContentLookup(false);
    m_journal.gateFrom = holdFrom;
    m_journal.CloseGate();
    ASSERT_TRUE(player.OpenFile(item, CPlayerStartOptions()));
    ASSERT_TRUE(m_journal.WaitFor([this](const std::vector<Entry>&) { return m_journal.blocked; }));
  }
};

// Lets a held player thread go before the player is destroyed.
struct GateGuard
{
  explicit GateGuard(Journal& journal) : m_journal(journal) {}
  // Declare the guard after the player: locals go in reverse order, so the gate opens first.
  // Otherwise a player that waits for its thread while being destroyed would hang on the held
  // packet, also when a failed check leaves the test early.
  ~GateGuard() { m_journal.OpenGate(); }
  Journal& m_journal;
};

TEST_F(DVDPlayerHeldTest, StartWaitsForBothStreamsThenPlays)
{
  testsupport::CLogCapture log;
  CLog::SetLogLevel(LOG_LEVEL_DEBUG);
  CDVDPlayer player(m_callback);
  const GateGuard guard(m_journal);
  OpenHeld(player, "ten.mkv", 1000000.0);
  const std::string text = log.Text();
  CLog::SetLogLevel(LOG_LEVEL_NORMAL);
  // A local file has no cache to fill: it waits for both streams, then plays
  // (passing through resume within the same pass).
  const size_t start = text.find("caching state 3");
  // States are logged by number: 3 waits for the streams to start, 1 fills the cache and 0 is
  // ordinary play.
  const size_t none = text.find("caching state 0");
  ASSERT_NE(start, std::string::npos) << text;
  ASSERT_NE(none, std::string::npos) << text;
  // find() gives npos, the largest size_t, for a line that is absent, so these comparisons fail
  // then as well and need no check of their own.
  EXPECT_LT(text.find("player started 1"), none);
  EXPECT_LT(text.find("player started 2"), none);
  EXPECT_LT(start, none);
  EXPECT_EQ(text.find("caching state 1"), std::string::npos);
  EXPECT_FALSE(player.IsCaching());
  EXPECT_EQ(m_journal.audioSpeed, 1000);
  EXPECT_EQ(m_journal.videoSpeed, 1000);
}

TEST_F(DVDPlayerHeldTest, AStallAtNormalSpeedBuffersAgain)
{
  // Set before opening, so the stream players already claim to be stalled when playback begins.
  // The player must go back to buffering, which it shows as caching, as paused, and as speed 0 for
  // the sound.
  m_journal.stalled = true;
  CDVDPlayer player(m_callback);
  const GateGuard guard(m_journal);
  OpenHeld(player, "ten.mkv", 1000000.0);
  EXPECT_TRUE(player.IsCaching());
  EXPECT_TRUE(player.IsPaused());
  EXPECT_EQ(m_journal.audioSpeed, 0);
}

TEST_F(DVDPlayerHeldTest, AccurateSeekDropsEveryEarlierPacket)
{
  CDVDPlayer player(m_callback);
  const GateGuard guard(m_journal);
  OpenHeld(player, "ten.mkv", 500000.0);
  player.SeekTime(6000);
  m_journal.Clear();
  m_journal.OpenGate();
  ASSERT_TRUE(m_callback.WaitFor("ended"));

  const std::vector<Entry> entries = m_journal.Copy();
  // Entries ahead of the purge are left out. One of them is the packet held near 0.5 s, which was
  // recorded after the Clear and would fail the time check.
  auto purge = std::find_if(entries.begin(), entries.end(), [](const Entry& entry) {
    return entry.player == StreamPlayerNumber::Video && entry.message == CDVDMsg::GENERAL_PURGE;
  });
  ASSERT_NE(purge, entries.end());
  double firstVideo = NOPTS_VALUE;
  size_t dropped = 0;
  for (auto it = purge; it != entries.end(); ++it)
  {
    if (it->message != CDVDMsg::DEMUXER_DATA || it->pts == NOPTS_VALUE)
      continue;
    if (it->drop)
    {
      ++dropped;
      continue;
    }
    // 40000 µs is the length of one picture at 25 a second, the most that a packet passed on for
    // showing may lie before the target.
    EXPECT_GE(it->pts, 6000000.0 - 40000.0) << "player " << it->player;
    if (it->player == StreamPlayerNumber::Video && firstVideo == NOPTS_VALUE)
      firstVideo = it->pts;
  }
  // The seek lands on a key picture before the target, so some packets must come back marked as
  // dropped. None at all would mean that the accuracy went untested.
  EXPECT_GT(dropped, 0u);
  EXPECT_NEAR(firstVideo, 6000000.0, 40000.0);
  EXPECT_TRUE(m_callback.HasPrefix("seek 6000 "));
}

TEST_F(DVDPlayerTest, TimesStayContinuousAcrossJumpsInTheSource)
{
  CDVDPlayer player(m_callback);
  CFileItem item(Path("jumps.ts"), false);
  item.SetContentLookup(false);
  ASSERT_TRUE(player.OpenFile(item, CPlayerStartOptions()));
  ASSERT_TRUE(m_callback.WaitFor("ended"));
  double last = NOPTS_VALUE;
  size_t packets = 0;
  for (const Entry& entry :
       Only(m_journal.Copy(), StreamPlayerNumber::Video, CDVDMsg::DEMUXER_DATA))
  {
    if (entry.pts == NOPTS_VALUE)
      continue;
    ++packets;
    // Compares neighbours, so each of the two joints is tested on its own: a jump of 100 s would
    // exceed half a second by far.
    if (last != NOPTS_VALUE)
    {
      // B-frames come out of order by a few frames; a jump is seconds.
      EXPECT_LT(std::abs(entry.pts - last), 500000.0) << "after " << last;
    }
    last = entry.pts;
  }
  // Three parts of 2 s at 25 pictures a second give 150 pictures. Asking for more than 100 makes
  // sure that the loop has crossed both joints.
  EXPECT_GT(packets, 100u);
  // Six seconds of pictures end near six seconds, not 106.
  EXPECT_LT(last, 7000000.0);
}

TEST_F(DVDPlayerHeldTest, StepSeeksUseTimeOnLongFilesAndPercentOnShortOnes)
{
  // long.mkv steps by fixed times, 30 s and 600 s. The ten-second file is too short for these and
  // steps by 2 and 10 percent instead: 200 and 1000 ms.
  const struct
  {
    const char* file;
    bool large;
    int offset; // ms
  } cases[] = {
      {"long.mkv", false, 30000},
      {"long.mkv", true, 600000},
      {"ten.mkv", false, 200},
      {"ten.mkv", true, 1000},
  };
  for (const auto& c : cases)
  {
    SCOPED_TRACE(std::string(c.file) + (c.large ? " large" : " small"));
    CRecordingCallback callback;
    {
      CDVDPlayer player(callback);
      const GateGuard guard(m_journal);
      // The name is turned into a std::string because comparing two char pointers would compare
      // addresses. long.mkv has one picture a second, so it is held at 3 s, and the shorter file
      // at 0.5 s.
      OpenHeld(player, c.file, c.file == std::string("long.mkv") ? 3000000.0 : 500000.0);
      // The last argument forbids jumping by chapters. Without that, the large step in ten.mkv
      // would go to its second chapter instead of moving by time.
      player.Seek(true, c.large, false);
      m_journal.OpenGate();
    }
    const std::vector<std::string> events = callback.Events();
    const auto seek = std::find_if(events.begin(), events.end(), [](const std::string& event) {
      return event.rfind("seek ", 0) == 0;
    });
    ASSERT_NE(seek, events.end());
    int time = 0;
    int offset = 0;
    ASSERT_EQ(std::sscanf(seek->c_str(), "seek %d %d", &time, &offset), 2);
    EXPECT_NEAR(offset, c.offset, 2);
  }
}

TEST_F(DVDPlayerHeldTest, ChaptersAndPercentSeeksFollowThePublishedState)
{
  CDVDPlayer player(m_callback);
  const GateGuard guard(m_journal);
  OpenHeld(player, "ten.mkv", 500000.0);
  EXPECT_EQ(player.GetChapterCount(), 3);
  EXPECT_EQ(player.GetChapter(), 1);
  // A number past the last chapter must leave the caller's text alone, hence the start value.
  // Chapters count from 1, so position 0 gives -1 below.
  std::string name = "unchanged";
  player.GetChapterName(name, 4);
  EXPECT_EQ(name, "unchanged");
  player.GetChapterName(name, 2);
  EXPECT_EQ(name, "two");
  EXPECT_EQ(player.GetChapterPos(3), 6000);
  EXPECT_EQ(player.GetChapterPos(0), -1);
  EXPECT_NEAR(static_cast<double>(player.GetTotalTime()), 10000.0, 50.0);

  // The player thread is still held when HasPrefix looks, so the event has to be told by the time
  // the call returns and may not wait for the seek itself.
  player.SeekPercentage(50);
  EXPECT_TRUE(m_callback.HasPrefix("seek " + std::to_string(player.GetTotalTime() / 2) + " "));
  // A large step with chapter override goes to the next chapter.
  player.Seek(true, true, true);
  m_journal.OpenGate();
  EXPECT_TRUE(m_callback.WaitFor("chapter 2"));
}

TEST_F(DVDPlayerHeldTest, TimeAdvancesWithTheSpeedUpTo200MsPastTheRefresh)
{
  // At double speed 60 ms of waiting are 120 ms of film, at normal speed 60 ms.
  const struct
  {
    int speed;
    int64_t grows; // ms over 60 ms
  } cases[] = {{2, 120}, {1, 60}};
  for (const auto& c : cases)
  {
    SCOPED_TRACE(c.speed);
    CRecordingCallback callback;
    CDVDPlayer player(callback);
    const GateGuard guard(m_journal);
    CFileItem item(Path("ten.mkv"), false);
    item.SetContentLookup(false);
    m_journal.gateFrom = 2000000.0;
    m_journal.CloseGate();
    // The speed is taken while nothing is read yet.
    m_journal.accepts = false;
    ASSERT_TRUE(player.OpenFile(item, CPlayerStartOptions()));
    player.SetSpeed(c.speed);
    m_journal.accepts = true;
    ASSERT_TRUE(m_journal.WaitFor([this](const std::vector<Entry>&) { return m_journal.blocked; }));
    const int64_t first = player.GetTime();
    std::this_thread::sleep_for(60ms);
    const int64_t second = player.GetTime();
    EXPECT_NEAR(static_cast<double>(second - first), c.grows, 30.0);
    std::this_thread::sleep_for(300ms);
    // By now about 360 ms have passed since the first reading. The held thread refreshes nothing,
    // so the time has reached its limit of 200 ms past the refresh and must stand still over the
    // next 100 ms.
    const int64_t capped = player.GetTime();
    std::this_thread::sleep_for(100ms);
    EXPECT_EQ(player.GetTime(), capped);
    m_journal.OpenGate();
  }
}

TEST_F(DVDPlayerHeldTest, StreamInformationAndDelays)
{
  CDVDPlayer player(m_callback);
  const GateGuard guard(m_journal);
  OpenHeld(player, "ten.mkv", 500000.0);

  player.SetSubTitleDelay(1.0f);
  EXPECT_FLOAT_EQ(player.GetSubTitleDelay(), 1.0f);
  player.SetAVDelay(-0.25f);
  EXPECT_FLOAT_EQ(player.GetAVDelay(), -0.25f);
  EXPECT_FALSE(player.Record(true));

  // An index equal to the count is one past the last stream and must change nothing, so the start
  // value stays. Index -1 stands for the stream that is playing.
  AudioStreamInfo audio;
  audio.name = "unchanged";
  player.GetAudioStreamInfo(player.GetAudioStreamCount(), audio);
  EXPECT_EQ(audio.name, "unchanged");
  player.GetAudioStreamInfo(-1, audio);
  EXPECT_EQ(audio.codecName, "ac3");
  EXPECT_EQ(audio.channels, 2);

  SubtitleStreamInfo subtitle;
  subtitle.name = "unchanged";
  player.GetSubtitleStreamInfo(player.GetSubtitleCount(), subtitle);
  EXPECT_EQ(subtitle.name, "unchanged");

  VideoStreamInfo video;
  player.GetVideoStreamInfo(video);
  EXPECT_EQ(video.codecName, "h264");
  EXPECT_EQ(video.width, 64);
  EXPECT_EQ(video.height, 48);
  // The recording video player answers "mono", which the player hands on as an empty mode.
  EXPECT_EQ(video.stereoMode, "");

  std::string info;
  player.GetAudioInfo(info);
  // "\nP(audio)" is 9 characters long, so finding it at size() - 9 means that the stream player's
  // part closes the text.
  EXPECT_EQ(info.find("\nP(audio)"), info.size() - 9);
  player.GetGeneralInfo(info);
  EXPECT_EQ(info.rfind("C( ad:", 0), 0u);
}

TEST_F(DVDPlayerHeldTest, AStackSeekLeavesThePlayerAlone)
{
  // On the heap and without a GateGuard, because the player is deleted in the middle of its own
  // Seek call.
  auto* player = new CDVDPlayer(m_callback);
  bool handed = false;
  m_services.Update([&](DVDPlayerServices& services) {
    services.seekStack = [&](double offset) {
      handed = offset < 0;
      // The application plays the previous part with a new player.
      m_journal.OpenGate();
      // The gate has to be open before this, or the delete would wait for a thread stuck at the
      // held packet. Once the callback returns true, Seek must not touch the object any more.
      delete player;
      return true;
    };
  });
  OpenHeld(*player, "ten.mkv", 500000.0);
  // A big step back from the start lies before this part.
  player->Seek(false, true, false);
  EXPECT_TRUE(handed);
}

// Over HTTP through the file cache: the cache fills before playback, and a
// source slower than the file's bit rate is told and played as it comes.
TEST_F(DVDPlayerHeldTest, NetworkInputFillsItsCacheFirst)
{
  // The same folder is served a second time under /slow/, held to 8 KiB a second, so one film
  // gives both a fast and a slow source.
  testsupport::CNginxServer nginx("    location /slow/ { alias " + s_folder->Root().string() +
                                  "/; limit_rate 8k; }\n");
  ASSERT_TRUE(nginx.Running());
  std::filesystem::copy_file(s_folder->Root() / "ten.mkv", nginx.Root() / "ten.mkv",
                             std::filesystem::copy_options::overwrite_existing);
  // Replaces each localized text by "#" and its number, so the toast can be checked without
  // depending on a language.
  testsupport::CScopedServices<LocalizedStringServices> strings(testsupport::NumberedStrings("#"));
  std::mutex mutex;
  std::vector<std::string> toasts;
  m_services.Update([&](DVDPlayerServices& services) {
    services.queueToast = [&](const std::string& caption, const std::string& text) {
      // The toast may be queued on the player's thread while the test reads the list on its own.
      std::lock_guard<std::mutex> lock(mutex);
      toasts.push_back(caption + " " + text);
    };
  });

  // The stream players take nothing, so only the cache moves. The slow
  // source gets a small ring that is full long before the file's end.
  const struct
  {
    // The large ring takes the whole fast file. The small one fills in about four seconds, as
    // 32768 bytes at 8192 a second, well within the 20 s allowed below.
    const char* path;
    uint32_t ring;
    bool toast;
  } cases[] = {{"ten.mkv", 20971520, false}, {"slow/ten.mkv", 32768, true}};
  m_journal.accepts = false;
  for (const auto& c : cases)
  {
    SCOPED_TRACE(c.path);
    testsupport::CScopedFileCache cache(c.ring, 1.0f);
    testsupport::CLogCapture log;
    CLog::SetLogLevel(LOG_LEVEL_DEBUG);
    {
      // The player is destroyed before the log is read, so the text is complete and no line is
      // added while it is searched.
      CRecordingCallback callback;
      CDVDPlayer player(callback);
      CFileItem item(nginx.Url(c.path), false);
      item.SetContentLookup(false);
      ASSERT_TRUE(player.OpenFile(item, CPlayerStartOptions()));
      // Filled (or found too slow), it starts and plays within one pass.
      EXPECT_TRUE(testsupport::Eventually([&] { return log.Has("caching state 0"); }, 20s));
    }
    const std::string text = log.Text();
    CLog::SetLogLevel(LOG_LEVEL_NORMAL);
    const size_t fill = text.find("caching state 1");
    ASSERT_NE(fill, std::string::npos);
    EXPECT_LT(fill, text.find("caching state 0"));
    std::lock_guard<std::mutex> lock(mutex);
    EXPECT_EQ(!toasts.empty(), c.toast);
    if (c.toast)
    {
      EXPECT_EQ(toasts.front(), "#21454 #21455");
      EXPECT_NE(text.find("Readrate "), std::string::npos);
    }
    toasts.clear();
  }
  m_journal.accepts = true;
}

// What ffprobe reads of a file: per stream its type, codec, width, height,
// channels and language; then the duration in whole seconds.
std::vector<std::string> ProbedStreams(const std::string& path, int& seconds)
{
  // The compact form gives one line per stream with its key=value fields parted by '|', and a last
  // line that starts with "duration=". `seconds` stays as the caller set it when there is no such
  // line.
  std::string output;
  testsupport::RunToolForOutput({"ffprobe", "-v", "error", "-show_entries",
                                 "stream=codec_type,codec_name,width,height,channels:stream_tags="
                                 "language:stream_disposition=attached_pic:format=duration",
                                 "-of", "compact=p=0:nk=0", path},
                                output);
  std::vector<std::string> streams;
  std::istringstream lines(output);
  std::string line;
  while (std::getline(lines, line))
  {
    if (line.rfind("duration=", 0) == 0)
    {
      // Cuts the fraction off, so 10.016 becomes 10, to compare with the whole seconds of the
      // stream details.
      seconds = static_cast<int>(std::stod(line.substr(9)));
      continue;
    }
    // Takes the text from after "key=" to the next '|' or the end of the line, and gives "" for a
    // missing key. In "width=64|height=48" the key "width" is found at 0, its value starts at 6,
    // and the result is "64". Tags and dispositions need their prefix in the key.
    auto field = [&](const std::string& key) {
      const size_t at = line.find(key + "=");
      if (at == std::string::npos)
        return std::string();
      const size_t end = line.find('|', at);
      return line.substr(at + key.size() + 1,
                         end == std::string::npos ? std::string::npos : end - at - key.size() - 1);
    };
    const std::string type = field("codec_type");
    if (type == "video" && field("disposition:attached_pic") != "1")
      streams.push_back("video " + field("codec_name") + " " + field("width") + "x" +
                        field("height"));
    else if (type == "audio")
      streams.push_back("audio " + field("codec_name") + " " + field("channels") + " " +
                        field("tag:language"));
    else if (type == "subtitle")
      streams.push_back("subtitle " + field("tag:language"));
  }
  return streams;
}

// Writes the same wording as ProbedStreams, so the two lists can be compared as text. The details
// count their streams from 1, and a stream without a language ends in a blank on both sides.
std::vector<std::string> Described(const CStreamDetails& details)
{
  std::vector<std::string> streams;
  for (int i = 1; i <= details.GetVideoStreamCount(); ++i)
    streams.push_back("video " + details.GetVideoCodec(i) + " " +
                      std::to_string(details.GetVideoWidth(i)) + "x" +
                      std::to_string(details.GetVideoHeight(i)));
  for (int i = 1; i <= details.GetAudioStreamCount(); ++i)
    streams.push_back("audio " + details.GetAudioCodec(i) + " " +
                      std::to_string(details.GetAudioChannels(i)) + " " +
                      details.GetAudioLanguage(i));
  for (int i = 1; i <= details.GetSubtitleStreamCount(); ++i)
    streams.push_back("subtitle " + details.GetSubtitleLanguage(i));
  return streams;
}

TEST_F(DVDPlayerTest, StreamDetailsAgreeWithFfprobe)
{
  if (!testsupport::HaveTool("ffprobe"))
    GTEST_SKIP() << "ffprobe is needed";
  for (const char* name : {"movie.mkv", "ten.mkv", "cover.m4a"})
  {
    SCOPED_TRACE(name);
    int seconds = -1;
    std::vector<std::string> probed = ProbedStreams(Path(name), seconds);
    CStreamDetails details;
    ASSERT_TRUE(CDVDFileInfo::FillStreamDetails(CFileItem(Path(name), false), details));
    std::vector<std::string> ours = Described(details);
    // ffprobe lists streams in file order while Described groups them by kind, so both are sorted
    // before comparing.
    std::sort(probed.begin(), probed.end());
    std::sort(ours.begin(), ours.end());
    EXPECT_EQ(ours, probed);
    // cover.m4a has no video stream once its picture is left out, so there is no video duration to
    // compare.
    if (details.GetVideoStreamCount() > 0)
    {
      EXPECT_EQ(details.GetVideoDuration(), seconds);
    }
  }

  // A stack lasts as long as its parts together.
  CStreamDetails stacked;
  ASSERT_TRUE(CDVDFileInfo::FillStreamDetails(
      CFileItem("stack://" + Path("ten.mkv") + " , " + Path("long.mkv"), false), stacked));
  // ten.mkv and long.mkv together: 1310 seconds.
  EXPECT_EQ(stacked.GetVideoDuration(), 10 + 1300);
}

TEST_F(DVDPlayerHeldTest, PlayingStreamDetailsAddTheExternalSubtitles)
{
  CDVDPlayer player(m_callback);
  const GateGuard guard(m_journal);
  OpenHeld(player, "movie.mkv", 500000.0);
  CStreamDetails details;
  ASSERT_TRUE(player.GetStreamDetails(details));
  // Two subtitles in the file, one beside it in English.
  ASSERT_EQ(details.GetSubtitleStreamCount(), 3);
  // External subtitles come after those in the file, so movie.en.srt is the third, and its "en"
  // has become the three-letter code.
  EXPECT_EQ(details.GetSubtitleLanguage(3), "eng");
  EXPECT_FLOAT_EQ(details.GetVideoAspect(1), 4.0f / 3.0f);
}

// Thumbnails go to a folder of the test in place of the texture cache.
class DVDFileInfoThumbTest : public DVDPlayerTest
{
protected:
  // A skip in the base SetUp returns from that function only, so the overrides below are installed
  // even then; the test body still does not run.
  void SetUp() override
  {
    DVDPlayerTest::SetUp();
    m_services.Update([this](DVDPlayerServices& services) {
      // The cached name is the file name plus ".bgra" inside m_cache, and the tests build the same
      // path to find the picture.
      services.cachedPathOf = [this](const std::string& file) {
        return m_cache.Path(std::filesystem::path(file).filename().string() + ".bgra");
      };
      // Writes the bare pixels without any header, four bytes each, so the file's size must be
      // width times height times 4. Width and height are kept because the file does not tell them.
      services.storeCachedImage = [this](const std::vector<uint8_t>& pixels, int width, int height,
                                         int, const std::string& path) {
        m_width = width;
        m_height = height;
        testsupport::WriteFile(path, std::string(pixels.begin(), pixels.end()));
        return true;
      };
    });
  }
  CTempFolder m_cache{"pemtar-thumbs"};
  int m_width = 0;
  int m_height = 0;
};

TEST_F(DVDFileInfoThumbTest, AThirdInMatchesFfmpegsPicture)
{
  CStreamDetails details;
  ASSERT_TRUE(CDVDFileInfo::ExtractThumb(Path("ten.mkv"), "ten.mkv", &details));
  EXPECT_EQ(details.GetVideoWidth(), 64);
  // The expected width is half the configured image size, and the height follows from the 64x48
  // picture: a width of 640, for example, gives 480.
  const int width = static_cast<int>(CAdvancedSettings::GetInstance().imageRes / 2);
  EXPECT_EQ(m_width, width);
  EXPECT_NEAR(m_height, width * 48 / 64, 1);
  const std::string ours = testsupport::ReadFile(m_cache.Path("ten.mkv.bgra"));
  ASSERT_EQ(ours.size(), static_cast<size_t>(m_width) * m_height * 4);

  // A third of 10.016 s lands after the key picture at 3 s, which is the one
  // shown after the backward seek; the picture of another second differs more.
  auto differenceTo = [&](const char* second) {
    const std::string reference = m_cache.Path(std::string("at") + second + ".bgra");
    EXPECT_TRUE(Ffmpeg({"-ss", second, "-i", Path("ten.mkv"), "-frames:v", "1", "-vf",
                        "scale=" + std::to_string(m_width) + ":" + std::to_string(m_height) +
                            ":flags=fast_bilinear",
                        "-pix_fmt", "bgra", "-f", "rawvideo", reference}));
    const std::string theirs = testsupport::ReadFile(reference);
    EXPECT_EQ(theirs.size(), ours.size());
    double difference = 0;
    for (size_t i = 0; i < std::min(ours.size(), theirs.size()); ++i)
    {
      // Every fourth byte is alpha, the same in both pictures. Counting it would hide part of the
      // difference, so the sum covers the three colour bytes and is divided by three quarters of
      // the size.
      if (i % 4 != 3)
        difference += std::abs(static_cast<int>(static_cast<uint8_t>(ours[i])) -
                               static_cast<int>(static_cast<uint8_t>(theirs[i])));
    }
    return difference / (ours.size() * 3 / 4);
  };
  const double same = differenceTo("3");
  // The mean difference per colour byte, out of 255. Two scalers do not agree exactly, so a small
  // one is allowed, and the picture at 7 s must fit worse than the one at 3 s.
  EXPECT_LT(same, 12.0);
  EXPECT_LT(same, differenceTo("7"));
}

TEST_F(DVDFileInfoThumbTest, CoverArtLeavesAnEmptyFileAndStillFillsDetails)
{
  CStreamDetails details;
  EXPECT_FALSE(CDVDFileInfo::ExtractThumb(Path("cover.m4a"), "cover.m4a", &details));
  EXPECT_EQ(details.GetAudioCodec(), "aac");
  EXPECT_EQ(details.GetVideoStreamCount(), 0);
  // Checked first and fatally, since file_size() throws for a missing file. The empty file stands
  // for a film that was examined and had no picture to give.
  ASSERT_TRUE(std::filesystem::exists(m_cache.Path("cover.m4a.bgra")));
  EXPECT_EQ(std::filesystem::file_size(m_cache.Path("cover.m4a.bgra")), 0u);
}

TEST_F(DVDFileInfoThumbTest, AnAbsurdAspectKeepsTheHeightBounded)
{
  // At a pixel width of a thousandth, 64x48 is shown 0.064 wide and 48 high, 750 times as tall as
  // wide. The height must stay within four times the width instead. The null shows that the
  // details are optional.
  ASSERT_TRUE(CDVDFileInfo::ExtractThumb(Path("thin.mkv"), "thin.mkv", nullptr, 0));
  EXPECT_GT(m_height, 0);
  EXPECT_LE(m_height, 4 * m_width);
}

TEST_F(DVDPlayerHeldTest, NextAndPreviousItemStepThroughChapters)
{
  CDVDPlayer player(m_callback);
  const GateGuard guard(m_journal);
  // Held, so both steps start from chapter 1: next asks for 2 and previous for 0.
  OpenHeld(player, "ten.mkv", 500000.0);
  ASSERT_EQ(player.GetChapter(), 1);
  // Not a disc: navigator events are not this input's.
  EXPECT_EQ(player.OnDVDNavResult(nullptr, DVDNAV_EVENT_HOP_CHANNEL), 0);
  EXPECT_FALSE(player.IsInMenu());
  EXPECT_TRUE(player.OnAction(CAction(ActionNextItem)));
  // Previous from the first chapter asks for chapter 0, the file's start.
  EXPECT_TRUE(player.OnAction(CAction(ActionPrevItem)));
  // Left belongs to a disc's menu. Outside one the player refuses the action, so that others can
  // use it.
  EXPECT_FALSE(player.OnAction(CAction(ActionMoveLeft)));
  m_journal.OpenGate();
  EXPECT_TRUE(m_callback.WaitFor("chapter 0"));
  // Both were queued: only the last of the burst is carried out.
  EXPECT_FALSE(m_callback.HasPrefix("chapter 2"));
}

TEST_F(DVDPlayerTest, EditDecisionListsCutMuteAndSkipABreakOnce)
{
  testsupport::CLogCapture log;
  CLog::SetLogLevel(LOG_LEVEL_DEBUG);
  CDVDPlayer player(m_callback);
  CFileItem item(Path("edited.mkv"), false);
  item.SetContentLookup(false);
  // Keeps the player draining after the last packet, so the total time can be read from a player
  // that is still open.
  m_journal.hasData = true;
  ASSERT_TRUE(player.OpenFile(item, CPlayerStartOptions()));
  ASSERT_TRUE(m_journal.WaitFor([](const std::vector<Entry>& entries) {
    return CountOf(entries, CDVDMsg::GENERAL_EOF) > 0;
  }));
  // Times leave the cut out.
  EXPECT_NEAR(static_cast<double>(player.GetTotalTime()), 12000.0, 50.0);
  m_journal.hasData = false;
  ASSERT_TRUE(m_callback.WaitFor("ended"));
  const std::string text = log.Text();
  CLog::SetLogLevel(LOG_LEVEL_NORMAL);

  // Exactly one each: after jumping over the cut or the break, the clock must not be found inside
  // it a second time.
  EXPECT_EQ(testsupport::CountOf(text, "Clock in EDL cut"), 1u);
  EXPECT_EQ(testsupport::CountOf(text, "Clock in commercial break"), 1u);
  // One message silences the sound at the start of the mute and another brings it back at the end.
  EXPECT_EQ(Only(m_journal.Copy(), StreamPlayerNumber::Audio, CDVDMsg::AUDIO_SILENCE).size(), 2u);
  // No packet of the cut reached a player to be shown.
  for (const Entry& entry : m_journal.Copy())
  {
    if (entry.message == CDVDMsg::DEMUXER_DATA && !entry.drop && entry.pts != NOPTS_VALUE)
    {
      // The cut runs from 2 to 4 s. A tenth of a second is left free at both ends for packets that
      // straddle a border.
      EXPECT_FALSE(entry.pts > 2100000.0 && entry.pts < 3900000.0) << entry.pts;
    }
  }
}

} // namespace

namespace
{

// Live TV's channels as the PVR services hand them to the player: channel
// N is the Nth file, and the open channel's reads and seeks go through its
// bytes.
class CLiveChannels
{
public:
  explicit CLiveChannels(std::vector<std::string> files) : m_files(std::move(files)) {}

  // Channel numbers start at 1. FileOf compares with the paths made here, so both sides change
  // together.
  static std::string PathOf(unsigned int number)
  {
    return "pvr://channels/tv/all/" + std::to_string(number) + ".pvr";
  }

  // The functions keep a pointer to this object, so it has to outlive the services they are put
  // into; the tests declare it before them.
  void Fill(PVRServices& s)
  {
    s.isStarted = [] { return true; };
    s.findChannel = [this](const std::string& path) -> std::optional<PVRChannelRecord> {
      if (FileOf(path) == nullptr)
        return std::nullopt;
      return PVRChannelRecord{path, ""};
    };
    // Loads the whole file and starts at its first byte, which is also how a channel switch
    // replaces the stream. An unknown path leaves no bytes and reports failure.
    s.openLiveStream = [this](const PVRChannelRecord& channel) {
      const std::string* file = FileOf(channel.path);
      std::lock_guard<std::mutex> lock(m_mutex);
      m_bytes = file != nullptr ? testsupport::ReadFile(*file) : "";
      m_position = 0;
      return file != nullptr;
    };
    // Hands out at most what is left, so a read near the end is short and one at the end returns
    // 0.
    s.readStream = [this](void* buffer, size_t size) {
      std::lock_guard<std::mutex> lock(m_mutex);
      const size_t n = std::min(size, m_bytes.size() - m_position);
      std::memcpy(buffer, m_bytes.data() + m_position, n);
      m_position += n;
      return static_cast<int>(n);
    };
    s.getStreamLength = [this] {
      std::lock_guard<std::mutex> lock(m_mutex);
      return static_cast<int64_t>(m_bytes.size());
    };
    // Works like lseek: in a file of 1000 bytes, SEEK_END with -200 gives 800. A target before the
    // start, or a `whence` beyond the three standard ones, returns -1 and leaves the position
    // where it was.
    s.seekStream = [this](int64_t offset, int whence) -> int64_t {
      std::lock_guard<std::mutex> lock(m_mutex);
      const int64_t base = whence == SEEK_CUR   ? static_cast<int64_t>(m_position)
                           : whence == SEEK_END ? static_cast<int64_t>(m_bytes.size())
                                                : 0;
      if (whence > SEEK_END || base + offset < 0)
        return -1;
      m_position = static_cast<size_t>(base + offset);
      return base + offset;
    };
    s.getStreamPosition = [this] {
      std::lock_guard<std::mutex> lock(m_mutex);
      return static_cast<int64_t>(m_position);
    };
  }

private:
  // Returns a pointer into m_files, which is const and so keeps it valid, or null for a path that
  // names none of the channels.
  const std::string* FileOf(const std::string& path) const
  {
    for (unsigned int number = 1; number <= m_files.size(); ++number)
    {
      if (path == PathOf(number))
        return &m_files[number - 1];
    }
    return nullptr;
  }

  const std::vector<std::string> m_files;
  std::mutex m_mutex;
  std::string m_bytes;
  size_t m_position = 0;
};

// A live channel whose fake client serves the test movie's bytes: pausing
// the player pauses the client's stream, resuming resumes it.
TEST_F(DVDPlayerTest, PausingLiveTvPausesTheClientStream)
{
  if (!s_haveTools)
    GTEST_SKIP() << "ffmpeg missing";
  CLiveChannels channels({Path("movie.mkv")});
  // Declared ahead of the services and the player, so they are destroyed last and a late pause
  // still finds them.
  std::mutex mutex;
  std::vector<bool> pauses;
  testsupport::CScopedServices<PVRServices> pvr;
  pvr.Update([&](PVRServices& s) { channels.Fill(s); });
  testsupport::CScopedServices<InputStreamServices> inputs;
  inputs.Update([&](InputStreamServices& s) {
    s.pauseStream = [&](bool pause) {
      std::lock_guard<std::mutex> lock(mutex);
      pauses.push_back(pause);
    };
  });

  CDVDPlayer player(m_callback);
  CFileItem item(CLiveChannels::PathOf(1), false);
  item.SetContentLookup(false);
  ASSERT_TRUE(player.OpenFile(item, CPlayerStartOptions()));
  player.SetSpeed(0);
  player.SetSpeed(1);
  // The calls may arrive after SetSpeed has returned, so the test waits for both before it
  // compares their order.
  EXPECT_TRUE(testsupport::Eventually([&] {
    std::lock_guard<std::mutex> lock(mutex);
    return pauses.size() >= 2;
  }));
  std::lock_guard<std::mutex> lock(mutex);
  EXPECT_EQ(pauses, (std::vector<bool>{true, false}));
}

// Live TV over channels of transport stream files: the new channel's
// streams are listed before a packet tells their format. A switch to one
// of the playing format goes on with the stream players as they are; one
// of another picture size gets a new video player before its first
// picture, its sound of the same format still keeping the audio player.
TEST_F(DVDPlayerTest, AChannelSwitchReopensOnlyTheStreamsWhoseFormatChanged)
{
  // The picture is 128x72 against the 64x48 of the other two channels, while the sound has the
  // same codec and rate, so a switch to this one changes the video format only.
  ASSERT_TRUE(Ffmpeg({"-f", "lavfi", "-i", "testsrc=size=128x72:rate=25", "-f", "lavfi", "-i",
                      "sine=frequency=880:sample_rate=48000", "-t", "2", "-c:v", "mpeg2video",
                      "-c:a", "mp2", "-f", "mpegts", Path("wide.ts")}));
  const std::vector<std::string> files = {Path("part0.ts"), Path("part4.ts"), Path("wide.ts")};
  CLiveChannels channels(files);
  testsupport::CScopedServices<PVRServices> pvr;
  pvr.Update([&](PVRServices& s) { channels.Fill(s); });
  testsupport::CScopedServices<InputStreamServices> inputs;
  inputs.Update([&](InputStreamServices& s) {
    s.channelByNumber =
        [&](unsigned int number) -> std::optional<std::pair<std::string, unsigned int>> {
      if (number < 1 || number > files.size())
        return std::nullopt;
      return std::pair{CLiveChannels::PathOf(number), number};
    };
  });
  const auto held = [this](const std::vector<Entry>&) { return m_journal.blocked; };
  const auto has = [](int player, int message) {
    return [player, message](const std::vector<Entry>& entries) {
      return !Only(entries, player, message).empty();
    };
  };

  // Each channel's first picture holds the player's thread; let go, it
  // reads nothing more until the switch has been made.
  m_journal.CloseGate();
  CDVDPlayer player(m_callback);
  CFileItem item(CLiveChannels::PathOf(1), false);
  item.SetContentLookup(false);
  ASSERT_TRUE(player.OpenFile(item, CPlayerStartOptions()));
  ASSERT_TRUE(m_journal.WaitFor(held));
  struct Case
  {
    unsigned int number;
    size_t videoOpens;
  };
  // Channel 2 is part4.ts, of the same format as the first, and needs no new video player; channel
  // 3 is wide.ts and needs one.
  for (const Case c : {Case{2, 0}, Case{3, 1}})
  {
    // Refusing data first means that opening the gate lets just the held picture through. Once
    // that is recorded, the gate is closed for the new channel and the journal emptied, so what
    // follows belongs to the switch alone.
    m_journal.accepts = false;
    m_journal.Clear();
    m_journal.OpenGate();
    ASSERT_TRUE(m_journal.WaitFor(has(StreamPlayerNumber::Video, CDVDMsg::DEMUXER_DATA)));
    m_journal.CloseGate();
    m_journal.Clear();
    player.OnAction(CAction(ActionChannelSwitch, static_cast<float>(c.number)));
    // The purge shows that the switch was made. Data is accepted again only after it, so no
    // further packet of the old channel can slip in between.
    ASSERT_TRUE(m_journal.WaitFor(has(StreamPlayerNumber::Video, CDVDMsg::GENERAL_PURGE)))
        << c.number;
    m_journal.accepts = true;
    // CloseGate has cleared `blocked`, so this waits for the new channel's first picture. A new
    // video player must be open by then, which makes this the right moment to count.
    ASSERT_TRUE(m_journal.WaitFor(held)) << c.number;
    const std::vector<Entry> entries = m_journal.Copy();
    EXPECT_EQ(c.videoOpens, Only(entries, StreamPlayerNumber::Video, 0).size()) << c.number;
    EXPECT_TRUE(Only(entries, StreamPlayerNumber::Audio, 0).empty()) << c.number;
    // The changed stream is opened anew on the same stream player without a close in between, and
    // an unchanged one sees neither.
    EXPECT_TRUE(Only(entries, StreamPlayerNumber::Video, -1).empty()) << c.number;
  }
  // The last picture is still held, and CloseFile needs the player thread to come back from it.
  m_journal.OpenGate();
  player.CloseFile();
}

} // namespace
