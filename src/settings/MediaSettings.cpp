#include "settings/MediaSettings.h"

#include "commands/Builtins.h"
#include "core/TextUtils.h"
#include "core/XmlHelpers.h"
#include "settings/MediaSettingsServices.h"
#include "settings/lib/Setting.h"

#include <tinyxml.h>

namespace
{

constexpr int PLAYLIST_MUSIC = 0;
constexpr int PLAYLIST_VIDEO = 1;
constexpr int REPEAT_OFF = 0;
constexpr int REPEAT_ALL = 2;

void ReadFloat(const TiXmlNode* node, const char* tag, float& value, float absent, float minimum,
               float maximum)
{
  if (!XmlHelpers::GetFloat(node, tag, value, minimum, maximum))
    value = absent;
}

TiXmlNode* AppendElement(TiXmlNode* parent, const char* name)
{
  TiXmlElement element(name);
  return parent->InsertEndChild(element);
}

bool SetFloat(TiXmlNode* node, const char* tag, float value)
{
  return XmlHelpers::SetString(node, tag, TextUtils::Format("%f", value)) != nullptr;
}

bool SetInt(TiXmlNode* node, const char* tag, int value)
{
  return XmlHelpers::SetInt(node, tag, value) != nullptr;
}

bool SetBool(TiXmlNode* node, const char* tag, bool value)
{
  return XmlHelpers::SetBoolean(node, tag, value) != nullptr;
}

std::string MasterProcessTag(int type, int mode)
{
  return TextUtils::Format("masterprocess_%i_%i", type, mode);
}

void ReadPlaylist(const TiXmlElement* section, bool& repeat, bool& shuffle)
{
  const TiXmlElement* playlist = section->FirstChildElement("playlist");
  if (playlist == nullptr)
    return;
  XmlHelpers::GetBoolean(playlist, "repeat", repeat);
  XmlHelpers::GetBoolean(playlist, "shuffle", shuffle);
}

int ReadNeedsUpdate(const TiXmlElement* section)
{
  int version = 0;
  if (!XmlHelpers::GetInt(section, "needsupdate", version) || version < 0)
    return 0;
  return version;
}

bool WritePlaylist(TiXmlNode* section, bool repeat, bool shuffle)
{
  TiXmlNode* playlist = AppendElement(section, "playlist");
  return playlist != nullptr && SetBool(playlist, "repeat", repeat) &&
         SetBool(playlist, "shuffle", shuffle);
}

} // namespace

bool CAudioSettings::operator==(const CAudioSettings& right) const
{
  if (masterStreamType != right.masterStreamType ||
      masterStreamTypeSel != right.masterStreamTypeSel)
    return false;
  for (int type = 0; type < MASTER_PROCESS_TYPES; ++type)
  {
    for (int mode = 0; mode < MASTER_PROCESS_MODES; ++mode)
    {
      if (masterProcess[type][mode] != right.masterProcess[type][mode])
        return false;
    }
  }
  return true;
}

CMediaSettings& CMediaSettings::Get()
{
  static CMediaSettings settings;
  return settings;
}

CMediaSettings::CMediaSettings()
    : m_watchedModes{{"files", 0}, {"movies", 0}, {"tvshows", 0}, {"musicvideos", 0}}
{}

