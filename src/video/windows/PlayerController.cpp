/*
 * Playback actions change the current video's settings, the player and the screen's subtitle row,
 * with a slider or toast as the answer. OnAction steps and clamps one value in a copy of the
 * settings, stores the copy and passes the value on. Where a slider opens, m_sliderAction keeps
 * the action, so that OnSliderChange, which gets only the slider, knows what its number means.
 * Actions that step a value apply it before the slider shows, and the callback then writes only
 * text; actions that just open a slider leave storing and applying to the callback.
 */
#include "video/windows/PlayerController.h"

#include "core/LanguageCodes.h"
#include "core/LocalizedFormat.h"
#include "core/LocalizedStringServices.h"
#include "core/TextUtils.h"
#include "dialogs/GUIDialogKaiToast.h"
#include "dialogs/GUIDialogSlider.h"
#include "gui/GraphicContext.h"
#include "gui/controls/GUISliderControl.h"
#include "input/lib/Action.h"
#include "player/IPlayer.h"
#include "player/video/BaseRenderer.h"
#include "player/video/RenderManager.h"
#include "settings/AdvancedSettings.h"
#include "settings/MediaSettings.h"
#include "settings/Settings.h"
#include "video/windows/GUIDialogAudioSubtitleSettings.h"
#include "video/windows/PlaybackSettingsServices.h"
#include "video/windows/VideoWindowsServices.h"

#include <algorithm>
#include <cmath>
#include <string>

namespace
{

const auto Player = [] { return GetServices<PlaybackSettingsServices>(); };

std::string Localized(uint32_t id)
{
  return GetServices<LocalizedStringServices>()->getLocalizedString(id);
}

// The advanced settings' ranges are read from a user's file: a range that
// is not a finite positive number would make the clamp meaningless.
float DelayRange(float range, float fallback)
{
  // A negative range would hand std::clamp a lower bound above the upper one, which is undefined,
  // and NaN or infinity is no usable limit; those take the fallback. Zero passes and pins the
  // delay at 0.
  return std::isfinite(range) && range >= 0.0f ? range : fallback;
}

float SubtitleRange()
{
  return DelayRange(CAdvancedSettings::GetInstance().videoSubsDelayRange, 60.0f);
}

float AudioRange()
{
  return DelayRange(CAdvancedSettings::GetInstance().videoAudioDelayRange, 10.0f);
}

std::string StreamText(const std::string& language, const std::string& name)
{
  // An unknown language takes string 13205, and the stream's own name follows when it has one: if
  // the lookup gives English and the name is Commentary, the text is "English - Commentary".
  std::string text;
  if (!CLanguageCodes::GetInstance().Lookup(language, text))
    text = Localized(13205);
  if (!name.empty())
    text = CLocalizedFormat::Format("%s - %s", {text, name});
  return text;
}

std::string SubtitleText(int index)
{
  const SubtitleStreamInfo info = Player()->getSubtitleStreamInfo(index);
  return StreamText(info.language, info.name);
}

void ShowSubtitleToast(const std::string& text)
{
  CGUIDialogKaiToast::QueueNotification(CGUIDialogKaiToast::Info, Localized(287), text, 2000, false,
                                        300);
}

// Zoom, pixel ratio and vertical shift all switch to the custom view mode.
void ApplyCustomView(CVideoSettings& settings)
{
  // settings is the caller's copy, already holding the new zoom, ratio or shift. Mode and value
  // are stored together before the render manager is told to switch.
  settings.viewMode = ViewModeCustom;
  CMediaSettings::Get().SetCurrentVideoSettings(settings);
  CVRINRenderManager::Get().SetViewMode(ViewModeCustom);
}

// Moves the subtitle row by one and shows it on a slider whose scale depends on the alignment
// setting. With height 1080 and row 1000, an upward move gives: alignment 2 or 3, row 1001, shown
// as 79 on 0 to 1080; alignment 1 or 4, row 999, shown as -81 on -1080 to 0; alignment 0, row 999,
// shown as it is.
void ShiftSubtitles(bool up, ISliderCallback* callback)
{
  CGraphicContext& context = CGraphicContext::GetInstance();
  CDisplayResolution info = context.GetResInfo();
  const int height = info.height;
  // A record without height has no row to move to: keep the line at the top.
  const int last = std::max(0, height - 1);
  const int align = CSettings::Get().GetInt(CSettings::SETTING_SUBTITLES_ALIGN);
  const bool fromBottom = align == 2 || align == 3;
  // The stored row number grows for up with alignment 2 or 3 and for down with the others;
  // otherwise it shrinks.
  const int step = fromBottom == up ? 1 : -1;
  info.subtitles = std::clamp(info.subtitles + step, 0, last);

  float value = static_cast<float>(info.subtitles);
  float minimum = 0.0f;
  float maximum = static_cast<float>(height);
  float sliderStep = 1.0f;
  if (fromBottom)
    value = static_cast<float>(height - info.subtitles);
  else if (align == 1 || align == 4)
  {
    value = static_cast<float>(info.subtitles - height);
    minimum = -static_cast<float>(height);
    maximum = 0.0f;
    sliderStep = -1.0f;
  }
  CGUIDialogSlider::Display(274, value, minimum, sliderStep, maximum, callback);
  // info is a copy of the record, so the moved row counts only once it is written back for the
  // current resolution.
  context.SetResInfo(context.GetVideoResolution(), info);
}

} // namespace

