/*
 * Turns key-map XML files into per-window tables from button code to action, and looks keys and
 * touch gestures up in them. Load goes through the folders, each file is split into window
 * sections, and each section's device elements are merged into the tables already built, so the
 * reading order decides which entry wins. A look-up tries the window itself, then its fallback
 * window, then the global section. Loaded key maps live in m_maps and remote maps in m_remoteMaps;
 * look-ups only read them, so Load has to run first.
 */
#include "input/ButtonTranslator.h"

#include "core/Log.h"
#include "core/RegExp.h"
#include "core/TextUtils.h"
#include "core/VRINTinyXML.h"
#include "filesystem/Directory.h"
#include "filesystem/File.h"
#include "gui/lib/WindowIDs.h"
#include "input/lib/Action.h"
#include "input/lib/Key.h"
#include "items/FileItem.h"
#include "items/FileItemList.h"
#include "paths/PathUtils.h"

#include <utility>

namespace
{

// The order is the precedence: an entry from a later folder replaces the one an earlier folder
// gave for the same window and code.
const char* const KeymapFolders[] = {
    "special://vrin/system/keymaps/",
    "special://masterprofile/keymaps/",
    "special://profile/keymaps/",
};

const char* const RemoteMapFile = "IRSSmap.xml";

// The device elements of a window section, in the order they are read.
enum class Device
{
  Gamepad,
  Remote,
  UniversalRemote,
  Keyboard,
  Mouse,
  AppCommand,
};

struct DeviceElement
{
  const char* name;
  Device device;
};

// Codes of all these devices land in one ButtonMap per window, so if two devices yielded the same
// code, the one further down this table would win.
const DeviceElement DeviceElements[] = {
    {"gamepad", Device::Gamepad},
    {"remote", Device::Remote},
    {"universalremote", Device::UniversalRemote},
    {"keyboard", Device::Keyboard},
    {"mouse", Device::Mouse},
    {"appcommand", Device::AppCommand},
};

// The profile's own copy of a user file, else the master profile's.
std::string UserDataItem(const std::string& file)
{
  // The master profile's path comes back without a check that the file is there; the caller has to
  // test it.
  const std::string profile = PathUtils::AddFileToFolder("special://profile/", file);
  if (XFILE::CFile::Exists(profile))
    return profile;
  return PathUtils::AddFileToFolder("special://masterprofile/", file);
}

} // namespace

CButtonTranslator::CButtonTranslator() = default;

CButtonTranslator::~CButtonTranslator() = default;

CButtonTranslator& CButtonTranslator::GetInstance()
{
  // The constructor is protected, so a local derived type is what can be instantiated here. The
  // static is built on the first call, and the language makes that initialisation thread-safe.
  struct Instance : CButtonTranslator
  {};
  static Instance instance;
  return instance;
}

bool CButtonTranslator::Load()
{
  // The new maps are built beside the ones in use, which stay when nothing
  // loads: a reload that finds no file must not leave the user without keys.
  Keymaps previous = std::exchange(m_maps, Keymaps());

  bool success = false;
  // One file loaded from any folder is enough for success, but the loop still visits every folder
  // so that the overrides are applied.
  for (const char* folder : KeymapFolders)
  {
    if (LoadFolder(folder))
      success = true;
    for (const std::string& device : m_deviceFolders)
    {
      if (LoadFolder(std::string(folder) + device + "/"))
        success = true;
    }
  }

  if (!success)
  {
    // Returning from here also keeps the remote maps in use, because they are cleared only further
    // down.
    m_maps = std::move(previous);
    CLog::Log(LOGERROR, "Error loading keymaps from: %s or %s or %s", KeymapFolders[0],
              KeymapFolders[1], KeymapFolders[2]);
    return false;
  }

  m_remoteMaps.clear();
  bool remoteLoaded = false;
  const std::string systemMap = PathUtils::AddFileToFolder("special://vrin/system/", RemoteMapFile);
  if (XFILE::CFile::Exists(systemMap))
    remoteLoaded = LoadRemoteMap(systemMap);
  else
    CLog::Log(LOGDEBUG, "CButtonTranslator::Load - no system %s found, skipping", RemoteMapFile);

  // Read after the system map and into the same tables, so the user's buttons are added to a
  // device's or replace them one by one. LoadRemoteMap stands left of the ||, since on the right
  // it would be skipped once the system map had loaded.
  const std::string userMap = UserDataItem(RemoteMapFile);
  if (XFILE::CFile::Exists(userMap))
    remoteLoaded = LoadRemoteMap(userMap) || remoteLoaded;
  else
    CLog::Log(LOGDEBUG, "CButtonTranslator::Load - no userdata %s found, skipping", RemoteMapFile);

  // Missing remote maps are logged but do not fail the load, as the key maps are already in place.
  if (!remoteLoaded)
    CLog::Log(LOGERROR, "CButtonTranslator::Load - unable to load remote map %s", RemoteMapFile);
  return true;
}

