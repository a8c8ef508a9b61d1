/*
 * Plays Blu-ray folders, images and playlists through libbluray, which reaches its files by the
 * virtual file system callbacks below. Open picks either a fixed title, where Read is a plain
 * bd_read, or navigation mode, where Read also receives the library's events. There m_hold decides
 * when an event may act: one that changes the stream waits until Read has returned nothing and the
 * caller asks NextStream, which handles it and says whether to reopen the demuxer. Overlay
 * pictures are collected per plane and sent to the player on each flush.
 */
#include "player/streams/inputs/DVDInputStreamBluray.h"

#include "core/LanguageCodes.h"
#include "core/Log.h"
#include "filesystem/Directory.h"
#include "filesystem/File.h"
#include "filesystem/protocols/DllLibbluray.h"
#include "items/FileItemList.h"
#include "paths/PathUtils.h"
#include "paths/URL.h"
#include "player/streams/inputs/DiscPlayerCallback.h"
#include "player/streams/inputs/InputStreamServices.h"
#include "settings/Settings.h"

#include <libbluray/bluray.h>
#include <libbluray/filesystem.h>
#include <libbluray/keys.h>
#include <libbluray/overlay.h>
#include <libbluray/player_settings.h>

#include <algorithm>
#include <cstdio>
#include <cstring>

namespace
{

// The player's message numbers for a Blu-ray input.
constexpr int MessageOverlay = 0;
// This message and the next three carry a pointer to an int, MessageOverlay a pointer to a
// BlurayOverlayGroup and MessageReadError a null pointer. The values are locals of the sender, so
// a receiver must not keep the pointer after it returns.
constexpr int MessageAudioStream = 2;
constexpr int MessageSubtitleStream = 3;
constexpr int MessageSubtitleShown = 4;
constexpr int MessageStill = 5;
constexpr int MessageReadError = 6;

constexpr uint32_t DebugMask = 0x940;

// File and folder access for the library, through the virtual file system.
void FileClose(BD_FILE_H* file)
{
  // Once FileOpen has succeeded, the handle and the CFile behind it belong to the library until it
  // calls this, so both are freed here.
  auto* vfs = static_cast<XFILE::CFile*>(file->internal);
  vfs->Close();
  delete vfs;
  delete file;
}

int64_t FileSeek(BD_FILE_H* file, int64_t offset, int32_t origin)
{
  return static_cast<XFILE::CFile*>(file->internal)->Seek(offset, origin);
}

int64_t FileTell(BD_FILE_H* file)
{
  return static_cast<XFILE::CFile*>(file->internal)->GetPosition();
}

int FileEof(BD_FILE_H* file)
{
  auto* vfs = static_cast<XFILE::CFile*>(file->internal);
  // The end is found by comparing the position with the length, so it is reported as soon as the
  // last byte is read, without a further read that returns nothing.
  return vfs->GetPosition() == vfs->GetLength() ? 1 : 0;
}

int64_t FileRead(BD_FILE_H* file, uint8_t* buffer, int64_t size)
{
  return static_cast<int64_t>(
      static_cast<XFILE::CFile*>(file->internal)->Read(buffer, static_cast<uint32_t>(size)));
}

int64_t FileWrite(BD_FILE_H* file, const uint8_t* buffer, int64_t size)
{
  (void)file;
  (void)buffer;
  (void)size;
  // Writing is not offered; -1 reports the failure to the library.
  return -1;
}

BD_FILE_H* FileOpen(const char* filename, const char* mode)
{
  (void)mode;
  auto* file = new BD_FILE_H();
  auto* vfs = new XFILE::CFile();
  // The mode is ignored, since the files are only read. The callbacks are filled in after the file
  // has opened; on failure both objects are freed here, because the library gets null and has
  // nothing to close.
  if (!vfs->Open(filename ? filename : "", 0))
  {
    CLog::Log(LOGDEBUG, "CDVDInputStreamBluray - Error opening file! (%p)",
              static_cast<void*>(file));
    delete vfs;
    delete file;
    return nullptr;
  }
  file->internal = vfs;
  file->close = FileClose;
  file->seek = FileSeek;
  file->tell = FileTell;
  file->eof = FileEof;
  file->read = FileRead;
  file->write = FileWrite;
  return file;
}

// The whole folder is listed once when it is opened; index is the next entry that DirRead hands
// out.
struct DirListing
{
  CFileItemList items;
  int index = 0;
};

void DirClose(BD_DIR_H* dir)
{
  CLog::Log(LOGDEBUG, "CDVDInputStreamBluray - Closed dir (%p)\n", static_cast<void*>(dir));
  delete static_cast<DirListing*>(dir->internal);
  delete dir;
}

int DirRead(BD_DIR_H* dir, BD_DIRENT* entry)
{
  auto* listing = static_cast<DirListing*>(dir->internal);
  // The library takes 1 as the end of the folder and 0 as an entry written.
  if (listing->index >= listing->items.Size())
    return 1;
  const std::string label = listing->items[listing->index]->GetLabel();
  // One byte is kept for the terminating zero, so a name that does not fit the fixed array is cut
  // short.
  const size_t length = std::min(label.size(), sizeof(entry->d_name) - 1);
  memcpy(entry->d_name, label.data(), length);
  entry->d_name[length] = 0;
  ++listing->index;
  return 0;
}

BD_DIR_H* DirOpen(const char* dirname)
{
  const std::string path = dirname ? dirname : "";
  CLog::Log(LOGDEBUG, "CDVDInputStreamBluray - Opening dir %s\n", CURL::GetRedacted(path).c_str());
  auto* listing = new DirListing();
  // The listing is allocated before the folder is read, so a failure has to free it; after success
  // DirClose does.
  if (!XFILE::CDirectory::GetDirectory(path, listing->items, "", 0))
  {
    CLog::Log(LOGDEBUG, "CDVDInputStreamBluray - Error opening dir! (%s)\n",
              CURL::GetRedacted(path).c_str());
    delete listing;
    return nullptr;
  }
  auto* dir = new BD_DIR_H();
  dir->internal = listing;
  dir->close = DirClose;
  dir->read = DirRead;
  return dir;
}

std::string ToIso6392(const std::string& code)
{
  std::string converted;
  // An empty or unknown language gives an empty string, which SetPlayerSettings then passes on as
  // it is.
  if (code.empty() || !CLanguageCodes::GetInstance().ConvertToISO6392(code, converted))
    return "";
  return converted;
}

} // namespace

