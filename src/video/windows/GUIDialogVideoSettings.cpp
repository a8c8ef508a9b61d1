/*
 * Builds the rows of the picture settings dialog and carries each change into the current video
 * settings. InitializeSettings fills the rows from those settings and from what the renderer
 * supports. OnSettingChanged takes a copy of the settings, changes the field that belongs to the
 * row's id and stores the copy. The view mode is tied to zoom, shift, pixel ratio and stretch in
 * both directions: choosing a mode rewrites those rows, and changing one of them turns the mode to
 * custom. Both directions re-enter OnSettingChanged, with m_viewModeChanged keeping them from
 * chasing each other.
 */
#include "video/windows/GUIDialogVideoSettings.h"

#include "core/Log.h"
#include "core/Variant.h"
#include "gui/engine/GUIWindowManager.h"
#include "gui/lib/WindowIDs.h"
#include "gui/windows/lib/GUIPassword.h"
#include "gui/windows/lib/GUIPasswordServices.h"
#include "player/video/BaseRenderer.h"
#include "player/video/RenderManager.h"
#include "settings/MediaSettings.h"
#include "settings/Settings.h"
#include "settings/lib/Setting.h"
#include "settings/lib/SettingDependency.h"
#include "settings/lib/SettingsManager.h"
#include "video/windows/GUIDialogAudioSubtitleSettings.h"
#include "video/windows/PlaybackSettingsServices.h"

#include <memory>
#include <utility>

namespace
{

// (value, label) in the order offered.
constexpr std::pair<int, int> InterlaceMethods[] = {
    {1, 16019},  {2, 20131},  {3, 20130},  {4, 20129},  {5, 16022},  {6, 16021},  {7, 16020},
    {16, 16036}, {20, 16324}, {9, 16314},  {14, 16311}, {12, 16310}, {8, 16325},  {15, 16318},
    {13, 16317}, {11, 16314}, {17, 16320}, {18, 16321}, {21, 16325}, {22, 16327}, {23, 16328},
    {24, 16329}, {25, 16330}, {26, 16331}, {27, 16332}, {28, 16333}, {29, 16334}, {30, 16335}};

// The renderer is asked about the first number of a pair and the spinner shows the second. List
// order is display order, which is why 14 stands between 3 and 4.
constexpr std::pair<int, int> ScalingMethods[] = {
    {0, 16301}, {1, 16302},  {2, 16303},  {3, 16304},  {14, 16323},
    {4, 16315}, {15, 16322}, {5, 16305},  {6, 16306},  {8, 16307},
    {9, 16308}, {10, 16309}, {11, 13120}, {12, 16319}, {13, 16316}};

} // namespace

CGUIDialogVideoSettings::CGUIDialogVideoSettings(CVRINRenderManager* renderManager)
    : CGUIDialogSettingsManualBase(WindowDialogVideoOsdSettings, "VideoOSDSettings.xml"),
      m_renderManager(renderManager)
{}

CGUIDialogVideoSettings::~CGUIDialogVideoSettings() = default;

// Looked up at each call, so the process's manager need not exist yet when the dialog is
// constructed.
CVRINRenderManager& CGUIDialogVideoSettings::Renderer() const
{
  return m_renderManager != nullptr ? *m_renderManager : CVRINRenderManager::Get();
}

