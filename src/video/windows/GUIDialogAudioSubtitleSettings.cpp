/*
 * Builds the audio and subtitle settings shown over the playing item and keeps three places in
 * step: the rows, the current video settings and the player. InitializeSettings reads the player's
 * capabilities and adds the optional rows those allow. A changed row reaches OnSettingChanged,
 * which stores the value and passes it on, while FrameMove carries changes made elsewhere back
 * into the rows; buttons go through OnSettingAction. The methods are tied together by id strings
 * such as "audio.delay", so an id must be spelled alike wherever it is used.
 */
#include "video/windows/GUIDialogAudioSubtitleSettings.h"

#include "core/LanguageCodes.h"
#include "core/LocalizedFormat.h"
#include "core/LocalizedStringServices.h"
#include "core/Log.h"
#include "core/TextUtils.h"
#include "core/Variant.h"
#include "dialogs/GUIDialogYesNo.h"
#include "filesystem/File.h"
#include "gui/engine/GUIWindowManager.h"
#include "gui/lib/WindowIDs.h"
#include "gui/windows/lib/GUIPassword.h"
#include "gui/windows/lib/GUIPasswordServices.h"
#include "paths/PathUtils.h"
#include "paths/URL.h"
#include "settings/AdvancedSettings.h"
#include "settings/MediaSettings.h"
#include "settings/MediaSourceSettings.h"
#include "settings/Settings.h"
#include "settings/lib/SettingControl.h"
#include "settings/lib/SettingDependency.h"
#include "settings/lib/SettingSection.h"
#include "settings/lib/SettingsManager.h"
#include "video/database/VideoDatabase.h"
#include "video/windows/PlaybackSettingsServices.h"

#include <algorithm>
#include <cmath>
#include <memory>

namespace
{

const auto Services = [] { return GetServices<PlaybackSettingsServices>(); };

std::string Localized(uint32_t id)
{
  return GetServices<LocalizedStringServices>()->getLocalizedString(id);
}

// Condition callback that InitializeSettings registers under its own name. It ignores its
// arguments and asks the player service afresh on each call, unlike the other half of that
// dependency, which looks at the audio.digitalanalog row.
bool IsPlayingPassthrough(const std::string& /*condition*/, const std::string& /*value*/,
                          const CSetting* /*setting*/, void* /*data*/)
{
  return Services()->isPassthrough();
}

// Takes the result of AddNumberSlider directly, so null is accepted and skipped. A setting whose
// control is not a slider is left unchanged as well.
void SetSliderFormatter(CSetting* setting, SettingControlSliderFormatter formatter)
{
  if (setting == nullptr)
    return;
  if (auto* control = dynamic_cast<CSettingControlSlider*>(setting->GetControl()))
    control->SetFormatter(formatter);
}

// Shared by both stream fillers; info fetches the details of one stream. Rows are numbered from 1
// for the user but carry the zero-based index as their value: with count 2, an English stream
// named Commentary at index 0 becomes "English - Commentary (1/2)" with value 0.
template<class Info>
void FillStreams(int count, Info (*info)(int), IntegerSettingOptions& list, int& current)
{
  for (int i = 0; i < count; ++i)
  {
    const Info stream = info(i);
    std::string label;
    // A language that can't be looked up falls back to string 13205, so the row has some text
    // before the name and position are added.
    if (!CLanguageCodes::GetInstance().Lookup(stream.language, label))
      label = Localized(13205);
    if (!stream.name.empty())
      label = CLocalizedFormat::Format("%s - %s", {label, stream.name});
    label += CLocalizedFormat::Format(" (%i/%i)", {int64_t{i + 1}, int64_t{count}});
    list.emplace_back(label, i);
  }
  // With no streams the list gets one placeholder row of value -1, and current moves to -1 with
  // it; otherwise current would name an index that has no row. In the other case current is left
  // as the caller set it.
  if (list.empty())
  {
    list.emplace_back(Localized(231), -1);
    current = -1;
  }
}

AudioStreamInfo AudioInfo(int index)
{
  return Services()->getAudioStreamInfo(index);
}

SubtitleStreamInfo SubtitleInfo(int index)
{
  return Services()->getSubtitleStreamInfo(index);
}

} // namespace