// Makes the callback available to other code, as DirOpen itself is visible in this file alone.
DllLibbluray::DirOpener CDVDInputStreamBluray::DirOpener()
{
  return DirOpen;
}

DllLibbluray::FileOpener CDVDInputStreamBluray::FileOpener()
{
  return FileOpen;
}

CDVDInputStreamBluray::CDVDInputStreamBluray(IDVDPlayer* player)
    : CDVDInputStreamBluray(player, std::make_unique<DllLibbluray>())
{}

// Takes the library wrapper from outside, so a caller can supply its own; the other constructor
// passes a new one.
CDVDInputStreamBluray::CDVDInputStreamBluray(IDVDPlayer* player, std::unique_ptr<DllLibbluray> dll)
    : CDVDInputStream(INPUT_TYPE_BLURAY), m_player(player), m_dll(std::move(dll)),
      m_event(std::make_unique<DllBlurayEvent>())
{
  // A library that does not load is dropped at once. From then on a null m_dll is the one sign
  // that it is unavailable, and Open returns false.
  if (m_dll && !m_dll->Load())
    m_dll.reset();
}

CDVDInputStreamBluray::~CDVDInputStreamBluray()
{
  // In a destructor this calls the Close of this class, not an override further down.
  Close();
}

void CDVDInputStreamBluray::Logger(const char* message)
{
  CLog::Log(LOGDEBUG, "CDVDInputStreamBluray::Logger - %s", message ? message : "");
}

uint32_t CDVDInputStreamBluray::PaletteToArgb(uint8_t y, uint8_t cr, uint8_t cb, uint8_t t)
{
  // Converts limited-range YCbCr to RGB with the BT.601 factors, with t as the alpha byte. With y
  // 235, cr 128 and cb 128 the luma is 1.164 * 219 = 254.9, so all three components round to 255;
  // y 16 gives 0.
  const double luma = 1.164 * (y - 16);
  const double components[3] = {luma + 1.596 * (cr - 128),
                                luma - 0.391 * (cb - 128) - 0.813 * (cr - 128),
                                luma + 2.018 * (cb - 128)};
  uint32_t argb = static_cast<uint32_t>(t) << 24;
  for (int i = 0; i < 3; ++i)
  {
    const double c = components[i];
    // The clamp has to come before the cast: a negative double has no valid unsigned value, and
    // one above 255 would spill into the neighbouring component. Red lands at bit 16, green at 8
    // and blue at 0.
    const uint32_t value = c > 255 ? 255 : c < 0 ? 0 : static_cast<uint32_t>(c + 0.5);
    argb |= value << (16 - 8 * i);
  }
  return argb;
}

void CDVDInputStreamBluray::SplitPath(const std::string& path, std::string& root,
                                      std::string& filename)
{
  if (PathUtils::IsProtocol(path, "bluray"))
  {
    // A bluray address carries the disc's root as its host name, and the last part of its path
    // names the file to play.
    const CURL url(path);
    root = url.GetHostName();
    filename = PathUtils::GetFileName(url.GetFileName());
  }
  else if (PathUtils::HasExtension(path, ".iso|.img"))
  {
    // An image is opened through the udf protocol with the image's own path as host. The name
    // index.bdmv is no playlist, so Open goes by the playback setting.
    CURL url("udf://");
    url.SetHostName(path);
    root = url.Get();
    filename = "index.bdmv";
  }
  else
  {
    root = PathUtils::GetDirectory(path);
    PathUtils::RemoveSlashAtEnd(root);
    // Climbs from the chosen file to the folder that contains BDMV. For
    // /disc/BDMV/PLAYLIST/00800.mpls the root goes from PLAYLIST to BDMV to /disc, and for
    // /disc/BDMV/index.bdmv only the second step applies. A file in neither folder keeps its own
    // folder as root.
    if (PathUtils::GetFileName(root) == "PLAYLIST")
    {
      root = PathUtils::GetDirectory(root);
      PathUtils::RemoveSlashAtEnd(root);
    }
    if (PathUtils::GetFileName(root) == "BDMV")
    {
      root = PathUtils::GetDirectory(root);
      PathUtils::RemoveSlashAtEnd(root);
    }
    filename = PathUtils::GetFileName(path);
  }
  PathUtils::RemoveSlashAtEnd(root);
}

// Returns the longest title, or null if there is none. One candidate is held at a time and the
// loser of each comparison is freed here; the caller owns the result and releases it with
// FreeTitle. On equal length the earlier one stays: lengths 10, 50 and 50 give the second.
bd_title_info* CDVDInputStreamBluray::GetMainTitle()
{
  const uint32_t count = m_dll->bd_get_titles(m_bd, TITLES_RELEVANT, 0);
  bd_title_info* best = nullptr;
  for (uint32_t i = 0; i < count; ++i)
  {
    bd_title_info* title = m_dll->bd_get_title_info(m_bd, i, 0);
    if (!title)
    {
      CLog::Log(LOGDEBUG, "get_main_title - unable to get title %d", static_cast<int>(i));
      continue;
    }
    if (!best || title->duration > best->duration)
    {
      if (best)
        m_dll->bd_free_title_info(best);
      best = title;
    }
    else
    {
      m_dll->bd_free_title_info(title);
    }
  }
  return best;
}