void CGUIDialogVideoSettings::OnSettingChanged(const CSetting* setting)
{
  if (setting == nullptr)
    return;
  CGUIDialogSettingsManualBase::OnSettingChanged(setting);
  const std::string& id = setting->GetId();
  // These casts are unchecked, so a branch below must use the reader that fits the row made in
  // InitializeSettings: number for sliders, integer for spinners and percentages, boolean for
  // toggles. A wrong pairing is undefined behaviour.
  const auto number = [setting] {
    return static_cast<float>(static_cast<const CSettingNumber*>(setting)->GetValue());
  };
  const auto boolean = [setting] { return static_cast<const CSettingBool*>(setting)->GetValue(); };
  const auto integer = [setting] { return static_cast<const CSettingInt*>(setting)->GetValue(); };

  CVideoSettings current = CMediaSettings::Get().GetCurrentVideoSettings();
  // Captures by reference, so it writes the field that a branch changes after this point.
  const auto store = [&current] { CMediaSettings::Get().SetCurrentVideoSettings(current); };
  // Marks the four values that together make up a view: zoom, vertical shift, pixel ratio and
  // stretch.
  bool viewShape = false;
  if (id == "video.deinterlacemode")
    current.deinterlaceMode = integer();
  else if (id == "video.interlacemethod")
    current.interlaceMethod = integer();
  else if (id == "video.scalingmethod")
    current.scalingMethod = integer();
  else if (id == "video.postprocess")
    current.postProcess = boolean();
  else if (id == "video.brightness")
    current.brightness = static_cast<float>(integer());
  else if (id == "video.contrast")
    current.contrast = static_cast<float>(integer());
  else if (id == "video.gamma")
    current.gamma = static_cast<float>(integer());
  else if (id == "vdpau.noise")
    current.noiseReduction = number();
  else if (id == "vdpau.sharpness")
    current.sharpness = number();
  else if (id == "video.stereoscopicmode")
    current.stereoMode = integer();
  else if (id == "video.stereoscopicinvert")
    current.stereoInvert = boolean();
  else if (id == "video.zoom")
    current.zoomAmount = number(), viewShape = true;
  else if (id == "video.verticalshift")
    current.verticalShift = number(), viewShape = true;
  else if (id == "video.pixelratio")
    current.pixelRatio = number(), viewShape = true;
  else if (id == "video.nonlinearstretch")
    current.nonLinearStretch = boolean(), viewShape = true;
  else if (id == "video.viewmode")
  {
    // The mode is stored before the renderer is told, and the settings are read again afterwards
    // because current no longer matches them. The return skips the store at the end, which would
    // put the old zoom and ratio back.
    current.viewMode = integer();
    store();
    Renderer().SetViewMode(current.viewMode);
    // The renderer worked out the mode's zoom, ratio, shift and stretch.
    const CVideoSettings applied = CMediaSettings::Get().GetCurrentVideoSettings();
    // Each write below can re-enter OnSettingChanged, which stores the value and stops at the
    // m_viewModeChanged test. Without the flag, the first write would turn the mode just chosen
    // into custom.
    m_viewModeChanged = true;
    m_settingsManager->SetNumber("video.zoom", applied.zoomAmount);
    m_settingsManager->SetNumber("video.pixelratio", applied.pixelRatio);
    m_settingsManager->SetNumber("video.verticalshift", applied.verticalShift);
    m_settingsManager->SetBool("video.nonlinearstretch", applied.nonLinearStretch);
    m_viewModeChanged = false;
    return;
  }
  else
    return;
  // Must come before the mode is switched: the view-mode branch starts from a fresh copy of the
  // stored settings and would otherwise lose the new zoom or shift.
  store();

  if (!viewShape || m_viewModeChanged)
    return;
  // Moving the zoom to 1.20 in another mode sets the row to custom, and that change re-enters this
  // method and tells the renderer. If the row is custom already, or there is none, no such change
  // would follow, so the renderer is told directly.
  const CSetting* viewMode = m_settingsManager->GetSetting("video.viewmode");
  if (viewMode != nullptr &&
      static_cast<const CSettingInt*>(viewMode)->GetValue() != ViewModeCustom)
    m_settingsManager->SetInt("video.viewmode", ViewModeCustom);
  else
    Renderer().SetViewMode(ViewModeCustom);
}

void CGUIDialogVideoSettings::OnSettingAction(const CSetting* setting)
{
  if (setting == nullptr)
    return;
  CGUIDialogSettingsManualBase::OnSettingAction(setting);
  const std::string& id = setting->GetId();
  if (id == "video.calibration")
  {
    // The lock level is that of the application's own calibration setting, or 0 if it is not
    // found. The password check is reached when a master lock is in use, and a failed one leaves
    // the calibration screen closed.
    const CSetting* calibration = CSettings::Get().GetSetting("videoscreen.guicalibration");
    const int level = calibration != nullptr ? static_cast<int>(calibration->GetLevel()) : 0;
    if (g_passwordManager.MasterLockMode() != LockModeNone &&
        !g_passwordManager.CheckSettingLevelLock(level))
      return;
    CGUIWindowManager::GetInstance().ForceActivateWindow(WindowScreenCalibration);
  }
  else if (id == "video.save")
    Save();
}

void CGUIDialogVideoSettings::Save()
{
  SaveVideoSettingsAsDefault();
}

void CGUIDialogVideoSettings::PrepareView()
{
  CGUIDialogSettingsManualBase::PrepareView();
  SetHeadingText(CVariant(13395));
}

