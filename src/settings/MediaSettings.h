#pragma once

#include "core/CriticalSection.h"
#include "settings/lib/ISettingCallback.h"
#include "settings/lib/ISettingsHandler.h"
#include "settings/lib/ISubSettings.h"

#include <map>
#include <string>

class CSetting;
class TiXmlNode;

// The video settings of one file, and the defaults for files without any.
class CVideoSettings
{
public:
  bool operator==(const CVideoSettings& right) const = default;

  int deinterlaceMode = 1;
  int interlaceMethod = 1;
  int scalingMethod = 1;
  int viewMode = 0;
  float zoomAmount = 1.0f;
  float pixelRatio = 1.0f;
  float verticalShift = 0.0f;
  bool nonLinearStretch = false;
  int audioStream = -1;
  float volumeAmplification = 0.0f;
  bool outputToAllSpeakers = false;
  int subtitleStream = -1;
  float subtitleDelay = 0.0f;
  bool showSubtitles = true;
  // Set by the player when it opens an input stream.
  bool subtitleCached = false;
  float brightness = 50.0f;
  float contrast = 50.0f;
  float gamma = 20.0f;
  float noiseReduction = 0.0f;
  bool postProcess = false;
  float sharpness = 0.0f;
  float audioDelay = 0.0f;
  int resumeTime = 0;
  int stereoMode = 0;
  bool stereoInvert = false;
};

// The audio DSP settings of one file, and the defaults.
class CAudioSettings
{
public:
  static constexpr int MASTER_PROCESS_TYPES = 8;
  static constexpr int MASTER_PROCESS_MODES = 11;

  // The stream base is left out: it does not make a file's settings differ.
  bool operator==(const CAudioSettings& right) const;
  bool operator!=(const CAudioSettings& right) const { return !(*this == right); }

  int masterStreamTypeSel = 7;
  int masterStreamType = 7;
  int masterStreamBase = 0;
  int masterProcess[MASTER_PROCESS_TYPES][MASTER_PROCESS_MODES] = {};
};

// The media state of the profile that is no ordinary setting: default and
// current video and audio DSP settings, watched modes, playlist states and
// library update markers; kept in the settings file as "defaultvideosettings",
// "defaultaudiosettings", "zezovod" and "zevozora".
class CMediaSettings : public ISettingCallback, public ISettingsHandler, public ISubSettings
{
public:
  static CMediaSettings& Get();

  ~CMediaSettings() override = default;
  CMediaSettings(const CMediaSettings&) = delete;
  CMediaSettings& operator=(const CMediaSettings&) = delete;

  bool Load(const TiXmlNode* settings) override;
  bool Save(TiXmlNode* settings) const override;
  // The state outlives a clear of the settings.
  void Clear() override {}

  void OnSettingsLoaded() override;
  void OnSettingAction(const CSetting* setting) override;

  CVideoSettings GetDefaultVideoSettings() const;
  void SetDefaultVideoSettings(const CVideoSettings& settings);
  CVideoSettings GetCurrentVideoSettings() const;
  void SetCurrentVideoSettings(const CVideoSettings& settings);
  CAudioSettings GetDefaultAudioSettings() const;
  void SetDefaultAudioSettings(const CAudioSettings& settings);
  CAudioSettings GetCurrentAudioSettings() const;
  void SetCurrentAudioSettings(const CAudioSettings& settings);

  // "seasons" and "episodes" count as "tvshows"; an unknown name gives 0.
  int GetWatchedMode(const std::string& content) const;
  // Only names already known change.
  void SetWatchedMode(const std::string& content, int mode);
  // 0, 1, 2, 0, ...
  void CycleWatchedMode(const std::string& content);

  bool DoesMusicPlaylistRepeat() const;
  void SetMusicPlaylistRepeat(bool repeats);
  bool IsMusicPlaylistShuffled() const;
  void SetMusicPlaylistShuffled(bool shuffled);
  bool DoesVideoPlaylistRepeat() const;
  void SetVideoPlaylistRepeat(bool repeats);
  bool IsVideoPlaylistShuffled() const;
  void SetVideoPlaylistShuffled(bool shuffled);

  bool DoesMediaStartWindowed() const;
  void SetMediaStartWindowed(bool windowed);
  int GetMusicNeedsUpdate() const;
  void SetMusicNeedsUpdate(int version);
  int GetVideoNeedsUpdate() const;
  void SetVideoNeedsUpdate(int version);
  // The user subtitle folder's state for this run (CUtil::SubtitleFolder*):
  // 0 until the first subtitle search checks it. Never stored.
  int GetSubtitleFolderState() const;
  void SetSubtitleFolderState(int state);

protected:
  CMediaSettings();

private:
  static std::string WatchedContent(const std::string& content);

  CVideoSettings m_defaultVideoSettings;
  CVideoSettings m_currentVideoSettings;
  CAudioSettings m_defaultAudioSettings;
  CAudioSettings m_currentAudioSettings;
  std::map<std::string, int> m_watchedModes;
  bool m_musicPlaylistRepeat = false;
  bool m_musicPlaylistShuffle = false;
  bool m_videoPlaylistRepeat = false;
  bool m_videoPlaylistShuffle = false;
  bool m_mediaStartWindowed = false;
  int m_musicNeedsUpdate = 0;
  int m_videoNeedsUpdate = 0;
  int m_subtitleFolderState = 0;
  mutable CCriticalSection m_critical;
};