void CButtonTranslator::Clear()
{
  m_maps = Keymaps();
  m_remoteMaps.clear();
}

void CButtonTranslator::AddDevice(const std::string& name)
{
  // insert reports true for a new name only, so registering the same device twice costs no second
  // reload. The name stays registered even if the reload finds nothing.
  if (m_deviceFolders.insert(name).second)
    Load();
}

void CButtonTranslator::RemoveDevice(const std::string& name)
{
  if (m_deviceFolders.erase(name) > 0)
    Load();
}

bool CButtonTranslator::LoadFolder(const std::string& folder)
{
  if (!XFILE::CDirectory::Exists(folder))
    return false;

  CFileItemList files;
  XFILE::CDirectory::GetDirectory(folder, files, ".xml", 0, false);
  // Files override one another in reading order, so the sort makes the outcome predictable:
  // "b.xml" wins over "a.xml" in the same folder.
  files.Sort(SortDescription(SortByFile, SortOrderAscending));

  bool loaded = false;
  for (int i = 0; i < files.Size(); ++i)
  {
    const CFileItemPtr file = files[i];
    // A file that fails to parse is logged and passed over; the others in the folder still load.
    if (!file->m_bIsFolder && LoadKeymap(file->GetPath()))
      loaded = true;
  }
  return loaded;
}

bool CButtonTranslator::LoadKeymap(const std::string& path)
{
  CLog::Log(LOGINFO, "Loading %s", path.c_str());

  CVRINTinyXML document;
  if (!document.LoadFile(path))
  {
    CLog::Log(LOGERROR, "Error loading keymap: %s, Line %d\n%s", path.c_str(), document.ErrorRow(),
              document.ErrorDesc());
    return false;
  }
  const TiXmlElement* root = document.RootElement();
  if (root == nullptr)
  {
    CLog::Log(LOGERROR, "Error getting keymap root: %s", path.c_str());
    return false;
  }
  if (root->ValueStr() != "keymap")
  {
    CLog::Log(LOGERROR, "%s Doesn't contain <keymap>", path.c_str());
    return false;
  }

  for (const TiXmlElement* section = root->FirstChildElement(); section != nullptr;
       section = section->NextSiblingElement())
  {
    const std::string name = section->ValueStr();
    int window = WindowGlobal;
    // This section names controllers and not a window, so it has to be caught before the name
    // reaches TranslateWindow.
    if (TextUtils::EqualsNoCase(name, "joystickFamily"))
    {
      MapJoystickFamily(section);
      continue;
    }
    if (!TextUtils::EqualsNoCase(name, "global"))
      window = TranslateWindow(name);
    // A section with an unknown window name is skipped, and the file still counts as loaded.
    if (window != WindowInvalid)
      MapWindowActions(section, window);
  }
  return true;
}

void CButtonTranslator::MapWindowActions(const TiXmlNode* section, int window)
{
  for (const DeviceElement& device : DeviceElements)
  {
    // Just the first element of each device name is read in a section, unlike the joystick and
    // touch elements below, which may repeat.
    const TiXmlElement* deviceElement = section->FirstChildElement(device.name);
    if (deviceElement == nullptr)
      continue;

    // Starts from what earlier files mapped for this window, so that the new buttons are merged in
    // and do not replace the whole map.
    ButtonMap working;
    const auto existing = m_maps.buttonMaps.find(window);
    if (existing != m_maps.buttonMaps.end())
    {
      working = std::move(existing->second);
      m_maps.buttonMaps.erase(existing);
    }

    for (const TiXmlElement* button = deviceElement->FirstChildElement(); button != nullptr;
         button = button->NextSiblingElement())
    {
      uint32_t code = 0;
      switch (device.device)
      {
        case Device::Gamepad:
          code = TranslateGamepadString(button->ValueStr());
          break;
        case Device::Remote:
          code = TranslateRemoteString(button->ValueStr());
          break;
        case Device::UniversalRemote:
          code = TranslateUniversalRemoteString(button->ValueStr());
          break;
        case Device::Keyboard:
          code = TranslateKeyboardButton(button);
          break;
        case Device::Mouse:
          code = TranslateMouseCommand(button);
          break;
        case Device::AppCommand:
          code = TranslateAppCommand(button->ValueStr());
          break;
      }
      if (code == 0)
        continue;

      // An element without text removes the mapping inherited from an earlier file, after which
      // look-ups move on to the fallback window and the global section. An unknown action name
      // differs: MapAction returns early and the older mapping stays.
      const char* text = button->GetText();
      if (text != nullptr && *text != '\0')
        MapAction(code, text, working);
      else
        working.erase(code);
    }

    // A window whose last mapping was erased gets no entry at all.
    if (!working.empty())
      m_maps.buttonMaps[window] = std::move(working);
  }

  for (const TiXmlElement* joystick = section->FirstChildElement("joystick"); joystick != nullptr;
       joystick = joystick->NextSiblingElement("joystick"))
    MapJoystickActions(window, joystick);

  for (const TiXmlElement* touch = section->FirstChildElement("touch"); touch != nullptr;
       touch = touch->NextSiblingElement("touch"))
    MapTouchActions(window, touch);
}