bd_title_info* CDVDInputStreamBluray::GetPlaylistTitle(const std::string& filename)
{
  unsigned int playlist = 0;
  // Reads up to five digits as the playlist number, so 00800.mpls gives 800. A name that does not
  // begin with a number gives null, which Open reports as missing title info.
  if (sscanf(filename.c_str(), "%05u.mpls", &playlist) != 1)
  {
    CLog::Log(LOGERROR, "get_playlist_title - unsupported playlist file selected %s",
              filename.c_str());
    return nullptr;
  }
  return m_dll->bd_get_playlist_info(m_bd, playlist, 0);
}

void CDVDInputStreamBluray::SetPlayerSettings()
{
  // Only 1, 2 and 4 are accepted; any other value, 0 included, becomes 1. Open calls this before
  // bd_play so that the disc's first title already runs with these settings.
  int region = CSettings::Get().GetInt("bluray.playerregion");
  if (region != 1 && region != 2 && region != 4)
  {
    CLog::Log(LOGWARNING, "CDVDInputStreamBluray::Open - Blu-ray region must be set in setting, "
                          "assuming region A");
    region = 1;
  }
  m_dll->bd_set_player_setting(m_bd, BLURAY_PLAYER_SETTING_REGION_CODE, region);
  m_dll->bd_set_player_setting(m_bd, BLURAY_PLAYER_SETTING_PARENTAL, 99);
  m_dll->bd_set_player_setting(m_bd, BLURAY_PLAYER_SETTING_PLAYER_PROFILE, 0x30200);

  const DvdLanguages languages = GetServices<InputStreamServices>()->getDvdLanguages();
  m_dll->bd_set_player_setting_str(m_bd, BLURAY_PLAYER_SETTING_AUDIO_LANG,
                                   ToIso6392(languages.audio).c_str());
  m_dll->bd_set_player_setting_str(m_bd, BLURAY_PLAYER_SETTING_PG_LANG,
                                   ToIso6392(languages.subtitle).c_str());
  m_dll->bd_set_player_setting_str(m_bd, BLURAY_PLAYER_SETTING_MENU_LANG,
                                   ToIso6392(languages.menu).c_str());
  // The country setting is filled with the two-letter form of the menu language and left empty
  // when there is no such language or it cannot be converted.
  std::string country;
  if (languages.menu.empty() ||
      !CLanguageCodes::GetInstance().ConvertToISO6391(languages.menu, country))
    country.clear();
  m_dll->bd_set_player_setting_str(m_bd, BLURAY_PLAYER_SETTING_COUNTRY_CODE, country.c_str());
}

bool CDVDInputStreamBluray::Open(const char* file, const std::string& content, bool contentLookup)
{
  (void)content;
  (void)contentLookup;
  // Events and overlays are sent to the player, so there is no opening without one.
  if (!m_player)
    return false;

  const std::string path = file ? file : "";
  std::string root;
  std::string filename;
  SplitPath(path, root, filename);

  if (!m_dll)
    return false;
  // The folder and file callbacks have to be registered before bd_open, which already reads the
  // disc through them.
  m_dll->bd_register_dir(DirOpen);
  m_dll->bd_register_file(FileOpen);
  m_dll->bd_set_debug_handler(Logger);
  m_dll->bd_set_debug_mask(DebugMask);

  CLog::Log(LOGDEBUG, "CDVDInputStreamBluray::Open - opening %s", CURL::GetRedacted(root).c_str());
  m_bd = m_dll->bd_open(root.c_str(), nullptr);
  if (!m_bd)
  {
    CLog::Log(LOGERROR, "CDVDInputStreamBluray::Open - failed to open %s",
              CURL::GetRedacted(root).c_str());
    return false;
  }

  DllBlurayDiscInfo info;
  // From here on a failed Open leaves m_bd set; Close, which the destructor also calls, releases
  // it.
  if (!m_dll->bd_get_disc_info(m_bd, info))
  {
    CLog::Log(LOGERROR, "CDVDInputStreamBluray::Open - bd_get_disc_info() failed");
    return false;
  }
  if (info.blurayDetected)
  {
    const char* const open = "CDVDInputStreamBluray::Open - ";
    CLog::Log(LOGDEBUG, "%sFirst Play supported: %d", open, info.firstPlaySupported);
    CLog::Log(LOGDEBUG, "%sTop menu supported  : %d", open, info.topMenuSupported);
    CLog::Log(LOGDEBUG, "%sHDMV titles         : %d", open, info.numHdmvTitles);
    CLog::Log(LOGDEBUG, "%sBD-J titles         : %d", open, info.numBdjTitles);
    CLog::Log(LOGDEBUG, "%sUNSUPPORTED titles  : %d", open, info.numUnsupportedTitles);
    CLog::Log(LOGDEBUG, "%sAACS detected       : %d", open, info.aacsDetected);
    CLog::Log(LOGDEBUG, "%slibaacs detected    : %d", open, info.libaacsDetected);
    CLog::Log(LOGDEBUG, "%sAACS handled        : %d", open, info.aacsHandled);
    CLog::Log(LOGDEBUG, "%sBD+ detected        : %d", open, info.bdplusDetected);
    CLog::Log(LOGDEBUG, "%slibbdplus detected  : %d", open, info.libbdplusDetected);
    CLog::Log(LOGDEBUG, "%sBD+ handled         : %d", open, info.bdplusHandled);
  }
  else
  {
    CLog::Log(LOGERROR, "CDVDInputStreamBluray::Open - BluRay not detected");
  }
  // Encryption alone does not end the opening, only encryption that the library reports as not
  // handled. The same holds for BD+ below.
  if (info.aacsDetected && !info.aacsHandled)
  {
    CLog::Log(LOGERROR, "CDVDInputStreamBluray::Open - Media stream scrambled/encrypted with AACS");
    return false;
  }
  if (info.bdplusDetected && !info.bdplusHandled)
  {
    CLog::Log(LOGERROR, "CDVDInputStreamBluray::Open - Media stream scrambled/encrypted with BD+");
    return false;
  }

  // A playlist named in the path wins over the setting. Otherwise the value 2 plays the longest
  // title, and any other value means navigation mode, which falls back to the longest title if the
  // disc's First Play title is not supported. Unsupported titles elsewhere on the disc are only
  // logged.
  if (PathUtils::HasExtension(filename, ".mpls"))
  {
    m_navmode = false;
    m_title = GetPlaylistTitle(filename);
  }
  else if (CSettings::Get().GetInt("disc.playback") == 2)
  {
    m_navmode = false;
    m_title = GetMainTitle();
  }
  else
  {
    m_navmode = true;
    if (!info.firstPlaySupported)
    {
      CLog::Log(LOGERROR, "CDVDInputStreamBluray::Open - Can't play disc in HDMV navigation mode "
                          "- First Play title not supported");
      m_navmode = false;
      m_title = GetMainTitle();
    }
    else if (info.numUnsupportedTitles > 0)
    {
      CLog::Log(LOGERROR, "CDVDInputStreamBluray::Open - Unsupported titles found - Some titles "
                          "can't be played in navigation mode");
    }
  }

  if (m_navmode)
  {
    SetPlayerSettings();
    // The overlay callback gets this object as its handle and is in place before bd_play, so the
    // first menu's drawing is not missed.
    m_dll->bd_register_overlay_proc(m_bd, this, OverlayCallback);
    // A call with a null event sets up the library's event queue. It has to come before bd_play,
    // whose first events would otherwise not be queued.
    m_dll->bd_get_event(m_bd, nullptr);
    if (m_dll->bd_play(m_bd) <= 0)
    {
      CLog::Log(LOGERROR, "CDVDInputStreamBluray::Open - failed play disk %s",
                CURL::GetRedacted(path).c_str());
      return false;
    }
    // No byte has been handed out yet, so Read may handle the first title and playlist events
    // itself instead of asking for the demuxer to be reopened.
    m_hold = HOLD_DATA;
    return true;
  }

  // Null when the playlist name or number was no use or the disc offered no title.
  if (!m_title)
  {
    CLog::Log(LOGERROR, "CDVDInputStreamBluray::Open - failed to get title info");
    return false;
  }
  if (m_dll->bd_select_playlist(m_bd, m_title->playlist) == 0)
  {
    CLog::Log(LOGERROR, "CDVDInputStreamBluray::Open - failed to select title %d",
              static_cast<int>(m_title->idx));
    return false;
  }
  // Without navigation no event moves the clip, so it stays at the first one, from which
  // GetStreamInfo takes the languages.
  m_clip = 0;
  return true;
}

