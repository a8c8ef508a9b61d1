#pragma once

#include "application/AddonLookup.h"
#include "gui/lib/Resolution.h"
#include "settings/lib/Setting.h"

#include <memory>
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
class CSkinInfo
{
public:
  // The record a skin without "res" elements or a suitable folder falls back to.
  static CDisplayResolution DefaultResolution() { return CDisplayResolution(0.0f, 1280, 720); }

  explicit CSkinInfo(const CAddonDescriptor& descriptor);
  ~CSkinInfo();
  CSkinInfo(const CSkinInfo&) = delete;
  CSkinInfo& operator=(const CSkinInfo&) = delete;

  const std::string& ID() const { return m_id; }
  const std::string& Name() const { return m_name; }
  const std::string& Version() const { return m_version; }
  const std::string& Path() const { return m_path; }
  float GetEffectsSlowdown() const { return m_effectsSlowDown; }
  const std::vector<CDisplayResolution>& GetResolutions() const { return m_resolutions; }
  const std::vector<std::pair<int, std::string>>& GetStartupWindows() const
  {
    return m_startupWindows;
  }

  // Finds the resolution folders of a skin that names none.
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

  // The record closest to target by display ratio, then height, then width.
  static const CDisplayResolution& Closest(const std::vector<CDisplayResolution>& candidates,
                                           const CDisplayResolution& target);

private:
  std::string m_id;
  std::string m_name;
  std::string m_version;
  std::string m_path;
  CDisplayResolution m_defaultRes = DefaultResolution();
  std::vector<CDisplayResolution> m_resolutions;
  float m_effectsSlowDown = 1.0f;
  std::vector<std::pair<int, std::string>> m_startupWindows;
  std::unique_ptr<CSkinIncludes> m_includes;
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