void CButtonTranslator::MapAction(uint32_t code, const std::string& text, ButtonMap& map)
{
  int action = ActionNone;
  if (!TranslateActionString(text, action) || code == 0)
    return;
  Mapping& mapping = map[code];
  mapping.id = action;
  mapping.text = text;
}

void CButtonTranslator::MapTouchActions(int window, const TiXmlNode* touch)
{
  ButtonMap working;
  const auto existing = m_maps.touchMaps.find(window);
  if (existing != m_maps.touchMaps.end())
  {
    working = std::move(existing->second);
    m_maps.touchMaps.erase(existing);
  }

  for (const TiXmlElement* gesture = touch->FirstChildElement(); gesture != nullptr;
       gesture = gesture->NextSiblingElement())
  {
    Mapping mapping;
    const uint32_t code = TranslateTouchCommand(gesture, mapping);
    if (code != 0)
      working[code] = std::move(mapping);
  }

  if (!working.empty())
    m_maps.touchMaps[window] = std::move(working);
}

CAction CButtonTranslator::GetAction(int window, const CKey& key, bool useFallback) const
{
  std::string text;
  int action = GetActionCode(window, key, text);
  // A miss leaves text empty, so an unmapped key ends up as action 0 without a name.
  if (action == ActionNone && useFallback)
  {
    const int fallback = GetFallbackWindow(window);
    // -1 means no fallback window and is also the number of WindowGlobal; the test avoids
    // searching the global section twice.
    if (fallback != -1)
      action = GetActionCode(fallback, key, text);
    if (action == ActionNone)
      action = GetActionCode(WindowGlobal, key, text);
  }
  return CAction(action, text, key);
}

CAction CButtonTranslator::GetGlobalAction(const CKey& key) const
{
  return GetAction(WindowGlobal, key, true);
}

bool CButtonTranslator::HasLongpressMapping(int window, const CKey& key) const
{
  const auto map = m_maps.buttonMaps.find(window);
  if (map != m_maps.buttonMaps.end() &&
      map->second.count(key.GetButtonCode() | CKey::ModifierLongpress) > 0)
    return true;
  // Ends the recursion: WindowGlobal is negative and has nothing further to fall back to.
  if (window < 0)
    return false;

  // The recursive call follows the fallback window's own fallback too, whereas GetAction takes a
  // single step. The chain of fallback windows must therefore not form a loop.
  const int fallback = GetFallbackWindow(window);
  if (fallback != -1 && HasLongpressMapping(fallback, key))
    return true;
  return HasLongpressMapping(WindowGlobal, key);
}

int CButtonTranslator::GetActionCode(int window, const CKey& key, std::string& actionText) const
{
  const auto map = m_maps.buttonMaps.find(window);
  if (map == m_maps.buttonMaps.end())
    return ActionNone;

  const uint32_t code = key.GetButtonCode();
  auto mapping = map->second.find(code);
  // A long press without a mapping of its own acts as the plain key. This happens inside one
  // window, before any fallback, so a window's plain mapping hides a long-press mapping of the
  // same key in the global section.
  if (mapping == map->second.end() && (code & CKey::ModifierLongpress) != 0)
    mapping = map->second.find(code & ~CKey::ModifierLongpress);
  if (mapping == map->second.end())
    return ActionNone;

  actionText = mapping->second.text;
  return mapping->second.id;
}

bool CButtonTranslator::TranslateTouchAction(int window, int gestureAction, int pointers,
                                             int& action, std::string& actionText) const
{
  // The pointer count is added to the gesture less one, so one pointer leaves the gesture's number
  // as it is: gesture 5 with 2 pointers gives 6, and with the base 0xF006.
  if (pointers <= 0)
    pointers = 1;
  // Unsigned: whatever the caller passes, the sum wraps instead of overflowing.
  const uint32_t code =
      (static_cast<uint32_t>(gestureAction) + static_cast<uint32_t>(pointers) - 1) | TouchCodeBase;

  action = GetTouchActionCode(window, code, actionText);
  // Tests for <= 0, so a negative id is treated as unmapped as well and the search goes on.
  if (action <= 0)
  {
    const int fallback = GetFallbackWindow(window);
    if (fallback != -1)
      action = GetTouchActionCode(fallback, code, actionText);
    if (action <= 0)
      action = GetTouchActionCode(WindowGlobal, code, actionText);
  }
  return action > 0;
}

int CButtonTranslator::GetTouchActionCode(int window, uint32_t touchCode,
                                          std::string& actionText) const
{
  const auto map = m_maps.touchMaps.find(window);
  if (map == m_maps.touchMaps.end())
    return ActionNone;
  const auto mapping = map->second.find(touchCode);
  if (mapping == map->second.end())
    return ActionNone;
  actionText = mapping->second.text;
  return mapping->second.id;
}
