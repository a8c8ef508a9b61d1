#pragma once

#include "addons/Addon.h"
#include "gui/lib/Resolution.h"
#include "settings/SkinSettings.h"
#include "settings/lib/Setting.h"

#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

class CSkinIncludes;

namespace ADDON
{

// A skin add-on: its resolution folders, the path of a skin file in the
// folder that suits the display, its includes and the windows it may start
// with. The current skin is one process-wide object (see CurrentSkin).
// GUI thread.
class CSkinInfo : public CAddon
{
public:
  // The record a skin without "res" elements or a suitable folder falls back to.
  static CDisplayResolution DefaultResolution() { return CDisplayResolution(0.0f, 1280, 720); }

  // From the skin's descriptor: its resolutions, effects speed, debugging
  // flag, start-up windows and the GUI API version it depends on.
  explicit CSkinInfo(const CPluginExtension* ext);
  // A skin of windows made at run time: no resolutions, no start-up windows.
  CSkinInfo(const AddonProps& props, const CDisplayResolution& defaultRes);
  // Shares the includes and the skin settings with the original.
  CSkinInfo(const CSkinInfo& other);
  ~CSkinInfo() override;
  CSkinInfo& operator=(const CSkinInfo&) = delete;

  AddonPtr Clone() const override;
  // "lookandfeel.skin" names it.
  bool IsInUse() const override;
  // The skin in use is unloaded before its files are replaced...
  void OnPreInstall() override;
  // ...and loaded again after; another one is offered (asked unless the
  // install is an update or modal).
  void OnPostInstall(bool update, bool modal) override;
  // A skin has no add-on settings definition of its own.
  bool HasSettings() override { return false; }
  bool HasUserSettings() override { return false; }

  // The version of the GUI API the skin depends on ("vrin.gui").
  const AddonVersion& APIVersion() const { return m_version; }
  float GetEffectsSlowdown() const { return m_effectsSlowDown; }
  bool IsDebugging() const { return m_debugging; }
  const CDisplayResolution& GetDefaultResolution() const { return m_defaultRes; }
  const std::vector<CDisplayResolution>& GetResolutions() const { return m_resolutions; }
  const std::string& GetCurrentAspect() const { return m_currentAspect; }
  const std::vector<std::pair<int, std::string>>& GetStartupWindows() const
  {
    return m_startupWindows;
  }

  // Finds the resolution folders of a skin that names none and picks the
  // aspect of the one that suits the display.
  void Start();
  // The file in the folder closest to the current display, else in the
  // default one; res receives the folder's record. "" without resolutions.
  std::string GetSkinPath(const std::string& file, CDisplayResolution* res = nullptr,
                          const std::string& baseDir = "") const;
  bool HasSkinFile(const std::string& file) const;
  // The resolution folders user windows are looked for in.
  void GetSkinPaths(std::vector<std::string>& paths) const;
  void LoadIncludes();
  CSkinIncludes& GetIncludes() { return *m_includes; }

  // "lookandfeel.startupwindow" when the skin offers it, else its first.
  int GetStartWindow() const;
  // 12999 when the skin has a start-up animation ("Startup.xml").
  int GetFirstWindow() const;

  // ---- skin settings, numbered across both kinds ----
  // The number of the setting of that name (ignoring case), made empty or
  // false when the skin has none.
  int TranslateString(const std::string& setting);
  int TranslateBool(const std::string& setting);
  // "" or false for an unknown number.
  std::string GetString(int setting) const;
  bool GetBool(int setting) const;
  // An unknown number is logged and changes nothing.
  void SetString(int setting, const std::string& label);
  void SetBool(int setting, bool set);
  // The settings of that name, or all of them, become empty or false.
  void Reset(const std::string& setting);
  void Reset();
  // What the skin built-ins and conditions reach the skin's settings
  // through; its saves write the skin's user settings file.
  static SkinSettingsStorePtr SettingsStore(const std::shared_ptr<CSkinInfo>& skin);

  // The record closest to target by display ratio, then height, then width;
  // equal records keep the first.
  static const CDisplayResolution& Closest(const std::vector<CDisplayResolution>& candidates,
                                           const CDisplayResolution& target);

protected:
  bool SettingsLoaded() const override;
  // The "settings" document of the skin's user file; another root leaves
  // the settings as they were.
  bool SettingsFromXML(const CVRINTinyXML& doc, bool loadDefaults = false) override;
  // The bools, then the strings, written to the user file.
  void SettingsToXML(CVRINTinyXML& doc) const override;

private:
  std::string FindIgnoringCase(const std::string& folder, const std::string& file) const;

  CDisplayResolution m_defaultRes = DefaultResolution();
  std::vector<CDisplayResolution> m_resolutions;
  AddonVersion m_version{"0.0.0"};
  float m_effectsSlowDown = 1.0f;
  // Shared with clones: the includes cannot be copied.
  std::shared_ptr<CSkinIncludes> m_includes;
  std::string m_currentAspect;
  std::vector<std::pair<int, std::string>> m_startupWindows;
  bool m_debugging = false;
  // Settings are read on the GUI thread and by the built-ins' callers.
  mutable std::mutex m_settingsLock;
  std::map<int, std::shared_ptr<CSkinSettingStringRecord>> m_strings;
  std::map<int, std::shared_ptr<CSkinSettingBoolRecord>> m_bools;
  // Lower-case name -> name, of each folder a look-up missed in.
  mutable std::mutex m_foldersLock;
  mutable std::map<std::string, std::map<std::string, std::string>> m_folderNames;
};

// The settings' option lists that come from the current skin: its colour
// files, font sets, themes and start-up windows. No skin: no options.
void SettingOptionsSkinColorsFiller(const CSetting* setting, StringSettingOptions& list,
                                    std::string& current, void* data);
void SettingOptionsSkinFontsFiller(const CSetting* setting, StringSettingOptions& list,
                                   std::string& current, void* data);
void SettingOptionsSkinThemesFiller(const CSetting* setting, StringSettingOptions& list,
                                    std::string& current, void* data);
void SettingOptionsStartupWindowsFiller(const CSetting* setting, IntegerSettingOptions& list,
                                        int& current, void* data);

// The skin the application loaded; null while none is.
std::shared_ptr<CSkinInfo> CurrentSkin();
void SetCurrentSkin(std::shared_ptr<CSkinInfo> skin);

} // namespace ADDON
