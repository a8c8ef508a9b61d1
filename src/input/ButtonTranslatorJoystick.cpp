// Joystick families with their button, axis and hat maps, and the remote
// maps of the IR Server Suite.

#include "core/Log.h"
#include "core/RegExp.h"
#include "core/TextUtils.h"
#include "core/VRINTinyXML.h"
#include "input/ButtonTranslator.h"
#include "input/KeymapNumbers.h"
#include "input/lib/Action.h"

#include <climits>
#include <cstdlib>
#include <vector>

namespace
{

// The family that a controller of no family of its own falls back to.
const char* const DefaultFamily = "_vrin_";

// Marks an axis entry that covers the whole travel. It fills the upper 16 bits and the axis id the
// lower ones, so axis 2 is kept under 0xFFFF0002, well apart from the plain keys -256..256 in the
// same map.
constexpr uint32_t FullRangeKey = 0xFFFF0000;
// Marks a hat entry and leaves bits 16 to 19 free for the direction: hat 1 "up" becomes
// 0xFFF10001.
constexpr uint32_t HatKey = 0xFFF00000;
// The bound keeps ids inside the low 16 bits, so OR-ing a marker onto them loses nothing.
constexpr int MaxJoystickId = 256;

struct HatPosition
{
  const char* name;
  uint32_t bit;
};

// One bit per direction. Each entry names a single direction, so a diagonal such as up and right
// (1 | 2 = 3) matches no stored key.
const HatPosition HatPositions[] = {{"up", 1}, {"right", 2}, {"down", 4}, {"left", 8}};

// A leading "/" makes the rest a regular expression; anything else is
// matched as it is written.
std::string PatternOf(const std::string& text)
{
  // "/Pad.*" yields the expression "Pad.*", while "Pad (v1.0)" yields "Pad \(v1\.0\)", which
  // matches just that text. Bytes from 0x80 up are copied unescaped, which keeps UTF-8 sequences
  // whole.
  if (!text.empty() && text[0] == '/')
    return text.substr(1);
  std::string quoted;
  for (const char c : text)
  {
    // A backslash before an ASCII character that is no letter or digit
    // always stands for the character itself.
    const bool special = static_cast<unsigned char>(c) < 0x80 && !(c >= '0' && c <= '9') &&
                         !(c >= 'a' && c <= 'z') && !(c >= 'A' && c <= 'Z') && c != ' ' && c != '_';
    if (special)
      quoted.push_back('\\');
    quoted.push_back(c);
  }
  return quoted;
}

const char* const TrueWords[] = {"true", "yes", "1"};
const char* const FalseWords[] = {"false", "no", "0"};

// Any other text leaves the value as it was.
bool ReadBool(const char* text, bool& value)
{
  // Callers rely on the value staying untouched: they set a default first and may ignore the
  // result.
  if (text == nullptr)
    return false;
  for (const bool meaning : {true, false})
  {
    for (const char* word : meaning ? TrueWords : FalseWords)
    {
      if (TextUtils::EqualsNoCase(text, word))
      {
        value = meaning;
        return true;
      }
    }
  }
  return false;
}

// A decimal attribute in int range; nothing otherwise.
bool ReadInt(const TiXmlElement* element, const char* name, int& value)
{
  // Parsed in 64 bits so that a number too large for an int is refused before it is narrowed. On
  // failure the value keeps the caller's default.
  const char* text = element->Attribute(name);
  long long parsed = 0;
  if (text == nullptr || !KEYMAP::ParseWholeNumber(text, 10, parsed) || parsed < INT_MIN ||
      parsed > INT_MAX)
    return false;
  value = static_cast<int>(parsed);
  return true;
}

// The maps are keyed by int because axis ids carry a sign. A marked key wraps to a far negative
// number, 0xFFFF0002 to -65534, and storing and looking up must both go through here to agree.
int KeyOf(uint32_t bits)
{
  return static_cast<int>(bits);
}

} // namespace