// Each early return comes before anything is changed: a refused lock, a "no" or a database that
// won't open leaves the stored settings and the defaults as they were. The lock is asked for only
// when a master lock is set.
void SaveVideoSettingsAsDefault()
{
  if (g_passwordManager.MasterLockMode() != LockModeNone &&
      !g_passwordManager.CheckSettingLevelLock(3))
    return;
  if (!CGUIDialogYesNo::ShowAndGetInput(CVariant(12376), CVariant(12377)))
    return;
  CVideoDatabase db;
  if (!db.Open())
    return;
  db.EraseVideoSettings("");
  db.Close();
  CVideoSettings defaults = CMediaSettings::Get().GetCurrentVideoSettings();
  // Stream numbers belong to one file: track 3 here may be another language, or absent, in the
  // next. The default gets -1, which is no stream index. Only the local copy changes, so the
  // playing item keeps its own choice.
  defaults.audioStream = -1;
  defaults.subtitleStream = -1;
  CMediaSettings::Get().SetDefaultVideoSettings(defaults);
  CSettings::Get().Save();
}

CGUIDialogAudioSubtitleSettings::CGUIDialogAudioSubtitleSettings()
    : CGUIDialogSettingsManualBase(WindowDialogAudioOsdSettings, "VideoOSDSettings.xml")
{}

CGUIDialogAudioSubtitleSettings::~CGUIDialogAudioSubtitleSettings() = default;

// A capability list holds feature numbers, and 0 in it stands for all of them. {1, 3} supports 3
// but not 2, {0} supports whatever is asked for, and an empty list supports nothing.
bool CGUIDialogAudioSubtitleSettings::SupportsFeature(const std::vector<int>& caps, int feature)
{
  return std::any_of(caps.begin(), caps.end(),
                     [feature](int cap) { return cap == feature || cap == 0; });
}

bool CGUIDialogAudioSubtitleSettings::SupportsAudioFeature(int feature) const
{
  return SupportsFeature(m_audioCaps, feature);
}

bool CGUIDialogAudioSubtitleSettings::SupportsSubtitleFeature(int feature) const
{
  return SupportsFeature(m_subtitleCaps, feature);
}

// Brings the rows in line with the player and the settings before the base class handles the
// frame. Until the settings manager and the section exist, only the base class runs.
void CGUIDialogAudioSubtitleSettings::FrameMove()
{
  const auto services = Services();
  CSettingsManager* manager = m_settingsManager;
  if (manager != nullptr && m_section != nullptr)
  {
    // Keys, the remote and other dialogs change these while the dialog is up.
    const float volume = services->getVolume();
    // m_volume is the last volume this dialog knows of. It is not updated here but in the
    // audio.volume branch of OnSettingChanged; the comparison avoids writing the row on frames
    // where the volume stands still.
    if (volume != m_volume)
      manager->SetNumber("audio.volume", volume);
    if (services->hasPlayer())
    {
      const CVideoSettings current = CMediaSettings::Get().GetCurrentVideoSettings();
      // With DSP add-ons enabled InitializeSettings adds neither of these two rows, so there is
      // nothing to refresh.
      if (!m_dspEnabled)
      {
        manager->SetNumber("audio.delay", current.audioDelay);
        manager->SetBool("audio.outputtoallspeakers", current.outputToAllSpeakers);
      }
      manager->SetBool("audio.digitalanalog", CSettings::Get().GetBool("audiooutput.passthrough"));
      manager->SetNumber("subtitles.delay", current.subtitleDelay);
    }
  }
  CGUIDialogSettingsManualBase::FrameMove();
}

