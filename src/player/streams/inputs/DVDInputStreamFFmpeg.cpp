/*
 * Carries a network URL for FFmpeg, which does the reading itself, so Read, Seek and Pause refuse
 * and GetLength reports 0. Open may first swap an HLS playlist for one of its variants, then opens
 * the base class and sets the pause and seek flags from the scheme. Abort raises a flag that IsEOF
 * returns and the next successful Open clears.
 */
#include "player/streams/inputs/DVDInputStreamFFmpeg.h"

#include "core/Log.h"
#include "core/TextUtils.h"
#include "paths/PathUtils.h"
#include "paths/URL.h"
#include "playlists/PlayListM3U.h"
#include "settings/Settings.h"

#include <climits>

namespace
{

bool IsHlsMaster(const std::string& file, const std::string& content)
{
  // A playlist counts by extension or by MIME type, but only at an internet address; a local .m3u8
  // is left alone.
  return PathUtils::IsInternetStream(file, false) &&
         (PathUtils::HasExtension(file, ".m3u8") || content == "application/vnd.apple.mpegurl");
}

bool StartsWithNoCase(const std::string& text, const char* prefix)
{
  return TextUtils::StartsWithNoCase(text, prefix);
}

} // namespace

CDVDInputStreamFFmpeg::CDVDInputStreamFFmpeg() : CDVDInputStream(INPUT_TYPE_FFMPEG) {}

CDVDInputStreamFFmpeg::~CDVDInputStreamFFmpeg()
{
  CDVDInputStream::Close();
}

bool CDVDInputStreamFFmpeg::Open(const char* file, const std::string& content, bool contentLookup)
{
  std::string selected = file ? file : "";
  if (IsHlsMaster(selected, content))
  {
    // "network.bandwidth" 0 is no limit.
    const int kbits = CSettings::Get().GetInt(CSettings::SETTING_NETWORK_BANDWIDTH);
    // A negative setting also becomes UINT_MAX, while 8000 passes through as 8000.
    const unsigned int limit = kbits <= 0 ? UINT_MAX : static_cast<unsigned int>(kbits);
    const std::string variant = PLAYLIST::CPlayListM3U::ChooseVariantByBandwidth(selected, limit);
    // An empty or identical answer keeps the caller's URL.
    if (!variant.empty() && variant != selected)
    {
      CLog::Log(LOGINFO, "CDVDInputStreamFFmpeg: Auto-selecting %s based on configured bandwidth.",
                CURL::GetRedacted(variant).c_str());
      selected = variant;
    }
  }

  if (!CDVDInputStream::Open(selected.c_str(), content, contentLookup))
    return false;

  // Both abilities are granted first, then narrowed by the scheme of the URL actually opened,
  // which may be the variant's.
  m_can_pause = true;
  m_can_seek = true;
  m_aborted = false;
  if (StartsWithNoCase(selected, "udp://") || StartsWithNoCase(selected, "rtp://"))
  {
    m_can_pause = false;
    m_can_seek = false;
  }
  if (StartsWithNoCase(selected, "tcp://"))
  {
    // Unlike udp and rtp, tcp may be paused, though not sought.
    m_can_pause = true;
    m_can_seek = false;
  }
  return true;
}

void CDVDInputStreamFFmpeg::Close()
{
  CDVDInputStream::Close();
}

int CDVDInputStreamFFmpeg::Read(uint8_t* buf, int bufSize)
{
  (void)buf;
  (void)bufSize;
  return -1;
}

int64_t CDVDInputStreamFFmpeg::Seek(int64_t offset, int whence)
{
  (void)offset;
  (void)whence;
  return -1;
}

bool CDVDInputStreamFFmpeg::Pause(double time)
{
  (void)time;
  return false;
}

int64_t CDVDInputStreamFFmpeg::GetLength()
{
  return 0;
}

void CDVDInputStreamFFmpeg::Abort()
{
  m_aborted = true;
}

bool CDVDInputStreamFFmpeg::IsEOF()
{
  return m_aborted;
}