void CButtonTranslator::MapJoystickFamily(const TiXmlNode* family)
{
  const TiXmlElement* element = family->ToElement();
  const char* name = element != nullptr ? element->Attribute("name") : nullptr;
  if (name == nullptr)
  {
    CLog::Log(LOGNOTICE, "Ignoring nameless joystick family");
    return;
  }

  // Several files may add patterns to one family; nothing is taken out again until the maps are
  // rebuilt or cleared. The family exists from here on even if none of its patterns compiles.
  JoystickFamily& patterns = m_maps.joystickFamilies[name];
  for (const TiXmlElement* child = element->FirstChildElement(); child != nullptr;
       child = child->NextSiblingElement())
  {
    const char* text = child->GetText();
    if (text == nullptr || *text == '\0')
      continue;
    const std::string pattern = PatternOf(text);
    // Compared after PatternOf, so "/Pad" and "Pad" count as the same pattern and are compiled
    // once.
    if (patterns.count(pattern) > 0)
      continue;
    auto regex = std::make_shared<CRegExp>(true);
    if (!regex->RegComp(pattern))
    {
      CLog::Log(LOGNOTICE, "Invalid joystick regex specified: '%s'", text);
      continue;
    }
    patterns.emplace(pattern, std::move(regex));
  }
}