// The title info was allocated by the library and has to go back to it. Clearing the pointer makes
// a second call harmless and is how other methods see that no title is known.
void CDVDInputStreamBluray::FreeTitle()
{
  if (m_title && m_dll)
    m_dll->bd_free_title_info(m_title);
  m_title = nullptr;
}

void CDVDInputStreamBluray::Close()
{
  if (!m_dll)
    return;
  // The title info is given back while the library instance it came from is still open.
  FreeTitle();
  if (m_bd)
  {
    // The callback is taken out before bd_close, so the library cannot call into this object while
    // it shuts down.
    m_dll->bd_register_overlay_proc(m_bd, nullptr, nullptr);
    m_dll->bd_close(m_bd);
  }
  m_bd = nullptr;
}

void CDVDInputStreamBluray::ProcessEvent()
{
  // The event is copied and its slot emptied first, so NextStream can call this again without
  // handling the same event twice.
  const uint32_t code = m_event->event;
  const int param = static_cast<int>(m_event->param);
  m_event->event = BD_EVENT_NONE;

  // Stream events give a stream number from 1 of the current clip.
  const auto pidOf = [&](auto streams, uint8_t count) {
    // Stream 2 gives index 1. Stream 0 wraps round to 255, which is never below an 8-bit count, so
    // it gives -1 like a number past the end.
    const uint8_t index = static_cast<uint8_t>(param - 1);
    return index < count ? static_cast<int>(streams[index].pid) : -1;
  };
  // Points into m_title, so it is null without a title or when the clip lies outside it. It must
  // not be used after FreeTitle, which is why only the cases that keep the title read it.
  const BLURAY_CLIP_INFO* clip = m_title && m_clip >= 0 &&
                                         static_cast<uint32_t>(m_clip) < m_title->clip_count
                                     ? &m_title->clips[m_clip]
                                     : nullptr;

  switch (code)
  {
    case BD_EVENT_NONE:
    case BD_EVENT_IG_STREAM:
    case BD_EVENT_SECONDARY_AUDIO_STREAM:
    case BD_EVENT_SECONDARY_VIDEO_STREAM:
    case BD_EVENT_SECONDARY_AUDIO:
    case BD_EVENT_SECONDARY_VIDEO:
    case BD_EVENT_SECONDARY_VIDEO_SIZE:
    case BD_EVENT_POPUP:
      break;
    case BD_EVENT_ERROR:
      CLog::Log(LOGERROR, "CDVDInputStreamBluray - BD_EVENT_ERROR");
      break;
    case BD_EVENT_ENCRYPTED:
      CLog::Log(LOGERROR, "CDVDInputStreamBluray - BD_EVENT_ENCRYPTED");
      break;
    case BD_EVENT_ANGLE:
      CLog::Log(LOGDEBUG, "CDVDInputStreamBluray - BD_EVENT_ANGLE %d", param);
      m_angle = param;
      // The title info belongs to one angle, so it is fetched again for the new one, provided a
      // playlist number of at most five digits is known.
      if (m_playlist >= 0 && m_playlist <= 99999)
      {
        FreeTitle();
        m_title = m_dll->bd_get_playlist_info(m_bd, m_playlist, m_angle);
      }
      break;
    case BD_EVENT_TITLE:
      CLog::Log(LOGDEBUG, "CDVDInputStreamBluray - BD_EVENT_TITLE %d", param);
      break;
    case BD_EVENT_PLAYLIST:
      CLog::Log(LOGDEBUG, "CDVDInputStreamBluray - BD_EVENT_PLAYLIST %d", param);
      m_playlist = param;
      FreeTitle();
      // Replaces the info of the former playlist, under the current angle. If the library returns
      // null, length and chapter count read as 0 until a later fetch succeeds.
      m_title = m_dll->bd_get_playlist_info(m_bd, m_playlist, m_angle);
      break;
    case BD_EVENT_PLAYITEM:
      CLog::Log(LOGDEBUG, "CDVDInputStreamBluray - BD_EVENT_PLAYITEM %d", param);
      // An index into the clips of the current title; the stream events and GetStreamInfo look up
      // their streams there.
      m_clip = param;
      break;
    case BD_EVENT_CHAPTER:
      CLog::Log(LOGDEBUG, "CDVDInputStreamBluray - BD_EVENT_CHAPTER %d", param);
      break;
    case BD_EVENT_END_OF_TITLE:
      CLog::Log(LOGDEBUG, "CDVDInputStreamBluray - BD_EVENT_END_OF_TITLE %d", param);
      // Until the next playlist event there is no title, so length and chapters read as 0 and
      // stream events give pid -1.
      FreeTitle();
      break;
    case BD_EVENT_AUDIO_STREAM:
    {
      int pid = clip ? pidOf(clip->audio_streams, clip->audio_stream_count) : -1;
      CLog::Log(LOGDEBUG, "CDVDInputStreamBluray - BD_EVENT_AUDIO_STREAM %d %d", param, pid);
      // A pid of -1 tells the player that the number matches no stream of the current clip.
      SendToDiscPlayer(m_player, &pid, MessageAudioStream);
      break;
    }
    case BD_EVENT_PG_TEXTST_STREAM:
    {
      int pid = clip ? pidOf(clip->pg_streams, clip->pg_stream_count) : -1;
      CLog::Log(LOGDEBUG, "CDVDInputStreamBluray - BD_EVENT_PG_TEXTST_STREAM %d, %d", param, pid);
      SendToDiscPlayer(m_player, &pid, MessageSubtitleStream);
      break;
    }
    case BD_EVENT_PG_TEXTST:
    {
      int shown = param;
      CLog::Log(LOGDEBUG, "CDVDInputStreamBluray - BD_EVENT_PG_TEXTST %d", param);
      SendToDiscPlayer(m_player, &shown, MessageSubtitleShown);
      break;
    }
    case BD_EVENT_SEEK:
      CLog::Log(LOGDEBUG, "CDVDInputStreamBluray - BD_EVENT_SEEK");
      break;
    case BD_EVENT_STILL:
      CLog::Log(LOGDEBUG, "CDVDInputStreamBluray - BD_EVENT_STILL %d", param);
      break;
    case BD_EVENT_STILL_TIME:
    {
      int time = param;
      CLog::Log(LOGDEBUG, "CDVDInputStreamBluray - BD_EVENT_STILL_TIME %d", param);
      SendToDiscPlayer(m_player, &time, MessageStill);
      // This makes NextStream answer 2, so the caller goes on reading without reopening the
      // demuxer while the still lasts.
      m_hold = HOLD_STILL;
      break;
    }
    case BD_EVENT_MENU:
      CLog::Log(LOGDEBUG, "CDVDInputStreamBluray - BD_EVENT_MENU %d", param);
      // One of the two signs by which IsInMenu recognises a menu.
      m_menu = param != 0;
      break;
    case BD_EVENT_READ_ERROR:
      // From here on Read returns -1 and NextStream 0, which ends the playback of this input.
      m_hold = HOLD_ERROR;
      SendToDiscPlayer(m_player, nullptr, MessageReadError);
      break;
    default:
      CLog::Log(LOGWARNING, "CDVDInputStreamBluray - unhandled libbluray event %d [param %d]",
                static_cast<int>(code), param);
      break;
  }
}

