#pragma once

#include "core/CriticalSection.h"
#include "core/Observer.h"
#include "gui/lib/GraphicContextTypes.h"
#include "gui/lib/Resolution.h"
#include "settings/DisplayModes.h"
#include "settings/lib/ISettingCallback.h"
#include "settings/lib/ISubSettings.h"
#include "settings/lib/Setting.h"

#include <atomic>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

struct SettingsComponents;

// The resolution table the window system fills, the user's per-mode screen
// calibrations, the current resolution and the video view-mode defaults.
class CDisplaySettings : public ISettingCallback, public ISubSettings, public Observable
{
public:
  static CDisplaySettings& Get();

  // Installs the callback, the calibrations section and the option fillers
  // into the components of the application settings.
  static void AddToComponents(SettingsComponents& components);

  CDisplaySettings(const CDisplaySettings&) = delete;
  CDisplaySettings& operator=(const CDisplaySettings&) = delete;

  // ISubSettings: the "resolutions" section of the values document.
  bool Load(const TiXmlNode* settings) override;
  bool Save(TiXmlNode* settings) const override;
  void Clear() override;

  // ISettingCallback
  bool OnSettingChanging(const CSetting* setting) override;
  bool OnSettingUpdate(CSetting*& setting, const char* oldSettingId,
                       const TiXmlNode* oldSettingNode) override;

  ResolutionIndex GetCurrentResolution() const { return m_currentResolution; }
  // A windowed request becomes the desktop when windows cannot be shown;
  // save also stores it in "videoscreen.screenmode".
  void SetCurrentResolution(ResolutionIndex resolution, bool save = false);
  // The index the stored "videoscreen.screenmode" stands for.
  ResolutionIndex GetDisplayResolution() const;

  // Records are handed out as copies: the window system may rebuild the table
  // from another thread meanwhile. Out-of-range indexes give the default
  // record (1280 x 720, square pixels, full screen, no mode text).
  CDisplayResolution GetResolutionInfo(ResolutionIndex resolution) const;
  CDisplayResolution GetCurrentResolutionInfo() const;
  // Writes a record back; false (and no change) for an index outside the table.
  bool SetResolutionInfo(ResolutionIndex resolution, const CDisplayResolution& info);
  size_t ResolutionInfoSize() const;
  // Appends a copy; frame-packed 3D sizes get their blanking and layout flag.
  void AddResolutionInfo(const CDisplayResolution& info);

  // Gives the stored calibrations to the matching table records, within
  // bounds of each mode's size.
  void ApplyCalibrations();
  // Takes the calibrations of the table's records (the desktop on) into the
  // stored list.
  void UpdateCalibrations();

  ResolutionIndex GetResolutionFromString(const std::string& text) const;
  // refreshRate 0: the record's own rate.
  std::string GetStringFromResolution(ResolutionIndex resolution, float refreshRate = 0.0f) const;
  ResolutionIndex GetResolutionForScreen() const;
  static ResolutionIndex
  FindBestMatchingResolution(const std::map<ResolutionIndex, CDisplayResolution>& resolutions,
                             int screen, int width, int height, float refreshRate,
                             unsigned int flags);
  // "i"/"p", then "sbs", "tab" or (identifier form only) "std"; the display
  // form puts a blank after the first letter.
  static std::string ModeFlagsToString(unsigned int flags, bool identifier);

  float GetZoomAmount() const { return m_zoomAmount; }
  void SetZoomAmount(float zoomAmount) { m_zoomAmount = zoomAmount; }
  float GetPixelRatio() const { return m_pixelRatio; }
  void SetPixelRatio(float pixelRatio) { m_pixelRatio = pixelRatio; }
  float GetVerticalShift() const { return m_verticalShift; }
  void SetVerticalShift(float verticalShift) { m_verticalShift = verticalShift; }
  bool IsNonLinearStretched() const { return m_nonLinearStretched; }
  void SetNonLinearStretched(bool nonLinearStretched) { m_nonLinearStretched = nonLinearStretched; }

  static void SettingOptionsResolutionsFiller(const CSetting* setting, IntegerSettingOptions& list,
                                              int& current, void* data);
  static void SettingOptionsRefreshRatesFiller(const CSetting* setting, StringSettingOptions& list,
                                               std::string& current, void* data);
  static void SettingOptionsScreensFiller(const CSetting* setting, IntegerSettingOptions& list,
                                          int& current, void* data);
  static void SettingOptionsVerticalSyncsFiller(const CSetting* setting,
                                                IntegerSettingOptions& list, int& current,
                                                void* data);
  static void SettingOptionsStereoscopicModesFiller(const CSetting* setting,
                                                    IntegerSettingOptions& list, int& current,
                                                    void* data);
  static void SettingOptionsPreferredStereoscopicViewModesFiller(const CSetting* setting,
                                                                 IntegerSettingOptions& list,
                                                                 int& current, void* data);
  static void SettingOptionsRefreshChangeDelaysFiller(const CSetting* setting,
                                                      IntegerSettingOptions& list, int& current,
                                                      void* data);

private:
  CDisplaySettings();
  ~CDisplaySettings() override = default;

  void ResetTable();
  void StoreCurrentResolution(ResolutionIndex resolution);
  // The revert of a refused change passes; otherwise the user is asked.
  bool ConfirmChange();

  std::atomic<ResolutionIndex> m_currentResolution{0};
  std::vector<CDisplayResolution> m_resolutions;
  std::vector<CDisplayResolution> m_calibrations;
  float m_zoomAmount = 1.0f;
  float m_pixelRatio = 1.0f;
  float m_verticalShift = 0.0f;
  bool m_nonLinearStretched = false;
  bool m_resolutionChangeAborted = false;
  mutable CCriticalSection m_critical;
};
