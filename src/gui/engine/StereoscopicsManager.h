#pragma once

#include "gui/lib/GraphicContextTypes.h"
#include "gui/lib/IMsgTargetCallback.h"
#include "settings/lib/ISettingCallback.h"

#include <string>

class CAction;

// Decides the stereo mode of the GUI: kept in "videoscreen.stereoscopicmode",
// handed to the graphic context for the next present, switched by the
// user's actions and by playback. Application thread only.
class CStereoscopicsManager : public ISettingCallback, public IMsgTargetCallback
{
public:
  static CStereoscopicsManager& GetInstance();

  RenderStereoMode GetStereoMode() const;
  void SetStereoMode(RenderStereoMode mode);
  void SetStereoModeByUser(RenderStereoMode mode);
  RenderStereoMode GetNextSupportedStereoMode(RenderStereoMode current, int step = 1) const;
  RenderStereoMode GetPreferredPlaybackMode() const;
  RenderStereoMode GetStereoModeOfPlayingVideo() const;
  RenderStereoMode GetStereoModeByUserChoice(const std::string& heading = "");
  std::string GetLabelForStereoMode(int mode) const;

  static int ConvertStringToGuiStereoMode(const std::string& mode);
  static int ConvertVideoToGuiStereoMode(const std::string& mode);
  static std::string ConvertGuiStereoModeToString(int mode);
  static std::string NormalizeStereoMode(const std::string& mode);
  static std::string DetectStereoModeByString(const std::string& needle);
  static CAction ConvertActionCommandToAction(const std::string& command,
                                              const std::string& parameter);

  bool OnAction(const CAction& action);
  void ApplyStereoMode(RenderStereoMode mode);

  void OnSettingChanged(const CSetting* setting) override;
  bool OnMessage(CGUIMessage& message) override;

  // Forgets the user's choices; for a fresh start in tests.
  void ResetUserChoices();

private:
  CStereoscopicsManager() = default;
  void OnPlaybackStarted();
  void OnPlaybackStopped();
  bool IsVideoStereoscopic() const;
  bool Supports(int mode) const;

  RenderStereoMode m_stereoModeSetByUser = RenderStereoModeUndefined;
  RenderStereoMode m_lastStereoModeSetByUser = RenderStereoModeUndefined;
};