CPlayerController& CPlayerController::GetInstance()
{
  static CPlayerController instance;
  return instance;
}

bool CPlayerController::OnAction(const CAction& action)
{
  if (!GetServices<VideoWindowsServices>()->isPlayingVideo())
    return false;

  const int id = action.GetID();
  CVideoSettings settings = CMediaSettings::Get().GetCurrentVideoSettings();
  // Both helpers set m_sliderAction before the dialog call, so a callback made while it runs
  // already finds the right action. This one follows a step that has been applied; sliderOnly
  // opens a slider on the stored value and leaves changes to OnSliderChange.
  const auto slider = [this, id](int label, float value, float minimum, float step, float maximum) {
    m_sliderAction = id;
    CGUIDialogSlider::Display(label, value, minimum, step, maximum, this);
  };
  const auto sliderOnly = [this, id](int label, float value, float minimum, float step,
                                     float maximum) {
    m_sliderAction = id;
    CGUIDialogSlider::ShowAndGetInput(Localized(static_cast<uint32_t>(label)), value, minimum, step,
                                      maximum, this);
  };

  switch (id)
  {
    case ActionZoomOut:
    case ActionZoomIn:
      // One press moves by 0.01, while the slider is given a step of 0.1. The clamp holds the
      // ends: 2.0 plus 0.01 stays 2.0.
      settings.zoomAmount += id == ActionZoomIn ? 0.01f : -0.01f;
      settings.zoomAmount = std::clamp(settings.zoomAmount, 0.5f, 2.0f);
      ApplyCustomView(settings);
      slider(216, settings.zoomAmount, 0.5f, 0.1f, 2.0f);
      return true;
    case ActionDecreasePar:
    case ActionIncreasePar:
      settings.pixelRatio += id == ActionIncreasePar ? 0.01f : -0.01f;
      settings.pixelRatio = std::clamp(settings.pixelRatio, 0.5f, 2.0f);
      ApplyCustomView(settings);
      slider(217, settings.pixelRatio, 0.5f, 0.1f, 2.0f);
      return true;
    case ActionVerticalShiftUp:
    case ActionVerticalShiftDown:
      settings.verticalShift += id == ActionVerticalShiftDown ? 0.01f : -0.01f;
      settings.verticalShift = std::clamp(settings.verticalShift, -2.0f, 2.0f);
      ApplyCustomView(settings);
      slider(225, settings.verticalShift, -2.0f, 0.1f, 2.0f);
      return true;
    case ActionSubtitleDelayMinus:
    case ActionSubtitleDelayPlus:
    {
      const float range = SubtitleRange();
      // Both directions share one limit: with a range of 60, 59.95 plus 0.1 becomes 60 and not
      // 60.05.
      settings.subtitleDelay += id == ActionSubtitleDelayPlus ? 0.1f : -0.1f;
      settings.subtitleDelay = std::clamp(settings.subtitleDelay, -range, range);
      CMediaSettings::Get().SetCurrentVideoSettings(settings);
      Player()->setSubTitleDelay(settings.subtitleDelay);
      slider(22006, settings.subtitleDelay, -range, 0.1f, range);
      return true;
    }
    case ActionAudioDelayMinus:
    case ActionAudioDelayPlus:
    {
      const float range = AudioRange();
      settings.audioDelay += id == ActionAudioDelayPlus ? 0.025f : -0.025f;
      settings.audioDelay = std::clamp(settings.audioDelay, -range, range);
      CMediaSettings::Get().SetCurrentVideoSettings(settings);
      Player()->setAVDelay(settings.audioDelay);
      slider(297, settings.audioDelay, -range, 0.025f, range);
      return true;
    }
    case ActionVolAmpUp:
    case ActionVolAmpDown:
      // Amplification is refused while the audio is passed through; false then reports the action
      // as not taken, although the warning was shown.
      if (Player()->isPassthrough())
      {
        CGUIDialogKaiToast::QueueNotification(CGUIDialogKaiToast::Warning, Localized(660),
                                              Localized(29802), 5000, false, 1000);
        return false;
      }
      settings.volumeAmplification += id == ActionVolAmpUp ? 1.0f : -1.0f;
      settings.volumeAmplification = std::clamp(settings.volumeAmplification, 0.0f, 60.0f);
      CMediaSettings::Get().SetCurrentVideoSettings(settings);
      // The player takes hundredths as a whole number, so 12.0 goes out as 1200; the settings and
      // the slider keep 12.0.
      Player()->setVolumeAmplification(static_cast<int>(settings.volumeAmplification * 100));
      slider(660, settings.volumeAmplification, 0.0f, 1.0f, 60.0f);
      return true;
    case ActionVolumeAmplification:
      sliderOnly(660, settings.volumeAmplification, 0.0f, 1.0f, 60.0f);
      return true;
    case ActionAudioDelay:
    {
      const float range = AudioRange();
      sliderOnly(297, settings.audioDelay, -range, 0.025f, range);
      return true;
    }
    case ActionSubtitleDelay:
    {
      const float range = SubtitleRange();
      sliderOnly(22006, settings.subtitleDelay, -range, 0.1f, range);
      return true;
    }
    case ActionShowSubtitles:
    {
      // Without subtitle streams there is nothing to toggle, yet the action counts as taken, and
      // no toast appears.
      if (Player()->getSubtitleCount() <= 0)
        return true;
      const bool visible = !Player()->getSubtitleVisible();
      Player()->setSubtitleVisible(visible);
      ShowSubtitleToast(visible ? SubtitleText(Player()->getSubtitle()) : Localized(1223));
      return true;
    }
    case ActionNextSubtitle:
    case ActionCycleSubtitle:
    {
      // With three streams, ActionNextSubtitle steps 0, 1, 2, then hides the subtitles with stream
      // 0 selected, and the next press shows them again at 0. ActionCycleSubtitle goes from 2
      // straight to 0 and never hides; while subtitles are hidden it changes nothing and the toast
      // shows string 1223.
      const int count = Player()->getSubtitleCount();
      if (count <= 0)
        return true;
      bool visible = Player()->getSubtitleVisible();
      if (visible)
      {
        int next = Player()->getSubtitle() + 1;
        if (next >= count)
        {
          next = 0;
          if (id == ActionNextSubtitle)
            visible = false;
        }
        Player()->setSubtitle(next);
        if (!visible)
          Player()->setSubtitleVisible(false);
      }
      else if (id == ActionNextSubtitle)
      {
        visible = true;
        Player()->setSubtitleVisible(true);
      }
      ShowSubtitleToast(visible ? SubtitleText(Player()->getSubtitle()) : Localized(1223));
      return true;
    }
    case ActionAudioNextLanguage:
    {
      const int count = Player()->getAudioStreamCount();
      if (count == 1)
        return true;
      // Past the last stream the choice wraps: with three, 2 is followed by 0.
      int next = Player()->getAudioStream() + 1;
      if (next >= count)
        next = 0;
      Player()->setAudioStream(next);
      const AudioStreamInfo info = Player()->getAudioStreamInfo(next);
      CGUIDialogKaiToast::QueueNotification(CGUIDialogKaiToast::Info, Localized(460),
                                            StreamText(info.language, info.name), 2000, false, 300);
      return true;
    }
    case ActionSubtitleShiftUp:
    case ActionSubtitleShiftDown:
      m_sliderAction = id;
      ShiftSubtitles(id == ActionSubtitleShiftUp, this);
      return true;
    case ActionSubtitleAlign:
    {
      CGraphicContext& context = CGraphicContext::GetInstance();
      CDisplayResolution info = context.GetResInfo();
      // A new alignment puts the row back to the last one, 1079 for a height of 1080, dropping
      // earlier shifts.
      info.subtitles = std::max(0, info.height - 1);
      // Runs 0 to 4 and then 0 again; the name shown is string 21461 plus the value, so 21465 for
      // 4.
      int align = CSettings::Get().GetInt(CSettings::SETTING_SUBTITLES_ALIGN) + 1;
      if (align > 4)
        align = 0;
      CSettings::Get().SetInt(CSettings::SETTING_SUBTITLES_ALIGN, align);
      CGUIDialogKaiToast::QueueNotification(CGUIDialogKaiToast::Info, Localized(21460),
                                            Localized(static_cast<uint32_t>(21461 + align)), 5000,
                                            true, 1000);
      context.SetResInfo(context.GetVideoResolution(), info);
      return true;
    }
    default:
      return false;
  }
}