bool CMediaSettings::Load(const TiXmlNode* settings)
{
  if (settings == nullptr)
    return false;

  CScopedLock lock(m_critical);

  if (const TiXmlElement* video = settings->FirstChildElement("defaultvideosettings"))
  {
    CVideoSettings& v = m_defaultVideoSettings;
    int mode = 0;
    int method = 0;
    const bool hasMode = XmlHelpers::GetInt(video, "deinterlacemode", mode, 0, 2);
    const bool hasMethod = XmlHelpers::GetInt(video, "interlacemethod", method, 1, 31);
    if (hasMode)
    {
      v.deinterlaceMode = mode;
      if (hasMethod)
        v.interlaceMethod = method;
    }
    else if (hasMethod)
    {
      v.interlaceMethod = method;
      v.deinterlaceMode = method == 1 ? 1 : 2;
    }

    int scaling = 0;
    const char* scalingText = nullptr;
    if (const TiXmlElement* element = video->FirstChildElement("scalingmethod"))
      scalingText = element->GetText();
    if (scalingText != nullptr && *scalingText != '\0' &&
        XmlHelpers::GetInt(video, "scalingmethod", scaling, 0, 16))
      v.scalingMethod = scaling;
    else
      v.scalingMethod = 1;

    XmlHelpers::GetInt(video, "viewmode", v.viewMode, 0, 6);
    ReadFloat(video, "zoomamount", v.zoomAmount, 1.0f, 0.5f, 2.0f);
    ReadFloat(video, "pixelratio", v.pixelRatio, 1.0f, 0.5f, 2.0f);
    ReadFloat(video, "verticalshift", v.verticalShift, 0.0f, -2.0f, 2.0f);
    ReadFloat(video, "volumeamplification", v.volumeAmplification, 0.0f, 0.0f, 60.0f);
    ReadFloat(video, "noisereduction", v.noiseReduction, 0.0f, 0.0f, 1.0f);
    XmlHelpers::GetBoolean(video, "postprocess", v.postProcess);
    ReadFloat(video, "sharpness", v.sharpness, 0.0f, -1.0f, 1.0f);
    XmlHelpers::GetBoolean(video, "outputtoallspeakers", v.outputToAllSpeakers);
    XmlHelpers::GetBoolean(video, "showsubtitles", v.showSubtitles);
    ReadFloat(video, "brightness", v.brightness, 50.0f, 0.0f, 100.0f);
    ReadFloat(video, "contrast", v.contrast, 50.0f, 0.0f, 100.0f);
    ReadFloat(video, "gamma", v.gamma, 20.0f, 0.0f, 100.0f);
    ReadFloat(video, "audiodelay", v.audioDelay, 0.0f, -10.0f, 10.0f);
    ReadFloat(video, "subtitledelay", v.subtitleDelay, 0.0f, -10.0f, 10.0f);
    XmlHelpers::GetBoolean(video, "nonlinstretch", v.nonLinearStretch);
    if (!XmlHelpers::GetInt(video, "stereomode", v.stereoMode))
      v.stereoMode = 0;
    v.subtitleCached = false;
  }

  if (const TiXmlElement* audio = settings->FirstChildElement("defaultaudiosettings"))
  {
    CAudioSettings& a = m_defaultAudioSettings;
    if (!XmlHelpers::GetInt(audio, "masterstreamtype", a.masterStreamType))
      a.masterStreamType = 7;
    if (!XmlHelpers::GetInt(audio, "masterstreamtypesel", a.masterStreamTypeSel))
      a.masterStreamTypeSel = 7;
    if (!XmlHelpers::GetInt(audio, "masterstreambase", a.masterStreamBase))
      a.masterStreamBase = 0;
    for (int type = 0; type < CAudioSettings::MASTER_PROCESS_TYPES; ++type)
    {
      for (int mode = 0; mode < CAudioSettings::MASTER_PROCESS_MODES; ++mode)
      {
        if (!XmlHelpers::GetInt(audio, MasterProcessTag(type, mode).c_str(),
                                a.masterProcess[type][mode]))
          a.masterProcess[type][mode] = 0;
      }
    }
  }

  if (const TiXmlElement* music = settings->FirstChildElement("zezovod"))
  {
    ReadPlaylist(music, m_musicPlaylistRepeat, m_musicPlaylistShuffle);
    m_musicNeedsUpdate = ReadNeedsUpdate(music);
  }

  if (const TiXmlElement* video = settings->FirstChildElement("zevozora"))
  {
    int mode = 0;
    if (XmlHelpers::GetInt(video, "watchmodemovies", mode, 0, 2))
      m_watchedModes["movies"] = mode;
    if (XmlHelpers::GetInt(video, "watchmodetvshows", mode, 0, 2))
      m_watchedModes["tvshows"] = mode;
    if (XmlHelpers::GetInt(video, "watchmodemusicvideos", mode, 0, 2))
      m_watchedModes["musicvideos"] = mode;
    ReadPlaylist(video, m_videoPlaylistRepeat, m_videoPlaylistShuffle);
    m_videoNeedsUpdate = ReadNeedsUpdate(video);
  }

  return true;
}