void CGUIDialogVideoSettings::InitializeSettings()
{
  CGUIDialogSettingsManualBase::InitializeSettings();
  CSettingCategory* category = AddCategory("audiosubtitlesettings");
  CSettingGroup* video = AddGroup(category);
  CSettingGroup* picture = AddGroup(category);
  CSettingGroup* stereoscopic = AddGroup(category);
  CSettingGroup* defaults = AddGroup(category);
  // Without the category and its four groups no row is added, and the dialog stays empty.
  if (category == nullptr || video == nullptr || picture == nullptr || stereoscopic == nullptr ||
      defaults == nullptr)
  {
    CLog::Log(LOGERROR, "CGUIDialogVideoSettings: unable to setup settings");
    return;
  }

  const bool usePopup = GetServices<PlaybackSettingsServices>()->skinHasFile("DialogSlider.xml");
  const CVideoSettings current = CMediaSettings::Get().GetCurrentVideoSettings();
  CVRINRenderManager& renderer = Renderer();
  const auto supports = [&renderer](int feature) {
    return renderer.Supports(static_cast<ERENDERFEATURE>(feature));
  };

  TranslatableIntegerSettingOptions entries;
  // These pairs hold the label first, the reverse of the two tables above. If no mode is supported
  // the row is left out.
  for (const auto& [label, mode] : {std::pair{16039, 0}, std::pair{16040, 1}, std::pair{16041, 2}})
    if (renderer.SupportsDeinterlaceMode(mode))
      entries.emplace_back(label, mode);
  if (!entries.empty())
    AddEntrySpinner(video, "video.deinterlacemode", 16037, current.deinterlaceMode, entries);

  entries.clear();
  for (const auto& [method, label] : InterlaceMethods)
    if (renderer.SupportsInterlaceMethod(method))
      entries.emplace_back(label, method);
  if (!entries.empty())
  {
    if (CSettingInt* method = AddEntrySpinner(video, "video.interlacemethod", 16038,
                                              current.interlaceMethod, entries))
    {
      // The true argument negates the test: the method row is enabled while the deinterlace mode
      // is not 0, so modes 1 and 2 enable it and 0 greys it out.
      CSettingDependency enabled(SettingDependencyTypeEnable, m_settingsManager);
      enabled.And()->Add(std::make_shared<CSettingDependencyCondition>("video.deinterlacemode", "0",
                                                                       true, m_settingsManager));
      method->SetDependencies({enabled});
    }
  }

  entries.clear();
  for (const auto& [method, label] : ScalingMethods)
    if (renderer.SupportsScalingMethod(method))
      entries.emplace_back(label, method);
  AddEntrySpinner(video, "video.scalingmethod", 16300, current.scalingMethod, entries);

  if (supports(RENDERFEATURE_STRETCH) || supports(RENDERFEATURE_PIXEL_RATIO))
  {
    entries.clear();
    // Labels run in step with the modes: mode 0 has label 630 and mode 1 has 631. A mode added to
    // the range needs its text at the matching number, and ViewModeCustom has to stay the last.
    for (int i = 0; i <= ViewModeCustom; ++i)
      entries.emplace_back(630 + i, i);
    AddEntrySpinner(video, "video.viewmode", 629, current.viewMode, entries);
  }
  // The step stands between the two limits: 0.5f, 0.01f, 2.0f means 0.5 to 2.0 in steps of 0.01.
  const auto slider = [usePopup, this](CSettingGroup* group, const std::string& id, int label,
                                       float value, float minimum, float step, float maximum) {
    AddNumberSliderFormatted(group, id, label, value, "%2.2f", minimum, step, maximum, label,
                             usePopup);
  };
  // The stored float loses its fraction on the way into the row, so 50.7 shows as 50;
  // OnSettingChanged turns the integer back into a float.
  const auto percentage = [usePopup, this](const std::string& id, int label, float value,
                                           CSettingGroup* group) {
    AddPercentageSlider(group, id, label, static_cast<int>(value), label, usePopup);
  };
  if (supports(RENDERFEATURE_ZOOM))
    slider(video, "video.zoom", 216, current.zoomAmount, 0.5f, 0.01f, 2.0f);
  if (supports(RENDERFEATURE_VERTICAL_SHIFT))
    slider(video, "video.verticalshift", 225, current.verticalShift, -2.0f, 0.01f, 2.0f);
  if (supports(RENDERFEATURE_PIXEL_RATIO))
    slider(video, "video.pixelratio", 217, current.pixelRatio, 0.5f, 0.01f, 2.0f);
  if (supports(RENDERFEATURE_POSTPROCESS))
    AddToggle(video, "video.postprocess", 16400, current.postProcess);

  if (supports(RENDERFEATURE_BRIGHTNESS))
    percentage("video.brightness", 464, current.brightness, picture);
  if (supports(RENDERFEATURE_CONTRAST))
    percentage("video.contrast", 465, current.contrast, picture);
  if (supports(RENDERFEATURE_GAMMA))
    percentage("video.gamma", 466, current.gamma, picture);
  if (supports(RENDERFEATURE_NOISE))
    slider(picture, "vdpau.noise", 16312, current.noiseReduction, 0.0f, 0.01f, 1.0f);
  if (supports(RENDERFEATURE_SHARPNESS))
    slider(picture, "vdpau.sharpness", 16313, current.sharpness, -1.0f, 0.02f, 1.0f);
  if (supports(RENDERFEATURE_NONLINSTRETCH))
    AddToggle(picture, "video.nonlinearstretch", 659, current.nonLinearStretch);

  AddEntrySpinner(stereoscopic, "video.stereoscopicmode", 36535, current.stereoMode,
                  {{16316, 0}, {36503, 1}, {36504, 2}});
  AddToggle(stereoscopic, "video.stereoscopicinvert", 36536, current.stereoInvert);

  // Buttons hold no value; OnSettingAction recognises them by these ids.
  AddActionButton(defaults, "video.save", 12376);
  AddActionButton(defaults, "video.calibration", 214);
}