int CDVDInputStreamBluray::Read(uint8_t* buf, int bufSize)
{
  if (!m_dll || !m_bd)
    return -1;
  // A fixed title has no events to handle, and m_hold plays no part.
  if (!m_navmode)
    return m_dll->bd_read(m_bd, buf, bufSize);

  while (true)
  {
    // An event is waiting or a still was skipped. Returning nothing brings the caller to
    // NextStream, which alone leaves this state for reading on.
    if (m_hold == HOLD_HELD)
      return 0;
    if (m_hold == HOLD_ERROR || m_hold == HOLD_EXIT)
      return -1;

    const int result = m_dll->bd_read_ext(m_bd, buf, bufSize, m_event.get());
    // A failed read is remembered, so later reads fail at once without asking the library again.
    if (result < 0)
    {
      m_hold = HOLD_ERROR;
      return result;
    }

    switch (m_event->event)
    {
      case BD_EVENT_ANGLE:
      case BD_EVENT_TITLE:
      case BD_EVENT_PLAYLIST:
      case BD_EVENT_PLAYITEM:
      case BD_EVENT_SEEK:
        // The demuxer must drain before the stream changes under it.
        if (m_hold != HOLD_DATA)
        {
          // The event stays unhandled in m_event for NextStream. Data that came with it still
          // belongs to the old stream and is returned now; the next call returns 0.
          m_hold = HOLD_HELD;
          return result;
        }
        // Under HOLD_DATA nothing has been read since the demuxer was opened, so the change can
        // take effect at once.
        ProcessEvent();
        break;
      case BD_EVENT_STILL_TIME:
        // The first report of a still holds the input: Read returns nothing, NextStream handles
        // the event, tells the player and sets HOLD_STILL. Later reports during the same still end
        // up here and are dropped, so the player is told only once.
        if (m_hold == HOLD_STILL)
        {
          m_event->event = BD_EVENT_NONE;
          return result;
        }
        m_hold = HOLD_HELD;
        return result;
      default:
        // Data has now gone out, so the next change of stream has to wait for the demuxer. This
        // comes before ProcessEvent, which may set a hold of its own that must last.
        if (result > 0)
          m_hold = HOLD_NONE;
        ProcessEvent();
        break;
    }
    // With no data only an event was delivered, so reading goes on; returning 0 here would look
    // like a hold to the caller.
    if (result != 0)
      return result;
  }
}