// The base class is told first, then the id picks the branch. Values that belong to the current
// video settings go into a copy, which must be written back: FrameMove reads the delays from those
// settings and would otherwise put the old value back into the row.
void CGUIDialogAudioSubtitleSettings::OnSettingChanged(const CSetting* setting)
{
  if (setting == nullptr)
    return;
  CGUIDialogSettingsManualBase::OnSettingChanged(setting);
  const auto services = Services();
  const std::string& id = setting->GetId();
  // The casts in these three readers are unchecked, so a branch must use the one that matches how
  // InitializeSettings created its row: number for sliders, boolean for toggles, integer for
  // lists.
  const auto number = [setting] {
    return static_cast<float>(static_cast<const CSettingNumber*>(setting)->GetValue());
  };
  const auto boolean = [setting] { return static_cast<const CSettingBool*>(setting)->GetValue(); };
  const auto integer = [setting] { return static_cast<const CSettingInt*>(setting)->GetValue(); };
  CVideoSettings current = CMediaSettings::Get().GetCurrentVideoSettings();
  if (id == "audio.volume")
  {
    m_volume = number();
    services->setVolume(m_volume);
  }
  else if (id == "audio.volumeamplification")
  {
    current.volumeAmplification = number();
    CMediaSettings::Get().SetCurrentVideoSettings(current);
    // The player takes the amplification as a whole number of hundredths: 12.0 becomes 1200. The
    // cast drops any smaller fraction.
    services->setVolumeAmplification(static_cast<int>(current.volumeAmplification * 100));
  }
  else if (id == "audio.delay")
  {
    current.audioDelay = number();
    CMediaSettings::Get().SetCurrentVideoSettings(current);
    services->setAVDelay(current.audioDelay);
  }
  else if (id == "audio.stream")
  {
    m_audioStream = integer();
    // Choosing the stream that is already playing touches neither the settings nor the player,
    // which spares playback a needless switch.
    if (m_audioStream != services->getAudioStream())
    {
      current.audioStream = m_audioStream;
      CMediaSettings::Get().SetCurrentVideoSettings(current);
      services->setAudioStream(m_audioStream);
    }
  }
  else if (id == "audio.outputtoallspeakers")
  {
    current.outputToAllSpeakers = boolean();
    CMediaSettings::Get().SetCurrentVideoSettings(current);
    // Applied through a restart instead of a direct setter. The value is stored first, so it is
    // already in the current settings when the restart begins.
    services->restart();
  }
  else if (id == "audio.digitalanalog")
  {
    m_passthrough = boolean();
    // Goes to the global audio output setting, not to the current video settings, so it is not
    // tied to the playing item. FrameMove reads the same key back into the row.
    CSettings::Get().SetBool("audiooutput.passthrough", m_passthrough);
  }
  else if (id == "subtitles.enable")
  {
    current.showSubtitles = m_subtitleVisible = boolean();
    CMediaSettings::Get().SetCurrentVideoSettings(current);
    services->setSubtitleVisible(m_subtitleVisible);
  }
  else if (id == "subtitles.delay")
  {
    current.subtitleDelay = number();
    CMediaSettings::Get().SetCurrentVideoSettings(current);
    services->setSubTitleDelay(current.subtitleDelay);
  }
  else if (id == "subtitles.stream")
  {
    current.subtitleStream = m_subtitleStream = integer();
    CMediaSettings::Get().SetCurrentVideoSettings(current);
    services->setSubtitle(m_subtitleStream);
  }
}

void CGUIDialogAudioSubtitleSettings::OnSettingAction(const CSetting* setting)
{
  if (setting == nullptr)
    return;
  CGUIDialogSettingsManualBase::OnSettingAction(setting);
  const std::string& id = setting->GetId();
  if (id == "audio.dsp")
    CGUIWindowManager::GetInstance().ActivateWindow(WindowDialogAudioDspOsdSettings);
  else if (id == "subtitles.browser")
    BrowseForSubtitle();
  else if (id == "audio.makedefault")
    Save();
}

// path is both the place where browsing starts and the file that comes back. Cancelling leaves the
// dialog open; only a chosen file is added and closes it.
void CGUIDialogAudioSubtitleSettings::BrowseForSubtitle()
{
  const auto services = Services();
  std::string path = services->getCurrentFilePath();
  // For an item inside an archive the host part of the URL is the path of the archive itself, so
  // browsing starts from the archive's location and not from inside it.
  if (PathUtils::IsInRAR(path) || PathUtils::IsInZIP(path))
    path = CURL(path).GetHostName();

  std::string mask = ".utf|.utf8|.utf-8|.sub|.srt|.smi|.rt|.txt|.ssa|.aqt|.jss|.ass|.idx|.rar|.zip";
  if (services->getCurrentPlayerCoreId() == 1)
    mask = ".srt|.rar|.zip|.ifo|.smi|.sub|.idx|.ass|.ssa|.txt";

  // This is a copy, so the extra entry added below is offered for this one browse and does not
  // enter the stored video sources.
  MediaSourceList sources;
  if (const MediaSourceList* video = CMediaSourceSettings::Get().GetSources("video"))
    sources = *video;
  const std::string custom = CSettings::Get().GetString("subtitles.custompath");
  if (!custom.empty())
  {
    CMediaSource extra;
    // One source is made from two folders, the item's own and the custom one, and browsing then
    // starts at this combined source.
    extra.FromNameAndPaths("video", Localized(21367), {PathUtils::GetDirectory(path), custom});
    path = extra.path;
    PathUtils::AddSlashAtEnd(path);
    sources.push_back(extra);
  }

  if (!services->browseForFile(sources, mask, Localized(293), path))
    return;
  // A .sub file can be the image half of a VobSub pair whose .idx half holds the timing. If
  // film.idx lies beside film.sub, the player gets the .idx; otherwise it gets the .sub as chosen.
  if (TextUtils::EqualsNoCase(PathUtils::GetExtension(path), ".sub"))
  {
    const std::string idx = PathUtils::ReplaceExtension(path, ".idx");
    if (XFILE::CFile::Exists(idx))
      path = idx;
  }
  services->addSubtitle(path);
  Close(false, 0, true, false);
}

