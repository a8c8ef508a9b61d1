#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

class CAction;
class CKey;
class CRegExp;
class TiXmlElement;
class TiXmlNode;

// How the joystick driver treats one axis of a controller family: whether
// it is a trigger and the value it rests at. Axes count from 1.
struct AxisConfig
{
  int axis = 0;
  bool isTrigger = false;
  int rest = 0;

  bool operator==(const AxisConfig& other) const = default;
};
using AxesConfig = std::vector<AxisConfig>;

// The key maps: for every window which button of which device runs which
// action, the joystick families with their button, axis and hat maps, the
// touch-gesture maps and the IR Server Suite remote maps; and the fixed name
// tables through which key-map files, skins and remote protocols name
// actions, windows and buttons.
//
// The maps are read from every ".xml" file of the system, master-profile and
// profile "keymaps" folders (and of the subfolders that peripherals
// register), later files overriding earlier ones entry by entry, and from
// the system and user "IRSSmap.xml". Loading and every look-up run on the
// main thread, which is why the translator holds no lock. The name tables
// touch no loaded map, so their look-ups work on any thread before anything
// is loaded.
class CButtonTranslator
{
public:
  // The section that applies when a window maps nothing.
  static constexpr int WindowGlobal = -1;

  // Input types of TranslateJoystickString.
  enum JoystickInput : short
  {
    JoystickButton = 1,
    JoystickAxis = 2,
    JoystickHat = 4,
  };

  static CButtonTranslator& GetInstance();
  virtual ~CButtonTranslator();

  CButtonTranslator(const CButtonTranslator&) = delete;
  CButtonTranslator& operator=(const CButtonTranslator&) = delete;

  // ---- loading ----

  // Reads every key map and both remote maps anew. False, with one error
  // line, when not one key-map file loaded; the maps in use then stay as
  // they were.
  bool Load();
  // Forgets every loaded map; the registered device folders stay.
  void Clear();
  // A peripheral's own key-map subfolder: registering a new one, or removing
  // a registered one, reloads.
  void AddDevice(const std::string& name);
  void RemoveDevice(const std::string& name);

  // ---- translation ----

  // The action of the key in the window; with useFallback, also in the
  // window's fallback window and then in the global section. Nothing mapped
  // gives action 0 with an empty name.
  CAction GetAction(int window, const CKey& key, bool useFallback = true) const;
  CAction GetGlobalAction(const CKey& key) const;
  // Whether a long press of the key is mapped for the window, its fallback
  // or the global section.
  bool HasLongpressMapping(int window, const CKey& key) const;
  // A joystick's button (id n + 1), axis (+/-(a + 1)) or hat
  // ((h + 1) | (direction bits << 16)) of the given input type; fullRange
  // tells that the mapping covers the whole axis. True for an action above 0.
  bool TranslateJoystickString(int window, const std::string& joystickName, int id, short inputType,
                               int& action, std::string& actionText, bool& fullRange) const;
  // A gesture action with its pointer count (0 counts as 1). True for an
  // action above 0.
  bool TranslateTouchAction(int window, int gestureAction, int pointers, int& action,
                            std::string& actionText) const;
  // The remote button code of a button name that an IR Server Suite device
  // reports; 0 when unmapped.
  uint32_t TranslateDeviceRemoteString(const std::string& device, const std::string& button) const;
  // The axis configuration of the joystick's family; empty when no family
  // matches or the family configures no axis.
  AxesConfig GetAxesConfig(const std::string& joystickName) const;

  // ---- name tables ----

  // An action name (any case), or a built-in command text that the command
  // registry knows (122); a table name wins over a command of the same text.
  // False, id 0 and one error line when neither.
  static bool TranslateActionString(const std::string& text, int& action);
  // A window name, file name ("*.xml"), "window"/"my"-prefixed name or
  // number (below 10000 counted from 10000). Empty or unknown: WindowInvalid.
  static int TranslateWindow(const std::string& window);
  // The first name of the window id; empty when it has none.
  static std::string TranslateWindowId(int window);
  // -1 when the window falls back to the global section only.
  static int GetFallbackWindow(int window);
  // Every action name and every window name, in table order.
  static void GetActions(std::vector<std::string>& actions);
  static void GetWindows(std::vector<std::string>& windows);
  // Button codes of names of each device; 0 (0xF000 for the keyboard) when
  // unknown.
  static uint32_t TranslateGamepadString(const std::string& name);
  static uint32_t TranslateRemoteString(const std::string& name);
  // "obc" followed by 0..255 (any case) gives 255 - the number.
  static uint32_t TranslateUniversalRemoteString(const std::string& name);
  static uint32_t TranslateKeyboardString(const std::string& name);
  static uint32_t TranslateAppCommand(const std::string& name);

protected:
  // The instance of GetInstance; tests build their own.
  CButtonTranslator();

private:
  struct Mapping
  {
    int id = 0;
    std::string text;
  };
  using ButtonMap = std::map<uint32_t, Mapping>;
  // Joystick id to action text, per window, per family.
  using JoystickMap = std::map<int, std::string>;
  using WindowJoystickMaps = std::map<int, JoystickMap>;
  using FamilyJoystickMaps = std::map<std::string, WindowJoystickMaps>;
  // Compiled case-insensitive name patterns, keyed by their text.
  using JoystickFamily = std::map<std::string, std::shared_ptr<CRegExp>>;
  // Reported button name to remote button name; shared by a device and its
  // alternative names.
  using RemoteTable = std::map<std::string, std::string>;

  // Everything a Load reads, rebuilt as a whole on each Load.
  struct Keymaps
  {
    std::map<int, ButtonMap> buttonMaps;
    std::map<std::string, JoystickFamily> joystickFamilies;
    FamilyJoystickMaps joystickButtonMaps;
    FamilyJoystickMaps joystickAxisMaps;
    FamilyJoystickMaps joystickHatMaps;
    std::map<std::string, AxesConfig> joystickAxesConfigs;
    std::map<int, ButtonMap> touchMaps;
  };

  // Touch maps key a gesture by (gesture action + pointers - 1) | this.
  static constexpr uint32_t TouchCodeBase = 0xF000;

  bool LoadFolder(const std::string& folder);
  bool LoadKeymap(const std::string& path);
  void MapWindowActions(const TiXmlNode* section, int window);
  static void MapAction(uint32_t code, const std::string& text, ButtonMap& map);
  void MapTouchActions(int window, const TiXmlNode* touch);
  static uint32_t TranslateKeyboardButton(const TiXmlElement* element);
  static uint32_t TranslateMouseCommand(const TiXmlElement* element);
  static uint32_t TranslateTouchCommand(const TiXmlElement* element, Mapping& mapping);

  void MapJoystickFamily(const TiXmlNode* family);
  void MapJoystickActions(int window, const TiXmlNode* joystick);
  // The family name; null when no family matches.
  const std::string* FindJoystickFamily(const std::string& joystickName) const;
  bool LoadRemoteMap(const std::string& path);
  void MapRemote(const TiXmlNode* device, const std::string& deviceName);

  int GetActionCode(int window, const CKey& key, std::string& actionText) const;
  int GetJoystickActionCode(int window, int id, const WindowJoystickMaps& maps,
                            std::string& actionText, bool& fullRange) const;
  int GetTouchActionCode(int window, uint32_t touchCode, std::string& actionText) const;

  Keymaps m_maps;
  std::set<std::string> m_deviceFolders;
  std::map<std::string, std::shared_ptr<RemoteTable>> m_remoteMaps;
};