int CDVDInputStreamBluray::NextStream()
{
  if (!m_navmode || m_hold == HOLD_EXIT || m_hold == HOLD_ERROR || !m_dll || !m_bd)
    return 0;
  // Handles the event that Read left behind first and then the queued ones, keeping their order.
  // After a read without a waiting event the first call finds BD_EVENT_NONE and does nothing.
  ProcessEvent();
  while (m_dll->bd_get_event(m_bd, m_event.get()))
    ProcessEvent();
  // A still shows the same stream, so the caller is told to read again.
  if (m_hold == HOLD_STILL)
    return 2;
  // The demuxer will be reopened, and until its first data the events may act directly in Read.
  m_hold = HOLD_DATA;
  return 1;
}

void CDVDInputStreamBluray::Abort()
{
  // In navigation mode the next pass through Read returns -1 and NextStream answers 0. A call
  // already inside the library is not interrupted.
  m_hold = HOLD_EXIT;
}

int64_t CDVDInputStreamBluray::Seek(int64_t offset, int whence)
{
  (void)offset;
  // Answers 0 to the question whether seeking is possible and refuses every seek by bytes; seeks
  // go by time or chapter instead.
  return whence == SEEK_POSSIBLE ? 0 : -1;
}

bool CDVDInputStreamBluray::Pause(double time)
{
  (void)time;
  return false;
}

int64_t CDVDInputStreamBluray::GetLength()
{
  return m_dll && m_bd ? static_cast<int64_t>(m_dll->bd_get_title_size(m_bd)) : 0;
}

int CDVDInputStreamBluray::GetTotalTime()
{
  // The library counts 90 ticks to the millisecond, so a duration of 5400000 is 60000 ms.
  return m_title ? static_cast<int>(m_title->duration / 90) : 0;
}

int CDVDInputStreamBluray::GetTime()
{
  return m_dll && m_bd ? static_cast<int>(m_dll->bd_tell_time(m_bd) / 90) : 0;
}

bool CDVDInputStreamBluray::SeekTime(int milliseconds)
{
  if (!m_dll || !m_bd)
    return false;
  // Widened before multiplying, since as an int the product would overflow from about 23.8 million
  // ms, or 6.6 hours.
  return m_dll->bd_seek_time(m_bd, static_cast<uint64_t>(milliseconds) * 90) >= 0;
}

int CDVDInputStreamBluray::GetChapter()
{
  // The library counts chapters from 0 and this interface from 1; 0 means no title. A title is
  // only held while the disc is open, so m_dll and m_bd need no test of their own.
  return m_title ? static_cast<int>(m_dll->bd_get_current_chapter(m_bd)) + 1 : 0;
}

int CDVDInputStreamBluray::GetChapterCount()
{
  return m_title ? static_cast<int>(m_title->chapter_count) : 0;
}

void CDVDInputStreamBluray::GetChapterName(std::string& name, int chapter)
{
  (void)name;
  (void)chapter;
}

int64_t CDVDInputStreamBluray::GetChapterPos(int chapter)
{
  // After this replacement the number may still be out of range, for instance 0 without a title,
  // so it is checked again before use.
  if (chapter == -1 || chapter > GetChapterCount())
    chapter = GetChapter();
  if (!m_title || !m_title->chapters || chapter < 1 ||
      static_cast<uint32_t>(chapter) > m_title->chapter_count)
    return 0;
  // Chapter 1 is entry 0. The start is in ticks of 1/90000 s, so 27000000 gives 300 seconds.
  return static_cast<int64_t>(m_title->chapters[chapter - 1].start / 90000);
}

bool CDVDInputStreamBluray::SeekChapter(int chapter)
{
  if (!m_title)
    return true;
  // Back to the library's count from 0: chapter 1 is passed as 0.
  return m_dll->bd_seek_chapter(m_bd, static_cast<unsigned>(chapter - 1)) >= 0;
}

void CDVDInputStreamBluray::SendKey(uint32_t key)
{
  // All plain keys pass through here, so a fixed title ignores them. The -1 stands for no playback
  // position.
  if (m_dll && m_bd && m_navmode)
    m_dll->bd_user_input(m_bd, -1, key);
}

void CDVDInputStreamBluray::ActivateButton()
{
  SendKey(BD_VK_ENTER);
}

void CDVDInputStreamBluray::SelectButton(int button)
{
  // Relies on the library's digit keys having consecutive codes: button 3 sends BD_VK_0 + 3.
  // Larger numbers have no key and are ignored.
  if (button >= 0 && button < 10)
    SendKey(static_cast<uint32_t>(BD_VK_0 + button));
}

void CDVDInputStreamBluray::OnUp()
{
  SendKey(BD_VK_UP);
}

void CDVDInputStreamBluray::OnDown()
{
  SendKey(BD_VK_DOWN);
}

void CDVDInputStreamBluray::OnLeft()
{
  SendKey(BD_VK_LEFT);
}

void CDVDInputStreamBluray::OnRight()
{
  SendKey(BD_VK_RIGHT);
}

