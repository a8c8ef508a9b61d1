// File TV's source: the lineup and the XMLTV channels kept in memory, the
// guide streamed from guide.xml on each request, the recordings folder and
// the timers file. Plain C++ over libxml2 and the live-TV records, shared by
// the back-end library and its benchmark.
#pragma once

#include "pvr/addons/lib/PVRClientInterface.h"

#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <vector>

namespace filetv
{

using Logger = std::function<void(int level, const std::string& text)>;
constexpr int LogDebug = 0;
constexpr int LogError = 3;
constexpr int LogWarning = 4;
// What a transport stream file tells of itself: the name it gives its
// service (empty when it names none), and whether it carries pictures.
struct FileFacts
{
  std::string service;
  bool video = true;
};
using FileProbe = std::function<FileFacts(const std::string& file)>;

struct Channel
{
  std::string xmltvId;
  uint32_t uid = 0;
  uint32_t number = 0;
  uint32_t subNumber = 0;
  bool radio = false;
  bool hidden = false;
  std::string name;
  std::string icon;
  // The channel's .ts file, which the back-end serves as live; or a stream
  // URL the player opens itself.
  std::string file;
  std::string streamUrl;
  std::vector<std::string> groups;
};

// One broadcast with the texts its record points at.
struct Programme
{
  PVR_BROADCAST_INFO info{};
  std::string title, subTitle, plot, cast, director, writer, genre, icon;
  int64_t start = 0, stop = 0;
};

// "YYYYMMDDhhmmss +HHMM" (seconds, the offset optional) as seconds since
// 1970 in UTC; false for anything else, a day the month lacks included.
bool ParseXmltvTime(const std::string& text, int64_t& seconds);
// A stable id of an XMLTV channel id, never 0, below 2^31.
uint32_t ChannelUid(const std::string& xmltvId);

class CSource
{
public:
  explicit CSource(Logger log, FileProbe probe = nullptr)
      : m_log(std::move(log)), m_probe(std::move(probe))
  {}

  // Reads lineup.xml and the channels of guide.xml. Without a lineup.xml,
  // each .ts file of the folder is a channel: a radio channel when it has
  // no pictures, else a TV channel; each kind numbered in name order.
  // False when there is neither, or the lineup cannot be read.
  bool Load(const std::string& folder);
  void Clear()
  {
    m_folder.clear();
    m_channels.clear();
    m_programmes.clear();
    m_guideStamp.clear();
  }
  const std::string& Folder() const { return m_folder; }
  const std::vector<Channel>& Channels() const { return m_channels; }
  const Channel* Find(uint32_t uid) const;

  static void Fill(const Channel& channel, PVR_CHANNEL_INFO& record);
  // The group names of that kind, in lineup order.
  std::vector<std::string> Groups(bool radio) const;

  // The programmes of one channel that overlap [start, end) (0: no bound),
  // in start order; a programme without a stop ends at the next one's start.
  std::vector<Programme> Guide(const Channel& channel, int64_t start, int64_t end) const;

  // Rewrites lineup.xml in place of the old one and reloads it.
  bool Rename(uint32_t uid, const std::string& name);
  bool Remove(uint32_t uid);

  // ---- recordings ----
  struct Recording
  {
    std::string id;
    std::string title, channel, plot, genre;
    int64_t start = 0;
    int duration = 0, playCount = 0, lastPosition = 0;
    bool deleted = false;
  };
  std::vector<Recording> Recordings(bool deleted) const;
  // Without a stream URL: the back-end serves the file as a recorded stream.
  static void Fill(const Recording& recording, PVR_RECORDING_INFO& record);
  // The recording's id names its files; anything but a plain name is refused.
  bool MoveRecording(const std::string& id, bool toTrash);
  bool EmptyTrash();
  bool UpdateRecording(const std::string& id, const std::function<void(Recording&)>& change);

private:
  void Log(int level, const std::string& text) const { m_log(level, text); }
  bool ReadLineup(const std::string& path, std::vector<Channel>& channels) const;
  bool ReadFolder(const std::string& folder, std::vector<Channel>& channels) const;
  void ReadGuideChannels(std::vector<Channel>& channels) const;
  // Every channel's programmes of guide.xml, read again only when the file
  // changed: a guide asked for channel by channel is read once, not once a
  // channel.
  const std::vector<Programme>& ProgrammesOf(const std::string& xmltvId) const;
  void ReadProgrammes(const std::string& path) const;
  bool SaveLineup(const std::function<bool(void* root)>& change);
  bool ReadRecording(const std::string& path, Recording& recording) const;
  bool WriteRecording(const std::string& path, const Recording& recording) const;
  std::string RecordingsFolder(bool deleted) const;

  Logger m_log;
  FileProbe m_probe;
  std::string m_folder;
  mutable std::string m_guideStamp;
  mutable std::map<std::string, std::vector<Programme>> m_programmes;
  std::vector<Channel> m_channels;
};

// Whether a name from the source's files is a plain file name inside its
// folder: no separator, not "." or "..", not empty.
bool PlainName(const std::string& name);

// Writes text to path through a temporary file in the same folder.
bool WriteAtomically(const std::string& path, const std::string& text);

} // namespace filetv
