#include "filesystem/protocols/PVRFile.h"

#include "core/Log.h"
#include "core/TextUtils.h"
#include "filesystem/protocols/PVRServices.h"
#include "paths/URL.h"

#include <algorithm>
#include <cstdint>
#include <limits>
#include <memory>
#include <optional>

namespace XFILE
{

namespace
{

CServiceSnapshot<PVRServices> StartedPVR()
{
  auto pvr = ::GetServices<PVRServices>();
  if (!pvr->isStarted())
    return nullptr;
  return pvr;
}

// A channel on the command line is opened while live TV still loads.
constexpr unsigned int StartWaitMs = 30000;

} // namespace

CPVRFile::CPVRFile() = default;

CPVRFile::~CPVRFile() = default;

bool CPVRFile::Open(const CURL& url)
{
  Close();
  const auto pvr = ::GetServices<PVRServices>();
  if (!pvr->isStarted() && !pvr->waitUntilStarted(StartWaitMs))
    return false;

  const std::string path = url.Get();
  if (TextUtils::StartsWith(path, "pvr://channels/tv/") ||
      TextUtils::StartsWith(path, "pvr://channels/radio/"))
  {
    const std::optional<PVRChannelRecord> channel = pvr->findChannel(path);
    if (!channel)
    {
      CLog::Log(LOGERROR, "PVRFile - %s - channel not found with filename %s",
                "XFILE::CPVRFile::Open", path.c_str());
      return false;
    }
    if (!pvr->openLiveStream(*channel))
      return false;
    m_playingRecording = false;
    CLog::Log(LOGDEBUG, "PVRFile - %s - playback has started on filename %s",
              "XFILE::CPVRFile::Open", path.c_str());
    return true;
  }
  if (TextUtils::StartsWith(path, "pvr://recordings/active"))
  {
    const std::optional<PVRRecordingRecord> recording = pvr->findRecording(path);
    if (!recording)
    {
      CLog::Log(LOGERROR, "PVRFile - Recording not found with filename %s", path.c_str());
      return false;
    }
    if (!pvr->openRecordedStream(*recording))
      return false;
    m_playingRecording = true;
    CLog::Log(LOGDEBUG, "%s - playback has started on recording %s (%s)", "XFILE::CPVRFile::Open",
              path.c_str(), recording->iconPath.c_str());
    return true;
  }
  if (TextUtils::StartsWith(path, "pvr://recordings/deleted/"))
  {
    CLog::Log(LOGNOTICE, "PVRFile - Playback of deleted recordings is not possible (%s)",
              path.c_str());
    return false;
  }
  CLog::Log(LOGERROR, "%s - invalid path specified %s", "XFILE::CPVRFile::Open", path.c_str());
  return false;
}

bool CPVRFile::OpenForWrite(const CURL& /*url*/, bool /*bOverWrite*/)
{
  return false;
}

bool CPVRFile::Exists(const CURL& url)
{
  const auto pvr = StartedPVR();
  return pvr != nullptr && pvr->findRecording(url.Get()).has_value();
}

int CPVRFile::Stat(const CURL& /*url*/, struct stat* /*buffer*/)
{
  return -1;
}

ssize_t CPVRFile::Read(void* lpBuf, size_t uiBufSize)
{
  const auto pvr = StartedPVR();
  if (pvr == nullptr)
    return -1;
  // The clients read at most a signed 32-bit count.
  const size_t size = std::min(uiBufSize, static_cast<size_t>(std::numeric_limits<int>::max()));
  const int read = pvr->readStream(lpBuf, size);
  return read < 0 ? -1 : read;
}

ssize_t CPVRFile::Write(const void* /*lpBuf*/, size_t /*uiBufSize*/)
{
  return -1;
}

int64_t CPVRFile::Seek(int64_t iFilePosition, int iWhence)
{
  const auto pvr = StartedPVR();
  return pvr != nullptr ? pvr->seekStream(iFilePosition, iWhence) : 0;
}

void CPVRFile::Close()
{
  ::GetServices<PVRServices>()->closeStream();
}

int64_t CPVRFile::GetPosition()
{
  const auto pvr = StartedPVR();
  return pvr != nullptr ? pvr->getStreamPosition() : 0;
}

int64_t CPVRFile::GetLength()
{
  const auto pvr = StartedPVR();
  return pvr != nullptr ? pvr->getStreamLength() : 0;
}

int CPVRFile::Truncate(int64_t /*size*/)
{
  return -1;
}

bool CPVRFile::Delete(const CURL& url)
{
  const auto pvr = StartedPVR();
  if (pvr == nullptr)
    return false;
  const std::string& fileName = url.GetFileName();
  if (!TextUtils::StartsWith(fileName, "recordings/") || TextUtils::EndsWith(fileName, "/"))
    return false;
  const std::optional<PVRRecordingRecord> recording = pvr->findRecording(url.Get());
  return recording && pvr->deleteRecording(*recording);
}

bool CPVRFile::Rename(const CURL& url, const CURL& urlnew)
{
  const auto pvr = StartedPVR();
  if (pvr == nullptr)
    return false;
  std::string newName = urlnew.GetFileName();
  const size_t slash = newName.rfind('/');
  if (slash != std::string::npos)
    newName.erase(0, slash + 1);

  const std::string& fileName = url.GetFileName();
  if (!TextUtils::StartsWith(fileName, "recordings/active/") || TextUtils::EndsWith(fileName, "/"))
    return false;
  const std::optional<PVRRecordingRecord> recording = pvr->findRecording(url.Get());
  return recording && pvr->renameRecording(*recording, newName);
}

bool CPVRFile::SetHidden(const CURL& /*url*/, bool /*hidden*/)
{
  return false;
}

int CPVRFile::IoControl(int request, void* /*param*/)
{
  if (request != IoSeekPossible)
    return -1;
  const auto pvr = StartedPVR();
  return pvr != nullptr && pvr->canSeekStream() ? 1 : 0;
}

bool CPVRFile::NextChannel(bool preview)
{
  if (m_playingRecording)
    return true;
  const auto pvr = StartedPVR();
  return pvr != nullptr && pvr->channelUpDown(true, preview);
}

bool CPVRFile::PrevChannel(bool preview)
{
  if (m_playingRecording)
    return true;
  const auto pvr = StartedPVR();
  return pvr != nullptr && pvr->channelUpDown(false, preview);
}

bool CPVRFile::SelectChannelById(unsigned int channelId)
{
  if (m_playingRecording)
    return true;
  const auto pvr = StartedPVR();
  return pvr != nullptr && pvr->channelSwitchById(channelId);
}

int CPVRFile::GetTotalTime()
{
  if (m_playingRecording)
    return 0;
  const auto pvr = StartedPVR();
  return pvr != nullptr ? pvr->getTotalTime() : 0;
}

int CPVRFile::GetStartTime()
{
  const auto pvr = StartedPVR();
  return pvr != nullptr ? pvr->getStartTime() : 0;
}

bool CPVRFile::UpdateItem(CFileItem& item)
{
  const auto pvr = StartedPVR();
  return pvr != nullptr && pvr->updateItem(item);
}

bool CPVRFile::CanRecord()
{
  if (m_playingRecording)
    return false;
  const auto pvr = StartedPVR();
  return pvr != nullptr && pvr->canRecordInstantly();
}

bool CPVRFile::IsRecording()
{
  const auto pvr = StartedPVR();
  return pvr != nullptr && pvr->isRecordingOnPlayingChannel();
}

bool CPVRFile::Record(bool on)
{
  const auto pvr = StartedPVR();
  return pvr != nullptr && pvr->setRecordingOnPlayingChannel(on);
}

std::string CPVRFile::ResolveStreamUrl(const std::string& path)
{
  const auto pvr = StartedPVR();
  if (pvr == nullptr)
    return "";
  if (path.compare(0, 14, "pvr://channels") != 0)
    return path;
  const std::optional<PVRChannelRecord> channel = pvr->findChannel(path);
  if (!channel || channel->streamURL.empty())
    return path;
  if (channel->streamURL.size() >= 6 && channel->streamURL.compare(6, 7, "stream/") == 0)
    return pvr->getClientStreamURL(*channel);
  return channel->streamURL;
}

} // namespace XFILE
