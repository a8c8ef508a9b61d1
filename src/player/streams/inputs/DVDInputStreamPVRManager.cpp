/*
 * Plays a PVR path through an XFILE::CPVRFile and, when the path resolves to another kind of URL,
 * puts a second input stream in front of it. Read, Seek and GetLength then go to that second
 * stream, while live TV and recording calls use interfaces borrowed from m_file. A channel change
 * takes one of two ways: a client that handles the input stream switches in place, otherwise the
 * object closes and reopens itself on the new channel's path. Before a successful Open and after
 * Close, m_file is null and reads return -1.
 */
#include "player/streams/inputs/DVDInputStreamPVRManager.h"

#include "core/Log.h"
#include "filesystem/protocols/PVRFile.h"
#include "filesystem/protocols/PVRServices.h"
#include "items/FileItem.h"
#include "player/streams/inputs/DVDInputStreamFactory.h"
#include "player/streams/inputs/InputStreamServices.h"
#include "settings/Settings.h"

#include <algorithm>
#include <cstdlib>

CDVDInputStreamPVRManager::CDVDInputStreamPVRManager(IDVDPlayer* player)
    : CDVDInputStream(INPUT_TYPE_PVRMANAGER), m_player(player)
{}

CDVDInputStreamPVRManager::~CDVDInputStreamPVRManager()
{
  Close();
}

bool CDVDInputStreamPVRManager::Open(const char* file, const std::string& content,
                                     bool contentLookup)
{
  // Held in a local until it has opened, so a failure here leaves m_file null and the other
  // methods keep treating the stream as closed.
  auto pvrFile = std::make_unique<XFILE::CPVRFile>();
  if (!CDVDInputStream::Open(file, content, contentLookup))
    return false;
  if (!pvrFile->Open(m_url))
    return false;
  m_file = std::move(pvrFile);
  // Both interface pointers are borrowed from m_file, so they must be nulled wherever m_file is
  // reset.
  m_liveTV = m_file->GetLiveTVInterface();
  m_recordable = m_file->GetRecordableInterface();
  m_eof = false;

  const std::string translated = XFILE::CPVRFile::ResolveStreamUrl(file ? file : "");
  if (translated.compare(0, 6, "pvr://") != 0)
  {
    m_otherStream.reset(
        CDVDInputStreamFactory::CreateInputStream(m_player, translated, content, true));
    if (!m_otherStream)
    {
      CLog::Log(LOGERROR,
                "CDVDInputStreamPVRManager::Open - unable to create input stream for [%s]",
                CURL::GetRedacted(translated).c_str());
      m_file.reset();
      m_liveTV = nullptr;
      m_recordable = nullptr;
      return false;
    }
    // The item has to be handed over before the second stream opens, since an input stream may
    // read item properties inside its Open.
    m_otherStream->GetItem() = GetItem();
    if (!m_otherStream->Open(translated.c_str(), content, contentLookup))
    {
      CLog::Log(LOGERROR, "CDVDInputStreamPVRManager::Open - error opening [%s]",
                CURL::GetRedacted(translated).c_str());
      m_otherStream.reset();
      m_file->Close();
      m_file.reset();
      m_liveTV = nullptr;
      m_recordable = nullptr;
      return false;
    }
  }

  // The setting is scaled by 1000 for the deadline, so 10 becomes 10000. A negative setting counts
  // as 0, which keeps the cast to unsigned from turning it into a huge wait.
  const int scanTime = CSettings::Get().GetInt(CSettings::SETTING_PVRPLAYBACK_SCANTIME);
  ResetScanTimeout(static_cast<unsigned int>(std::max(scanTime, 0)) * 1000);
  // Kept for Reopen, which has only a new path and must repeat the other two arguments.
  m_content = content;
  m_contentLookup = contentLookup;
  CLog::Log(LOGDEBUG, "CDVDInputStreamPVRManager::Open - stream opened: %s",
            CURL::GetRedacted(translated).c_str());
  return true;
}

void CDVDInputStreamPVRManager::Close()
{
  if (m_otherStream)
    m_otherStream->Close();
  m_otherStream.reset();
  if (m_file)
    m_file->Close();
  m_file.reset();
  CDVDInputStream::Close();
  m_player = nullptr;
  m_liveTV = nullptr;
  m_recordable = nullptr;
  m_eof = true;
  CLog::Log(LOGDEBUG, "CDVDInputStreamPVRManager::Close - stream closed");
}

// A zero-byte read from the PVR file marks the end; a negative result is passed on without
// touching m_eof. With a second stream m_eof isn't updated here, because IsEOF asks that stream
// directly.
int CDVDInputStreamPVRManager::Read(uint8_t* buf, int bufSize)
{
  if (!m_file)
    return -1;
  if (m_otherStream)
    return m_otherStream->Read(buf, bufSize);
  const ssize_t read = m_file->Read(buf, static_cast<size_t>(std::max(bufSize, 0)));
  if (read == 0)
    m_eof = true;
  return static_cast<int>(read);
}

int64_t CDVDInputStreamPVRManager::Seek(int64_t offset, int whence)
{
  if (!m_file)
    return -1;
  if (m_otherStream)
    return m_otherStream->Seek(offset, whence);
  // SEEK_POSSIBLE is a question, not a move, so it's answered by IoControl and leaves the position
  // and m_eof alone.
  if (whence == SEEK_POSSIBLE)
    return m_file->IoControl(XFILE::IoSeekPossible, nullptr);
  // A successful seek may put more bytes ahead, so the recorded end is withdrawn; a failed one
  // keeps it.
  const int64_t position = m_file->Seek(offset, whence);
  if (position >= 0)
    m_eof = false;
  return position;
}