bool CMediaSettings::Save(TiXmlNode* settings) const
{
  if (settings == nullptr)
    return false;

  CScopedLock lock(m_critical);

  TiXmlNode* video = AppendElement(settings, "defaultvideosettings");
  if (video == nullptr)
    return false;
  const CVideoSettings& v = m_defaultVideoSettings;
  if (!SetInt(video, "deinterlacemode", v.deinterlaceMode) ||
      !SetInt(video, "interlacemethod", v.interlaceMethod) ||
      !SetInt(video, "scalingmethod", v.scalingMethod) ||
      !SetFloat(video, "noisereduction", v.noiseReduction) ||
      !SetBool(video, "postprocess", v.postProcess) || !SetFloat(video, "sharpness", v.sharpness) ||
      !SetInt(video, "viewmode", v.viewMode) || !SetFloat(video, "zoomamount", v.zoomAmount) ||
      !SetFloat(video, "pixelratio", v.pixelRatio) ||
      !SetFloat(video, "verticalshift", v.verticalShift) ||
      !SetFloat(video, "volumeamplification", v.volumeAmplification) ||
      !SetBool(video, "outputtoallspeakers", v.outputToAllSpeakers) ||
      !SetBool(video, "showsubtitles", v.showSubtitles) ||
      !SetFloat(video, "brightness", v.brightness) || !SetFloat(video, "contrast", v.contrast) ||
      !SetFloat(video, "gamma", v.gamma) || !SetFloat(video, "audiodelay", v.audioDelay) ||
      !SetFloat(video, "subtitledelay", v.subtitleDelay) ||
      !SetBool(video, "nonlinstretch", v.nonLinearStretch) ||
      !SetInt(video, "stereomode", v.stereoMode))
    return false;

  TiXmlNode* audio = AppendElement(settings, "defaultaudiosettings");
  if (audio == nullptr)
    return false;
  const CAudioSettings& a = m_defaultAudioSettings;
  if (!SetInt(audio, "masterstreamtype", a.masterStreamType) ||
      !SetInt(audio, "masterstreamtypesel", a.masterStreamTypeSel) ||
      !SetInt(audio, "masterstreambase", a.masterStreamBase))
    return false;
  for (int type = 0; type < CAudioSettings::MASTER_PROCESS_TYPES; ++type)
  {
    for (int mode = 0; mode < CAudioSettings::MASTER_PROCESS_MODES; ++mode)
    {
      if (!SetInt(audio, MasterProcessTag(type, mode).c_str(), a.masterProcess[type][mode]))
        return false;
    }
  }

  TiXmlNode* music = settings->FirstChild("zezovod");
  if (music == nullptr)
    music = AppendElement(settings, "zezovod");
  if (music == nullptr || !WritePlaylist(music, m_musicPlaylistRepeat, m_musicPlaylistShuffle) ||
      !SetInt(music, "needsupdate", m_musicNeedsUpdate))
    return false;

  TiXmlNode* videos = settings->FirstChild("zevozora");
  if (videos == nullptr)
    videos = AppendElement(settings, "zevozora");
  if (videos == nullptr)
    return false;
  const auto mode = [this](const char* content) {
    const auto it = m_watchedModes.find(content);
    return it != m_watchedModes.end() ? it->second : 0;
  };
  return SetInt(videos, "watchmodemovies", mode("movies")) &&
         SetInt(videos, "watchmodetvshows", mode("tvshows")) &&
         SetInt(videos, "watchmodemusicvideos", mode("musicvideos")) &&
         WritePlaylist(videos, m_videoPlaylistRepeat, m_videoPlaylistShuffle) &&
         SetInt(videos, "needsupdate", m_videoNeedsUpdate);
}

void CMediaSettings::OnSettingsLoaded()
{
  const auto services = GetServices<MediaSettingsServices>();
  bool musicRepeat = false;
  bool musicShuffle = false;
  bool videoRepeat = false;
  bool videoShuffle = false;
  {
    CScopedLock lock(m_critical);
    musicRepeat = m_musicPlaylistRepeat;
    musicShuffle = m_musicPlaylistShuffle;
    videoRepeat = m_videoPlaylistRepeat;
    videoShuffle = m_videoPlaylistShuffle;
  }

  services->setPlaylistRepeat(PLAYLIST_MUSIC, musicRepeat ? REPEAT_ALL : REPEAT_OFF);
  services->setPlaylistShuffle(PLAYLIST_MUSIC, musicShuffle);
  services->setPlaylistRepeat(PLAYLIST_VIDEO, videoRepeat ? REPEAT_ALL : REPEAT_OFF);
  services->setPlaylistShuffle(PLAYLIST_VIDEO, videoShuffle);
}

void CMediaSettings::OnSettingAction(const CSetting* setting)
{
  if (setting == nullptr)
    return;

  const auto services = GetServices<MediaSettingsServices>();
  const std::string& id = setting->GetId();
  if (id == "musiclibrary.cleanup")
  {
    if (!services->showYesNo(313, 333) || services->isMusicScanning())
      return;
    services->cleanMusicLibrary();
  }
  else if (id == "musiclibrary.export")
  {
    CBuiltins::GetInstance().Execute("exportlibrary(music)");
  }
  else if (id == "musiclibrary.import")
  {
    std::string path;
    if (services->browseForFile("musicdb.xml", 651, path))
      services->importMusicLibrary(path);
  }
  else if (id == "videolibrary.cleanup")
  {
    if (services->showYesNo(313, 333))
      services->cleanVideoLibrary();
  }
  else if (id == "videolibrary.export")
  {
    CBuiltins::GetInstance().Execute("exportlibrary(video)");
  }
  else if (id == "videolibrary.import")
  {
    std::string path;
    if (services->browseForFolder(651, path, false))
      services->importVideoLibrary(path);
  }
}

CVideoSettings CMediaSettings::GetDefaultVideoSettings() const
{
  CScopedLock lock(m_critical);
  return m_defaultVideoSettings;
}