void CButtonTranslator::MapJoystickActions(int window, const TiXmlNode* joystick)
{
  const TiXmlElement* element = joystick->ToElement();
  if (element == nullptr)
    return;

  std::string family;
  // A "family" attribute refers to a family by name and registers no pattern, so the patterns must
  // come from a joystickFamily section or another joystick element. Otherwise the element's own
  // name, or the default family's, serves both as family name and as its first pattern.
  if (const char* familyName = element->Attribute("family"))
    family = familyName;
  else
  {
    const char* name = element->Attribute("name");
    family = name != nullptr ? name : DefaultFamily;
    const std::string pattern = PatternOf(family);
    auto regex = std::make_shared<CRegExp>(true);
    // Compiled before the family is touched: a bad name drops the whole element and leaves no
    // empty family behind.
    if (!regex->RegComp(pattern))
    {
      CLog::Log(LOGNOTICE, "Invalid joystick regex specified: '%s'", family.c_str());
      return;
    }
    JoystickFamily& patterns = m_maps.joystickFamilies[family];
    patterns.emplace(pattern, std::move(regex));

    // Alternative names become further patterns of the same family, so those controllers share all
    // its maps. An invalid one is dropped alone.
    for (const TiXmlElement* altname = element->FirstChildElement("altname"); altname != nullptr;
         altname = altname->NextSiblingElement("altname"))
    {
      const char* text = altname->GetText();
      const std::string altText = text != nullptr ? text : "";
      const std::string altPattern = PatternOf(altText);
      if (patterns.count(altPattern) > 0)
        continue;
      auto altRegex = std::make_shared<CRegExp>(true);
      if (!altRegex->RegComp(altPattern))
      {
        CLog::Log(LOGNOTICE, "Ignoring invalid joystick altname regex: '%s'", altText.c_str());
        continue;
      }
      patterns.emplace(altPattern, std::move(altRegex));
    }
  }

  // Collected apart and stored at the end; within one element, a later child with the same key
  // wins.
  JoystickMap buttons;
  JoystickMap axes;
  JoystickMap hats;
  AxesConfig axesConfig;
  for (const TiXmlElement* child = element->FirstChildElement(); child != nullptr;
       child = child->NextSiblingElement())
  {
    const std::string type = child->ValueStr();
    // Already handled above, or ignored when the element names a family.
    if (type == "altname")
      continue;

    const char* text = child->GetText();
    // An element without text is stored with an empty action. It replaces an earlier entry and
    // does not erase it, unlike in the button maps.
    const std::string action = text != nullptr ? text : "";
    int id = 0;
    // A missing or unreadable id fails as well and is logged as 0, the default ReadInt left.
    // Negative ids are refused because the sign is reserved for an axis's direction.
    if (!ReadInt(child, "id", id) || id < 0 || id > MaxJoystickId)
    {
      CLog::Log(LOGERROR, "Error reading joystick map element, Invalid id: %d", id);
      continue;
    }

    if (type == "button")
      buttons[id] = action;
    else if (type == "axis")
    {
      // The limit picks the direction. For axis 3, -1 stores key -3, 1 stores key 3, and 0 stores
      // the full-range key 0xFFFF0003. Without a limit, both directions get the same action, and
      // an invalid limit is treated the same way after the error is logged.
      int limit = 0;
      if (!ReadInt(child, "limit", limit))
      {
        axes[id] = action;
        axes[-id] = action;
      }
      else if (limit == -1)
        axes[-id] = action;
      else if (limit == 1)
        axes[id] = action;
      else if (limit == 0)
        axes[KeyOf(static_cast<uint32_t>(id) | FullRangeKey)] = action;
      else
      {
        axes[id] = action;
        axes[-id] = action;
        CLog::Log(LOGERROR, "Error in joystick map, invalid limit specified %d for axis %d", limit,
                  id);
      }

      // Trigger and rest value belong to the controller and not to a window, so they are taken
      // from the global section alone. Axes with default values are left out, so an axis absent
      // from the configuration is no trigger and rests at 0.
      if (window == WindowGlobal)
      {
        bool trigger = false;
        ReadBool(child->Attribute("trigger"), trigger);
        int rest = 0;
        ReadInt(child, "rest", rest);
        if (trigger || rest != 0)
          axesConfig.push_back({id, trigger, rest});
      }
    }
    else if (type == "hat")
    {
      const char* position = child->Attribute("position");
      if (position == nullptr)
        continue;
      const HatPosition* known = nullptr;
      for (const HatPosition& hat : HatPositions)
      {
        // The position must be in lower case, as this comparison is exact.
        if (std::string(position) == hat.name)
          known = &hat;
      }
      if (known == nullptr)
      {
        CLog::Log(LOGERROR, "Error in joystick map, invalid position specified %s for axis %d",
                  position, id);
        continue;
      }
      // Hat 1 "left" becomes 0xFFF00000 | (8 << 16) | 1 = 0xFFF80001, the key
      // GetJoystickActionCode builds from the id 0x80001.
      hats[KeyOf(static_cast<uint32_t>(id) | HatKey | (known->bit << 16))] = action;
    }
    else
      CLog::Log(LOGERROR, "Error reading joystick map element, unknown button type: %s",
                type.c_str());
  }

  // Merges key by key into what earlier files stored. The empty check matters: indexing would
  // create an entry for the family, and TranslateJoystickString would then no longer turn to the
  // default family for this input type.
  const auto store = [&](const JoystickMap& working, FamilyJoystickMaps& maps) {
    if (working.empty())
      return;
    JoystickMap& target = maps[family][window];
    for (const auto& [key, text] : working)
      target[key] = text;
  };
  store(buttons, m_maps.joystickButtonMaps);
  store(axes, m_maps.joystickAxisMaps);
  store(hats, m_maps.joystickHatMaps);

  if (window == WindowGlobal)
  {
    // Replaced as a whole, not merged: a later global element of the same family without axis
    // settings removes the earlier configuration.
    if (axesConfig.empty())
      m_maps.joystickAxesConfigs.erase(family);
    else
      m_maps.joystickAxesConfigs[family] = std::move(axesConfig);
  }
}

const std::string* CButtonTranslator::FindJoystickFamily(const std::string& joystickName) const
{
  // Families are tried in the order of their names and the first match wins, so a name that fits
  // two families goes to the one sorting first. The returned pointer refers to a key inside m_maps
  // and must not be kept across Load or Clear.
  for (const auto& [family, patterns] : m_maps.joystickFamilies)
  {
    for (const auto& [pattern, regex] : patterns)
    {
      if (regex->RegFind(joystickName) >= 0)
        return &family;
    }
  }
  return nullptr;
}