// Reached from the audio.makedefault button. Ordinary changes don't wait for it, as
// OnSettingChanged has applied them already.
void CGUIDialogAudioSubtitleSettings::Save()
{
  SaveVideoSettingsAsDefault();
}

void CGUIDialogAudioSubtitleSettings::PrepareView()
{
  CGUIDialogSettingsManualBase::PrepareView();
  SetHeadingText(CVariant(13396));
}

// Starting values are read from the player or the stored settings just before their rows are made,
// so the dialog opens showing the state in force. The member copies are set along with them.
void CGUIDialogAudioSubtitleSettings::InitializeSettings()
{
  CGUIDialogSettingsManualBase::InitializeSettings();
  CSettingCategory* category = AddCategory("audiosubtitlesettings");
  CSettingGroup* audio = AddGroup(category);
  CSettingGroup* subtitles = AddGroup(category);
  CSettingGroup* defaults = AddGroup(category);
  if (category == nullptr || audio == nullptr || subtitles == nullptr || defaults == nullptr)
  {
    CLog::Log(LOGERROR, "CGUIDialogAudioSubtitleSettings: unable to setup settings");
    return;
  }

  const auto services = Services();
  const bool usePopup = services->skinHasFile("DialogSlider.xml");
  // Without a player the lists keep what they held. If they are still empty, the rows left are the
  // volume, the subtitle toggle, the default button and, when enabled, the DSP button.
  if (services->hasPlayer())
  {
    m_audioCaps = services->getAudioCapabilities();
    m_subtitleCaps = services->getSubtitleCapabilities();
  }

  CSettingsManager* manager = m_settingsManager;
  manager->AddCondition("IsPlayingPassthrough", IsPlayingPassthrough);
  // The two conditions sit under one Or, so meeting either is enough to enable the volume and
  // amplification rows. Passed-through audio is decoded by the receiving device, out of reach of
  // gain applied here.
  CSettingDependency passthrough(SettingDependencyTypeEnable, manager);
  passthrough.Or()
      ->Add(std::make_shared<CSettingDependencyCondition>("IsPlayingPassthrough", "", "", true,
                                                          manager))
      .Add(std::make_shared<CSettingDependencyCondition>("audio.digitalanalog", "false", false,
                                                         manager));
  const SettingDependencies depends{passthrough};

  m_dspEnabled = CSettings::Get().GetBool("audiooutput.dspaddonsenabled");
  m_volume = services->getVolume();
  const CVideoSettings current = CMediaSettings::Get().GetCurrentVideoSettings();
  const CAdvancedSettings& advanced = CAdvancedSettings::GetInstance();

  if (CSettingNumber* volume = AddNumberSlider(audio, "audio.volume", 13376, m_volume, 14054, 0.0f,
                                               0.01f, 1.0f))
  {
    volume->SetDependencies(depends);
    SetSliderFormatter(volume, SettingFormatterPercentAsDecibel);
  }
  if (m_dspEnabled)
    AddActionButton(audio, "audio.dsp", 24136);
  if (SupportsAudioFeature(2) && !m_dspEnabled)
  {
    if (CSettingNumber* amplification = AddNumberSlider(audio, "audio.volumeamplification", 660,
                                                        current.volumeAmplification, 14054, 0.0f,
                                                        1.0f, 60.0f))
      amplification->SetDependencies(depends);
  }
  if (SupportsAudioFeature(1) && !m_dspEnabled)
  {
    // The limit is used on both sides of zero: a range of 10 gives a slider from -10 to 10 in
    // steps of 0.025.
    const float range = advanced.videoAudioDelayRange;
    SetSliderFormatter(AddNumberSlider(audio, "audio.delay", 297, current.audioDelay, 0, -range,
                                       0.025f, range, 297, usePopup),
                       SettingFormatterDelay);
  }
  if (SupportsAudioFeature(3))
  {
    // A negative index from the player is raised to 0, the first row. If there are no streams at
    // all, the filler moves the choice to its -1 row instead.
    m_audioStream = std::max(services->getAudioStream(), 0);
    AddFillerList(audio, "audio.stream", 460, m_audioStream, AudioStreamsOptionFiller, 460);
  }
  if (SupportsAudioFeature(4) && !m_dspEnabled)
  {
    AddToggle(audio, "audio.outputtoallspeakers", 252, current.outputToAllSpeakers);
  }
  if (SupportsAudioFeature(5))
  {
    m_passthrough = CSettings::Get().GetBool("audiooutput.passthrough");
    AddToggle(audio, "audio.digitalanalog", 348, m_passthrough);
  }

  m_subtitleVisible = services->getSubtitleVisible();
  AddToggle(subtitles, "subtitles.enable", 13397, m_subtitleVisible);
  if (SupportsSubtitleFeature(3))
  {
    const float range = advanced.videoSubsDelayRange;
    SetSliderFormatter(AddNumberSlider(subtitles, "subtitles.delay", 22006, current.subtitleDelay,
                                       0, -range, 0.1f, range, 22006, usePopup),
                       SettingFormatterDelay);
  }
  if (SupportsSubtitleFeature(1))
  {
    m_subtitleStream = std::max(services->getSubtitle(), 0);
    AddFillerList(subtitles, "subtitles.stream", 462, m_subtitleStream, SubtitleStreamsOptionFiller,
                  462);
  }
  if (SupportsSubtitleFeature(2))
    AddActionButton(subtitles, "subtitles.browser", 13250);

  AddActionButton(defaults, "audio.makedefault", 12376);
}