void CMediaSettings::SetDefaultVideoSettings(const CVideoSettings& settings)
{
  CScopedLock lock(m_critical);
  m_defaultVideoSettings = settings;
}

CVideoSettings CMediaSettings::GetCurrentVideoSettings() const
{
  CScopedLock lock(m_critical);
  return m_currentVideoSettings;
}

void CMediaSettings::SetCurrentVideoSettings(const CVideoSettings& settings)
{
  CScopedLock lock(m_critical);
  m_currentVideoSettings = settings;
}

CAudioSettings CMediaSettings::GetDefaultAudioSettings() const
{
  CScopedLock lock(m_critical);
  return m_defaultAudioSettings;
}

void CMediaSettings::SetDefaultAudioSettings(const CAudioSettings& settings)
{
  CScopedLock lock(m_critical);
  m_defaultAudioSettings = settings;
}

CAudioSettings CMediaSettings::GetCurrentAudioSettings() const
{
  CScopedLock lock(m_critical);
  return m_currentAudioSettings;
}

void CMediaSettings::SetCurrentAudioSettings(const CAudioSettings& settings)
{
  CScopedLock lock(m_critical);
  m_currentAudioSettings = settings;
}

std::string CMediaSettings::WatchedContent(const std::string& content)
{
  if (content == "seasons" || content == "episodes")
    return "tvshows";
  return content;
}

int CMediaSettings::GetWatchedMode(const std::string& content) const
{
  CScopedLock lock(m_critical);
  const auto it = m_watchedModes.find(WatchedContent(content));
  return it != m_watchedModes.end() ? it->second : 0;
}

void CMediaSettings::SetWatchedMode(const std::string& content, int mode)
{
  CScopedLock lock(m_critical);
  const auto it = m_watchedModes.find(WatchedContent(content));
  if (it != m_watchedModes.end())
    it->second = mode;
}

void CMediaSettings::CycleWatchedMode(const std::string& content)
{
  CScopedLock lock(m_critical);
  const auto it = m_watchedModes.find(WatchedContent(content));
  if (it == m_watchedModes.end())
    return;
  it->second = it->second >= 2 ? 0 : it->second + 1;
}

bool CMediaSettings::DoesMusicPlaylistRepeat() const
{
  CScopedLock lock(m_critical);
  return m_musicPlaylistRepeat;
}

void CMediaSettings::SetMusicPlaylistRepeat(bool repeats)
{
  CScopedLock lock(m_critical);
  m_musicPlaylistRepeat = repeats;
}

bool CMediaSettings::IsMusicPlaylistShuffled() const
{
  CScopedLock lock(m_critical);
  return m_musicPlaylistShuffle;
}

void CMediaSettings::SetMusicPlaylistShuffled(bool shuffled)
{
  CScopedLock lock(m_critical);
  m_musicPlaylistShuffle = shuffled;
}

bool CMediaSettings::DoesVideoPlaylistRepeat() const
{
  CScopedLock lock(m_critical);
  return m_videoPlaylistRepeat;
}

void CMediaSettings::SetVideoPlaylistRepeat(bool repeats)
{
  CScopedLock lock(m_critical);
  m_videoPlaylistRepeat = repeats;
}

bool CMediaSettings::IsVideoPlaylistShuffled() const
{
  CScopedLock lock(m_critical);
  return m_videoPlaylistShuffle;
}

void CMediaSettings::SetVideoPlaylistShuffled(bool shuffled)
{
  CScopedLock lock(m_critical);
  m_videoPlaylistShuffle = shuffled;
}

bool CMediaSettings::DoesMediaStartWindowed() const
{
  CScopedLock lock(m_critical);
  return m_mediaStartWindowed;
}

void CMediaSettings::SetMediaStartWindowed(bool windowed)
{
  CScopedLock lock(m_critical);
  m_mediaStartWindowed = windowed;
}

int CMediaSettings::GetMusicNeedsUpdate() const
{
  CScopedLock lock(m_critical);
  return m_musicNeedsUpdate;
}

void CMediaSettings::SetMusicNeedsUpdate(int version)
{
  CScopedLock lock(m_critical);
  m_musicNeedsUpdate = version;
}

int CMediaSettings::GetVideoNeedsUpdate() const
{
  CScopedLock lock(m_critical);
  return m_videoNeedsUpdate;
}

void CMediaSettings::SetVideoNeedsUpdate(int version)
{
  CScopedLock lock(m_critical);
  m_videoNeedsUpdate = version;
}

int CMediaSettings::GetSubtitleFolderState() const
{
  CScopedLock lock(m_critical);
  return m_subtitleFolderState;
}

void CMediaSettings::SetSubtitleFolderState(int state)
{
  CScopedLock lock(m_critical);
  m_subtitleFolderState = state;
}