AxesConfig CButtonTranslator::GetAxesConfig(const std::string& joystickName) const
{
  // No default family is tried here, in contrast to TranslateJoystickString.
  const std::string* family = FindJoystickFamily(joystickName);
  if (family == nullptr)
    return {};
  const auto config = m_maps.joystickAxesConfigs.find(*family);
  return config != m_maps.joystickAxesConfigs.end() ? config->second : AxesConfig();
}

bool CButtonTranslator::TranslateJoystickString(int window, const std::string& joystickName, int id,
                                                short inputType, int& action,
                                                std::string& actionText, bool& fullRange) const
{
  // On the early returns below, action and actionText keep whatever the caller had in them, so the
  // result has to be checked before they are used.
  fullRange = false;
  const FamilyJoystickMaps* maps = nullptr;
  switch (inputType)
  {
    case JoystickButton:
      maps = &m_maps.joystickButtonMaps;
      break;
    case JoystickAxis:
      maps = &m_maps.joystickAxisMaps;
      break;
    case JoystickHat:
      maps = &m_maps.joystickHatMaps;
      break;
    default:
      CLog::Log(LOGERROR, "Error reading joystick input type '%i'", inputType);
      return false;
  }

  // Null both when no family matches and when the family has no map for this input type.
  const auto familyMaps = [maps](const std::string* family) -> const WindowJoystickMaps* {
    if (family == nullptr)
      return nullptr;
    const auto found = maps->find(*family);
    return found != maps->end() ? &found->second : nullptr;
  };
  const WindowJoystickMaps* windowMaps = familyMaps(FindJoystickFamily(joystickName));
  // A family that maps just buttons thus takes its axes and hats from the default one. The choice
  // is made per input type: once the family has any axis map, a missing axis is not looked up in
  // the default family.
  if (windowMaps == nullptr)
    windowMaps = familyMaps(FindJoystickFamily(DefaultFamily));
  if (windowMaps == nullptr)
    return false;

  action = GetJoystickActionCode(window, id, *windowMaps, actionText, fullRange);
  if (action == ActionNone)
  {
    // The window fallback stays within the family chosen above.
    const int fallback = GetFallbackWindow(window);
    if (fallback != -1)
      action = GetJoystickActionCode(fallback, id, *windowMaps, actionText, fullRange);
    if (action == ActionNone)
      action = GetJoystickActionCode(WindowGlobal, id, *windowMaps, actionText, fullRange);
  }
  return action > 0;
}

int CButtonTranslator::GetJoystickActionCode(int window, int id, const WindowJoystickMaps& maps,
                                             std::string& actionText, bool& fullRange) const
{
  fullRange = false;
  const auto windowMap = maps.find(window);
  if (windowMap == maps.end())
    return ActionNone;
  const JoystickMap& map = windowMap->second;

  // Three keys are tried and a later hit replaces an earlier one, so a full-range entry beats a
  // one-direction entry for the same axis.
  const std::string* text = nullptr;
  if (const auto plain = map.find(id); plain != map.end())
    text = &plain->second;
  // In 64 bits: the magnitude of the most negative id does not fit an int.
  // Beyond 16 bits the magnitude would run into the marker bits.
  const long long magnitude = std::llabs(static_cast<long long>(id));
  if (magnitude <= 0xFFFF)
  {
    // The sign is dropped, so ids 3 and -3 both find the full-range entry 0xFFFF0003.
    const auto full = map.find(KeyOf(static_cast<uint32_t>(magnitude) | FullRangeKey));
    if (full != map.end())
    {
      text = &full->second;
      fullRange = true;
    }
  }
  // Only an id clear of the marker bits can name a hat: for any other the
  // marked key is some axis or button key and would override it.
  if ((static_cast<uint32_t>(id) & HatKey) == 0)
  {
    // The id 0x10001, hat 1 pressed up, is looked up as 0xFFF10001. A negative axis id such as -3
    // (0xFFFFFFFD) already has the marker bits set and never gets here.
    if (const auto hat = map.find(KeyOf(static_cast<uint32_t>(id) | HatKey)); hat != map.end())
      text = &hat->second;
  }
  if (text == nullptr)
    return ActionNone;

  actionText = *text;
  // Joystick maps hold the action's text and translate it on each look-up, so a misspelt action
  // name shows up when the control is used and not while loading. The result is then ActionNone,
  // and the caller goes on to the fallback window.
  int action = ActionNone;
  TranslateActionString(actionText, action);
  return action;
}