void CDVDInputStreamBluray::OnMenu()
{
  if (!m_dll || !m_bd || !m_navmode)
  {
    CLog::Log(LOGDEBUG, "CDVDInputStreamBluray::OnMenu - navigation mode not enabled");
    return;
  }
  // Three attempts in turn, each made only if the one before was refused: the popup menu over the
  // running film, the root menu key, and a direct call of the disc's menu. The first two report
  // failure below 0, the last one with 0 or less.
  if (m_dll->bd_user_input(m_bd, -1, BD_VK_POPUP) >= 0)
    return;
  CLog::Log(LOGDEBUG, "CDVDInputStreamBluray::OnMenu - popup failed, trying root");
  if (m_dll->bd_user_input(m_bd, -1, BD_VK_ROOT_MENU) >= 0)
    return;
  CLog::Log(LOGDEBUG, "CDVDInputStreamBluray::OnMenu - root failed, trying explicit");
  if (m_dll->bd_menu_call(m_bd, -1) <= 0)
    CLog::Log(LOGDEBUG, "CDVDInputStreamBluray::OnMenu - root failed");
}

void CDVDInputStreamBluray::OnBack()
{
  // Outside a menu nothing happens, so going back never opens one.
  if (IsInMenu())
    OnMenu();
}

bool CDVDInputStreamBluray::OnMouseMove(const CPoint& point)
{
  if (!m_dll || !m_bd || !m_navmode)
    return false;
  if (m_dll->bd_mouse_select(m_bd, -1, static_cast<uint16_t>(static_cast<int>(point.x)),
                             static_cast<uint16_t>(static_cast<int>(point.y))) < 0)
  {
    CLog::Log(LOGDEBUG, "CDVDInputStreamBluray::MouseMove - mouse select failed");
    return false;
  }
  return true;
}

bool CDVDInputStreamBluray::OnMouseClick(const CPoint& point)
{
  if (!m_dll || !m_bd || !m_navmode)
    return false;
  if (m_dll->bd_mouse_select(m_bd, -1, static_cast<uint16_t>(static_cast<int>(point.x)),
                             static_cast<uint16_t>(static_cast<int>(point.y))) < 0)
  {
    CLog::Log(LOGDEBUG, "CDVDInputStreamBluray::MouseClick - mouse select failed");
    return false;
  }
  // The position was sent just before, because the activation acts on the button selected by it.
  if (m_dll->bd_user_input(m_bd, -1, BD_VK_MOUSE_ACTIVATE) < 0)
  {
    CLog::Log(LOGDEBUG, "CDVDInputStreamBluray::MouseClick - mouse click (user input) failed");
    return false;
  }
  return true;
}

bool CDVDInputStreamBluray::IsInMenu()
{
  // A popup menu can be on screen without a menu event, so pictures on the interactive plane count
  // as a menu too.
  return m_bd && m_navmode && (m_menu || !m_planes[BD_OVERLAY_IG].images.empty());
}

void CDVDInputStreamBluray::SkipStill()
{
  if (m_bd && m_navmode && m_hold == HOLD_STILL)
  {
    // The next Read returns nothing, and NextStream then finds no still, sets HOLD_DATA and has
    // the demuxer reopened for what follows.
    m_hold = HOLD_HELD;
    m_dll->bd_read_skip_still(m_bd);
  }
}

bool CDVDInputStreamBluray::GetState(std::string& xmlstate)
{
  (void)xmlstate;
  return false;
}

bool CDVDInputStreamBluray::SetState(const std::string& xmlstate)
{
  (void)xmlstate;
  return false;
}

void CDVDInputStreamBluray::GetStreamInfo(int pid, char* language)
{
  // Without a match language is left as it was, so the caller has to fill it beforehand.
  if (!m_title || m_clip < 0 || static_cast<uint32_t>(m_clip) >= m_title->clip_count)
    return;
  const BLURAY_CLIP_INFO& clip = m_title->clips[m_clip];
  const std::pair<const BLURAY_STREAM_INFO*, uint8_t> kinds[] = {
      {clip.audio_streams, clip.audio_stream_count},
      {clip.video_streams, clip.video_stream_count},
      {clip.pg_streams, clip.pg_stream_count},
      {clip.ig_streams, clip.ig_stream_count}};
  for (const auto& [streams, count] : kinds)
  {
    for (uint8_t i = 0; streams && i < count; ++i)
    {
      if (streams[i].pid != pid)
        continue;
      // Copies the three-letter code with its terminating zero, so language needs room for four
      // bytes.
      memcpy(language, streams[i].lang, 4);
      return;
    }
  }
}

void CDVDInputStreamBluray::OverlayCallback(void* handle, const bd_overlay_s* overlay)
{
  // The handle is the object that Open registered.
  static_cast<CDVDInputStreamBluray*>(handle)->OnOverlay(overlay);
}

namespace
{

// Cuts a piece out into a new image. Position and size are in plane coordinates and have to lie
// inside the source. The source is not altered, because a group already sent to the player may
// share it.
std::shared_ptr<const BlurayOverlayImage> Crop(const BlurayOverlayImage& source, int x, int y,
                                               int width, int height)
{
  auto crop = std::make_shared<BlurayOverlayImage>();
  crop->x = x;
  crop->y = y;
  crop->width = width;
  crop->height = height;
  crop->linesize = width;
  crop->palette = source.palette;
  crop->sourceWidth = source.sourceWidth;
  crop->sourceHeight = source.sourceHeight;
  crop->data.resize(static_cast<size_t>(width) * height);
  for (int row = 0; row < height; ++row)
  {
    // For a source at x 100, y 50 with linesize 200, a crop at x 150, y 60 starts its first row at
    // 10 * 200 + 50 = 2050. The copy is packed, so its rows are width bytes apart.
    const uint8_t* from = source.data.data() +
                          static_cast<size_t>(y - source.y + row) * source.linesize +
                          (x - source.x);
    memcpy(crop->data.data() + static_cast<size_t>(row) * width, from, width);
  }
  return crop;
}

} // namespace