void CGUIDialogAudioSubtitleSettings::AudioStreamsOptionFiller(const CSetting* /*setting*/,
                                                               IntegerSettingOptions& list,
                                                               int& current, void* /*data*/)
{
  // Counting 0 streams without a player keeps FillStreams from asking for stream details and leads
  // to its placeholder row.
  const int count = Services()->hasPlayer() ? Services()->getAudioStreamCount() : 0;
  FillStreams(count, AudioInfo, list, current);
}

void CGUIDialogAudioSubtitleSettings::SubtitleStreamsOptionFiller(const CSetting* /*setting*/,
                                                                  IntegerSettingOptions& list,
                                                                  int& current, void* /*data*/)
{
  const int count = Services()->hasPlayer() ? Services()->getSubtitleCount() : 0;
  FillStreams(count, SubtitleInfo, list, current);
}

// Values nearer to zero than half a step count as zero, which hides the residue of repeated float
// steps: with interval 0.025, 0.01 shows as 0.0. A value of -0.05 gives string 22004 with 0.05, so
// the choice of string tells the direction, not a minus sign.
std::string CGUIDialogAudioSubtitleSettings::FormatDelay(float value, float interval)
{
  if (std::fabs(value) < 0.5f * interval)
    return CLocalizedFormat::Format(22003, {0.0});
  if (value < 0)
    return CLocalizedFormat::Format(22004, {static_cast<double>(std::fabs(value))});
  return CLocalizedFormat::Format(22005, {static_cast<double>(value)});
}

std::string CGUIDialogAudioSubtitleSettings::FormatDecibel(float value)
{
  return CLocalizedFormat::Format(14054, {static_cast<double>(value)});
}

// Slider counterpart of FormatDelay, with the half-step limit taken from the slider's own step. A
// value that is not a double gives an empty text.
std::string CGUIDialogAudioSubtitleSettings::SettingFormatterDelay(
    const CSettingControlSlider* /*control*/, const CVariant& value, const CVariant& /*minimum*/,
    const CVariant& step, const CVariant& /*maximum*/)
{
  if (value.type() != CVariant::VariantTypeDouble)
    return "";
  const double v = value.asDouble();
  const double s = step.asDouble();
  if (std::fabs(v) < 0.5 * s)
    return CLocalizedFormat::Format(22003, {0.0});
  if (v < 0)
    return CLocalizedFormat::Format(22004, {std::fabs(v)});
  return CLocalizedFormat::Format(22005, {v});
}

std::string CGUIDialogAudioSubtitleSettings::SettingFormatterPercentAsDecibel(
    const CSettingControlSlider* control, const CVariant& value, const CVariant& /*minimum*/,
    const CVariant& /*step*/, const CVariant& /*maximum*/)
{
  if (control == nullptr || value.type() != CVariant::VariantTypeDouble)
    return "";
  std::string format = control->GetFormatString();
  // A label id of 0 or more takes precedence over the control's own format string.
  if (control->GetFormatLabel() > -1)
    format = Localized(static_cast<uint32_t>(control->GetFormatLabel()));
  // Spreads the 0 to 1 slider over 60 decibels: 1.0 shows 0, 0.5 shows -30 and 0.0 shows -60.
  return CLocalizedFormat::Format(format, {(value.asDouble() - 1.0) * 60.0});
}