bool CButtonTranslator::LoadRemoteMap(const std::string& path)
{
  CLog::Log(LOGINFO, "Loading %s", path.c_str());

  CVRINTinyXML document;
  if (!document.LoadFile(path))
  {
    CLog::Log(LOGERROR, "%s, Line %d\n%s", path.c_str(), document.ErrorRow(), document.ErrorDesc());
    return false;
  }
  const TiXmlElement* root = document.RootElement();
  // The short-circuit keeps the name test from touching a missing root; both cases end in the same
  // error.
  if (root == nullptr || root->ValueStr() != "irssmap")
  {
    CLog::Log(LOGERROR, "%sl Doesn't contain <%s>", path.c_str(), "irssmap");
    return false;
  }

  for (const TiXmlElement* device = root->FirstChildElement(); device != nullptr;
       device = device->NextSiblingElement())
  {
    // The device name is the value of the first attribute, whatever that attribute is called; an
    // element without attributes is skipped.
    if (const TiXmlAttribute* attribute = device->FirstAttribute())
      MapRemote(device, attribute->ValueStr());
  }
  return true;
}

void CButtonTranslator::MapRemote(const TiXmlNode* device, const std::string& deviceName)
{
  CLog::Log(LOGINFO, "* Adding remote mapping for device '%s'", deviceName.c_str());

  // An existing table is reused, which lets a second file add to the first one's buttons. If this
  // name was linked earlier as an alternative name, the table is shared and the additions appear
  // under all its names.
  std::shared_ptr<RemoteTable>& slot = m_remoteMaps[deviceName];
  if (!slot)
    slot = std::make_shared<RemoteTable>();
  // Held apart: linking an alternative name may replace this device's entry.
  const std::shared_ptr<RemoteTable> table = slot;

  std::vector<std::string> altnames;
  for (const TiXmlElement* button = device->FirstChildElement(); button != nullptr;
       button = button->NextSiblingElement())
  {
    const char* text = button->GetText();
    if (text == nullptr || *text == '\0')
      continue;
    // The table runs from reported text to element name: <play>Btn7</play> stores "Btn7" ->
    // "play".
    if (button->ValueStr() == "altname")
      altnames.emplace_back(text);
    else
      (*table)[text] = button->ValueStr();
  }

  for (const std::string& altname : altnames)
  {
    CLog::Log(LOGINFO, "* Linking remote mapping for '%s' to '%s'", deviceName.c_str(),
              altname.c_str());
    // Replaces any table the alternative name had before. Other names that share the old table
    // keep it, since shared_ptr holds it alive.
    m_remoteMaps[altname] = table;
  }
}

uint32_t CButtonTranslator::TranslateDeviceRemoteString(const std::string& device,
                                                        const std::string& button) const
{
  // Device and button names are compared exactly, including case.
  const auto table = m_remoteMaps.find(device);
  if (table == m_remoteMaps.end())
    return 0;
  const auto mapped = table->second->find(button);
  if (mapped == table->second->end())
    return 0;
  // Names starting with "obc" carry a number and go through their own translation, e.g. "obc12"
  // gives 255 - 12 = 243; the rest are looked up as ordinary remote button names.
  if (TextUtils::StartsWithNoCase(mapped->second, "obc"))
    return TranslateUniversalRemoteString(mapped->second);
  return TranslateRemoteString(mapped->second);
}
