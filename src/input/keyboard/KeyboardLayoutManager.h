#pragma once

#include "input/keyboard/KeyboardLayout.h"
#include "settings/lib/Setting.h"

#include <map>
#include <string>

struct SettingsComponents;

// The layouts of the on-screen keyboard, loaded once at application
// creation and kept by identifier. GUI thread.
class CKeyboardLayoutManager
{
public:
  using KeyboardLayouts = std::map<std::string, CKeyboardLayout>;

  virtual ~CKeyboardLayoutManager();

  static CKeyboardLayoutManager& GetInstance();
  // Offers the "keyboardlayouts" option filler to the settings.
  static void AddToComponents(SettingsComponents& components);

  // "" reads the system folder. True when the folder added layouts.
  bool Load(const std::string& path = "");
  void Unload() { m_layouts.clear(); }

  const KeyboardLayouts& GetLayouts() const { return m_layouts; }
  // False when the identifier is not held.
  bool GetLayout(const std::string& identifier, CKeyboardLayout& layout) const;

  static void SettingOptionsKeyboardLayoutsFiller(const CSetting* setting,
                                                  StringSettingOptions& list, std::string& current,
                                                  void* data);

protected:
  CKeyboardLayoutManager() = default;

private:
  KeyboardLayouts m_layouts;
};