bool CDVDInputStreamPVRManager::Pause(double time)
{
  (void)time;
  return false;
}

int64_t CDVDInputStreamPVRManager::GetLength()
{
  if (!m_file)
    return -1;
  if (m_otherStream)
    return m_otherStream->GetLength();
  return m_file->GetLength();
}

// The deadline is checked before anything else, so even an end already recorded in m_eof stays
// hidden until it passes.
bool CDVDInputStreamPVRManager::IsEOF()
{
  if (!m_scanTimeout.IsTimePast())
    return false;
  if (m_otherStream)
    return m_otherStream->IsEOF();
  return !m_file || m_eof;
}

int CDVDInputStreamPVRManager::NextStream()
{
  if (!m_file)
    return 0;
  // Taken through IsEOF so that the scan deadline counts: while it runs, a zero-byte read yields
  // false here and live TV gets 2 (read again) instead of 1 (reopen the demuxer).
  m_eof = IsEOF();
  if (m_otherStream)
  {
    const int next = m_otherStream->NextStream();
    if (next != 0)
      return next;
  }
  // A recording ends; live TV goes on with a new stream or more bytes.
  if (m_file->CanSkipToNext())
    return m_eof ? 1 : 2;
  return 0;
}

// Content and lookup flag are copied before Close, which also runs the base class's Close, and
// then passed to Open again.
bool CDVDInputStreamPVRManager::Reopen(const std::string& path)
{
  const std::string content = m_content;
  const bool contentLookup = m_contentLookup;
  Close();
  return Open(path.c_str(), content, contentLookup);
}

bool CDVDInputStreamPVRManager::NextChannel(bool preview)
{
  if (!preview)
    return StepChannels(1);
  return m_liveTV != nullptr && m_liveTV->NextChannel(true);
}

bool CDVDInputStreamPVRManager::PrevChannel(bool preview)
{
  if (!preview)
    return StepChannels(-1);
  return m_liveTV != nullptr && m_liveTV->PrevChannel(true);
}

// Moves by a signed number of channels. Without client handling, the service names the target path
// directly and one Reopen gets there; an empty path means no such channel and leaves the current
// stream running.
bool CDVDInputStreamPVRManager::StepChannels(int steps)
{
  if (steps == 0)
    return false;
  if (!ClientHandlesInputStream())
  {
    const std::string path = GetServices<InputStreamServices>()->channelPathAfter(steps);
    if (path.empty())
      return false;
    return Reopen(path);
  }
  if (m_liveTV == nullptr)
    return false;
  // The channels on the way are only previewed: the client switches once.
  const bool up = steps > 0;
  // Starts at 1 because the last step is the real switch: for steps = 3 there are two previews and
  // then one NextChannel(false), for steps = 1 no preview at all. A failed preview ends the move
  // before any switch.
  for (int i = 1; i < std::abs(steps); ++i)
  {
    if (!(up ? m_liveTV->NextChannel(true) : m_liveTV->PrevChannel(true)))
      return false;
  }
  return up ? m_liveTV->NextChannel(false) : m_liveTV->PrevChannel(false);
}

// The service's result pairs a path with a channel id: the path serves a reopen, the id a switch
// inside the client. An unknown channel returns false before the current stream is touched.
bool CDVDInputStreamPVRManager::SelectChannel(const std::shared_ptr<PVR::CPVRChannel>& channel)
{
  const auto found = GetServices<InputStreamServices>()->channelPath(channel);
  if (!found)
    return false;
  if (!ClientHandlesInputStream())
    return Reopen(found->first);
  return m_liveTV != nullptr && m_liveTV->SelectChannelById(found->second);
}

bool CDVDInputStreamPVRManager::SelectChannelByNumber(unsigned int channel)
{
  const auto found = GetServices<InputStreamServices>()->channelByNumber(channel);
  if (!found)
    return false;
  if (!ClientHandlesInputStream())
    return Reopen(found->first);
  return m_liveTV != nullptr && m_liveTV->SelectChannelById(found->second);
}

bool CDVDInputStreamPVRManager::UpdateItem(CFileItem& item)
{
  return m_liveTV != nullptr && m_liveTV->UpdateItem(item);
}

bool CDVDInputStreamPVRManager::CanRecord()
{
  return m_recordable != nullptr && m_recordable->CanRecord();
}

bool CDVDInputStreamPVRManager::IsRecording()
{
  return m_recordable != nullptr && m_recordable->IsRecording();
}

bool CDVDInputStreamPVRManager::Record(bool on)
{
  return m_recordable != nullptr && m_recordable->Record(on);
}

bool CDVDInputStreamPVRManager::CanPause()
{
  return GetServices<InputStreamServices>()->canPauseStream();
}

// The started check comes first, so canSeekStream isn't asked of a PVR service that isn't running.
bool CDVDInputStreamPVRManager::CanSeek()
{
  const auto pvr = GetServices<PVRServices>();
  return pvr->isStarted() && pvr->canSeekStream();
}

int CDVDInputStreamPVRManager::GetTotalTime()
{
  return m_liveTV != nullptr ? m_liveTV->GetTotalTime() : 0;
}

int CDVDInputStreamPVRManager::GetTime()
{
  return m_liveTV != nullptr ? m_liveTV->GetStartTime() : 0;
}

void CDVDInputStreamPVRManager::PauseStream(bool pause)
{
  GetServices<InputStreamServices>()->pauseStream(pause);
}

// Decides between switching inside the client and reopening. It's asked afresh on each channel
// change and, being static, depends on no state of this object.
bool CDVDInputStreamPVRManager::ClientHandlesInputStream()
{
  return GetServices<InputStreamServices>()->clientHandlesInputStream();
}
