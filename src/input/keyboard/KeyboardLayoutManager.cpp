/*
 * Fills a process-wide map of keyboard layouts from the XML files of a folder and offers their
 * names to the settings. Load lists the folder, sorts the paths, parses the files and keeps each
 * layout under its identifier, the first one winning; a bad file or layout is logged and passed
 * over. Further calls add to the same map until it is cleared, and the option filler shows what
 * the map holds at the time of the call.
 */
#include "input/keyboard/KeyboardLayoutManager.h"

#include "core/Log.h"
#include "core/VRINTinyXML.h"
#include "filesystem/Directory.h"
#include "items/FileItem.h"
#include "items/FileItemList.h"
#include "paths/URL.h"
#include "settings/Settings.h"

#include <algorithm>

namespace
{
constexpr const char* SystemFolder = "special://vrin/system/keyboardlayouts";
}

CKeyboardLayoutManager::~CKeyboardLayoutManager() = default;

CKeyboardLayoutManager& CKeyboardLayoutManager::GetInstance()
{
  static CKeyboardLayoutManager manager;
  return manager;
}

void CKeyboardLayoutManager::AddToComponents(SettingsComponents& components)
{
  components.stringFillers["keyboardlayouts"] =
      &CKeyboardLayoutManager::SettingOptionsKeyboardLayoutsFiller;
}

bool CKeyboardLayoutManager::Load(const std::string& path)
{
  const std::string folder = path.empty() ? SystemFolder : path;
  // Used in the log lines only; the folder itself is opened by its full path.
  const std::string shown = CURL::GetRedacted(folder);
  if (!XFILE::CDirectory::Exists(folder))
  {
    CLog::Log(LOGWARNING,
              "CKeyboardLayoutManager: unable to load keyboard layouts from non-existing "
              "directory \"%s\"",
              shown.c_str());
    return false;
  }

  CFileItemList files;
  if (!XFILE::CDirectory::GetDirectory(folder, files, ".xml") || files.IsEmpty())
  {
    CLog::Log(LOGWARNING, "CKeyboardLayoutManager: no keyboard layouts found in %s", shown.c_str());
    return false;
  }

  CLog::Log(LOGINFO, "CKeyboardLayoutManager: loading keyboard layouts from %s...", shown.c_str());
  // The result counts layouts, not files: a folder holding nothing but duplicates leaves the size
  // as it was and gives false.
  const size_t before = m_layouts.size();

  // The listing order of a folder is the file system's; by name, which file
  // wins a duplicate does not change from one machine to the next.
  std::vector<std::string> paths;
  for (int i = 0; i < files.Size(); ++i)
  {
    if (!files[i]->m_bIsFolder && !files[i]->GetPath().empty())
      paths.push_back(files[i]->GetPath());
  }
  std::sort(paths.begin(), paths.end());

  for (const std::string& file : paths)
  {
    CVRINTinyXML document;
    if (!document.LoadFile(file))
    {
      CLog::Log(LOGWARNING, "CKeyboardLayoutManager: unable to open %s", file.c_str());
      continue;
    }
    const TiXmlElement* root = document.RootElement();
    if (root == nullptr)
    {
      CLog::Log(LOGWARNING, "CKeyboardLayoutManager: missing or invalid XML root element in %s",
                file.c_str());
      continue;
    }
    if (root->ValueStr() != "keyboardlayouts")
    {
      CLog::Log(LOGWARNING, "CKeyboardLayoutManager: unexpected XML root element \"%s\" in %s",
                root->Value(), file.c_str());
      continue;
    }

    // Only the first element is looked up by name. Those after it are read whatever they are
    // called, and one with valid attributes and keyboards becomes a layout too.
    for (const TiXmlElement* element = root->FirstChildElement("layout"); element != nullptr;
         element = element->NextSiblingElement())
    {
      CKeyboardLayout layout;
      if (!layout.Load(element))
      {
        CLog::Log(LOGWARNING, "CKeyboardLayoutManager: failed to load %s", file.c_str());
        continue;
      }
      const std::string identifier = layout.GetIdentifier();
      // Checked before the insertion so that the duplicate can be logged; emplace alone would keep
      // the first one silently.
      if (m_layouts.count(identifier) != 0)
      {
        CLog::Log(LOGWARNING,
                  "CKeyboardLayoutManager: duplicate layout with identifier \"%s\" in %s",
                  identifier.c_str(), file.c_str());
        continue;
      }
      CLog::Log(LOGDEBUG, "CKeyboardLayoutManager: keyboard layout \"%s\" successfully loaded",
                identifier.c_str());
      m_layouts.emplace(identifier, std::move(layout));
    }
  }
  return m_layouts.size() > before;
}

// The layout is copied out, so the caller's object stays usable after Unload. When the result is
// false it is left untouched.
bool CKeyboardLayoutManager::GetLayout(const std::string& identifier, CKeyboardLayout& layout) const
{
  const auto found = m_layouts.find(identifier);
  if (found == m_layouts.end())
    return false;
  layout = found->second;
  return true;
}

void CKeyboardLayoutManager::SettingOptionsKeyboardLayoutsFiller(const CSetting*,
                                                                 StringSettingOptions& list,
                                                                 std::string&, void*)
{
  for (const auto& [identifier, layout] : GetInstance().GetLayouts())
  {
    // The display name serves as label and as value, so an option's value follows the format of
    // string 311.
    const std::string name = layout.GetName();
    list.emplace_back(name, name);
  }
  // The map is in identifier order, and a translated format can put the names in another.
  std::sort(list.begin(), list.end());
}