void CPlayerController::OnSliderChange(void* /*data*/, CGUISliderControl* slider)
{
  if (slider == nullptr)
    return;
  const float value = slider->GetFloatValue();
  switch (m_sliderAction)
  {
    case ActionZoomOut:
    case ActionZoomIn:
    case ActionDecreasePar:
    case ActionIncreasePar:
    case ActionVerticalShiftUp:
    case ActionVerticalShiftDown:
    case ActionSubtitleShiftUp:
    case ActionSubtitleShiftDown:
      slider->SetTextValue(TextUtils::Format("%1.2f", static_cast<double>(value)));
      break;
    case ActionVolAmpUp:
    case ActionVolAmpDown:
    case ActionVolumeAmplification:
      slider->SetTextValue(CGUIDialogAudioSubtitleSettings::FormatDecibel(value));
      break;
    case ActionAudioDelay:
    case ActionAudioDelayMinus:
    case ActionAudioDelayPlus:
    case ActionSubtitleDelay:
    case ActionSubtitleDelayMinus:
    case ActionSubtitleDelayPlus:
      slider->SetTextValue(CGUIDialogAudioSubtitleSettings::FormatDelay(value, 0.025f));
      break;
    default:
      break;
  }

  // The text above is set even without a player; storing and applying need one. Only the three
  // actions that open a slider without stepping are written back here; for the stepping ones,
  // moving the slider changes nothing but its text.
  if (!Player()->hasPlayer())
    return;
  CVideoSettings settings = CMediaSettings::Get().GetCurrentVideoSettings();
  switch (m_sliderAction)
  {
    case ActionAudioDelay:
      settings.audioDelay = value;
      CMediaSettings::Get().SetCurrentVideoSettings(settings);
      Player()->setAVDelay(value);
      break;
    case ActionSubtitleDelay:
      settings.subtitleDelay = value;
      CMediaSettings::Get().SetCurrentVideoSettings(settings);
      Player()->setSubTitleDelay(value);
      break;
    case ActionVolumeAmplification:
      settings.volumeAmplification = value;
      CMediaSettings::Get().SetCurrentVideoSettings(settings);
      Player()->setVolumeAmplification(static_cast<int>(value * 100));
      break;
    default:
      break;
  }
}