void CDVDInputStreamBluray::ClearRectangle(Plane& plane, int x, int y, int w, int h)
{
  std::vector<std::shared_ptr<const BlurayOverlayImage>> kept;
  for (const auto& image : plane.images)
  {
    // The corners of the rectangle are clamped to the image, so without overlap the range
    // collapses and the image is kept whole.
    const int left = std::clamp(x, image->x, image->x + image->width);
    const int right = std::clamp(x + w, image->x, image->x + image->width);
    const int top = std::clamp(y, image->y, image->y + image->height);
    const int bottom = std::clamp(y + h, image->y, image->y + image->height);
    if (right <= left || bottom <= top)
    {
      kept.push_back(image);
      continue;
    }
    const int imageRight = image->x + image->width;
    const int imageBottom = image->y + image->height;
    // What is left round the hole becomes up to four images: full-width strips above and below,
    // then left and right pieces only as high as the hole. Clearing 20x20 at 40,40 in a 100x100
    // image at 0,0 leaves 100x40 at 0,0, 100x40 at 0,60, 40x20 at 0,40 and 40x20 at 60,40. An
    // image that is wholly covered leaves nothing.
    if (top > image->y)
      kept.push_back(Crop(*image, image->x, image->y, image->width, top - image->y));
    if (imageBottom > bottom)
      kept.push_back(Crop(*image, image->x, bottom, image->width, imageBottom - bottom));
    if (left > image->x)
      kept.push_back(Crop(*image, image->x, top, left - image->x, bottom - top));
    if (imageRight > right)
      kept.push_back(Crop(*image, right, top, imageRight - right, bottom - top));
  }
  plane.images = std::move(kept);
}

void CDVDInputStreamBluray::FlushOverlays(int64_t pts)
{
  BlurayOverlayGroup group;
  group.startTime = static_cast<double>(pts);
  // Each group holds the full picture of all planes, lower plane first, not just what changed. The
  // images are shared with the planes and not copied, which is why they are never altered once
  // stored.
  for (const Plane& plane : m_planes)
    group.images.insert(group.images.end(), plane.images.begin(), plane.images.end());
  SendToDiscPlayer(m_player, &group, MessageOverlay);
}

void CDVDInputStreamBluray::OnOverlay(const bd_overlay_s* overlay)
{
  // Closing empties all planes and sends an empty group without waiting for a flush, so nothing
  // stays on screen.
  if (!overlay || overlay->cmd == BD_OVERLAY_CLOSE)
  {
    for (Plane& plane : m_planes)
      plane.images.clear();
    BlurayOverlayGroup group;
    SendToDiscPlayer(m_player, &group, MessageOverlay);
    return;
  }
  // Guards the index into m_planes below; the planes used are 0 and 1.
  if (overlay->plane > 1)
  {
    CLog::Log(LOGWARNING, "CDVDInputStreamBluray - Ignoring overlay with multiple planes");
    return;
  }

  Plane& plane = m_planes[overlay->plane];
  switch (overlay->cmd)
  {
    case BD_OVERLAY_INIT:
      plane.images.clear();
      // The size is kept because each image drawn later carries it as sourceWidth and
      // sourceHeight.
      plane.width = overlay->w;
      plane.height = overlay->h;
      return;
    case BD_OVERLAY_CLEAR:
      plane.images.clear();
      return;
    case BD_OVERLAY_FLUSH:
      // Drawing and clearing change only the stored planes; the player sees the result when the
      // library flushes.
      FlushOverlays(overlay->pts);
      return;
    case BD_OVERLAY_WIPE:
    case BD_OVERLAY_DRAW:
      break;
    default:
      return;
  }

  // A wipe is done after this. A draw clears its area first as well, so the images of one plane
  // never overlap and the new one replaces what was there.
  ClearRectangle(plane, overlay->x, overlay->y, overlay->w, overlay->h);
  if (overlay->cmd != BD_OVERLAY_DRAW || !overlay->img)
    return;

  if (overlay->palette)
  {
    // Kept with the plane, since a later draw may come without a palette and then uses this one.
    plane.palette.resize(256);
    for (int i = 0; i < 256; ++i)
    {
      const BD_PG_PALETTE_ENTRY& entry = overlay->palette[i];
      plane.palette[i] = PaletteToArgb(entry.Y, entry.Cr, entry.Cb, entry.T);
    }
  }
  else if (plane.palette.empty())
  {
    // Without a palette the indices would be read as four bytes a pixel.
    CLog::Log(LOGWARNING, "CDVDInputStreamBluray - dropping an overlay without a palette");
    return;
  }

  auto image = std::make_shared<BlurayOverlayImage>();
  const size_t size = static_cast<size_t>(overlay->w) * overlay->h;
  image->data.resize(size);
  size_t filled = 0;
  // The runs carry no total, so decoding ends when width times height pixels are filled. For 4x2
  // pixels, runs of 3, 1 and 6 fill 3, then 4, and the last is cut to 4 to reach 8 without writing
  // past the end.
  for (const BD_PG_RLE_ELEM* run = overlay->img; filled < size; ++run)
  {
    const size_t length = std::min<size_t>(run->len, size - filled);
    memset(image->data.data() + filled, run->color & 0xff, length);
    filled += length;
  }
  // One byte a pixel without padding, each an index into the palette of 256 colours; Crop relies
  // on this layout.
  image->linesize = overlay->w;
  image->palette = plane.palette;
  image->x = overlay->x;
  image->y = overlay->y;
  image->width = overlay->w;
  image->height = overlay->h;
  image->sourceWidth = plane.width;
  image->sourceHeight = plane.height;
  plane.images.push_back(std::move(image));
}
