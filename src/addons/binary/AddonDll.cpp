/*
 * Runs the life of a binary add-on: loads its library, hands over the callback table, pushes
 * settings in, passes announcements on and takes it all down again. Create begins with Destroy,
 * then LoadDll picks the file and lets the library fill the kind's function table, and the
 * library's answer decides whether settings are transferred. Calls such as Create, Stop and
 * SetSetting run inside Guarded, which turns an exception into a log line and an unloaded library
 * while the wrapper object stays until Destroy. Code that follows a guarded call therefore looks
 * at its result or at IsDllLoaded before it calls again.
 */
#include "addons/binary/AddonDll.h"

#include "addons/binary/AddonCallbacks.h"
#include "addons/binary/AddonStatusHandler.h"
#include "core/Exception.h"
#include "core/Log.h"
#include "core/TextUtils.h"
#include "core/VRINTinyXML.h"
#include "filesystem/File.h"
#include "filesystem/util/Util.h"
#include "paths/PathServices.h"
#include "paths/PathUtils.h"

#include <fcntl.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace ADDON
{

namespace
{

// The program's copy of one setting record, taken before the library frees
// its own.
struct SettingCopy
{
  int32_t type = 0;
  std::string id;
  std::string label;
  bool hasId = false;
  bool hasLabel = false;
  int32_t current = 0;
  std::vector<std::string> entries;
};

std::string Translate(const std::string& path)
{
  return GetServices<PathServices>()->translatePath(path);
}

// True only for a complete copy; a failure after the target was created removes the target again.
bool CopyPrivately(const std::string& from, const std::string& to)
{
  const int source = open(from.c_str(), O_RDONLY | O_CLOEXEC);
  if (source < 0)
    return false;
  // O_EXCL makes the open fail when the name exists, symbolic links included, so a file already
  // there is neither overwritten here nor unlinked below.
  const int target = open(to.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0700);
  if (target < 0)
  {
    close(source);
    return false;
  }
  char buffer[65536];
  bool ok = true;
  ssize_t n = 0;
  while (ok && (n = read(source, buffer, sizeof(buffer))) > 0)
  {
    // write may take fewer bytes than asked: with n = 65536 and a first write of 40000, done
    // becomes 40000 and the next round writes the remaining 25536.
    for (ssize_t done = 0; ok && done < n;)
    {
      const ssize_t written = write(target, buffer + done, static_cast<size_t>(n - done));
      ok = written > 0;
      done += written > 0 ? written : 0;
    }
  }
  // The read loop ends with n == 0 at the end of the file but with n < 0 on an error, which must
  // not pass for a complete copy.
  ok = ok && n == 0;
  close(source);
  // close can report a late write error, so its result counts too. It stands first in the
  // condition so that the target is closed whatever ok says.
  if (close(target) != 0 || !ok)
  {
    unlink(to.c_str());
    return false;
  }
  return true;
}

} // namespace

CAddonDllBase::CAddonDllBase(const AddonProps& props) : CAddon(props) {}

CAddonDllBase::CAddonDllBase(const CPluginExtension* ext) : CAddon(ext) {}

// m_bChild makes LoadDll load from a private copy and Destroy delete that copy. m_pProps starts
// null as well, so a child whose library expects a record needs its own SetProps before Create.
CAddonDllBase::CAddonDllBase(const CAddonDllBase& other)
    : CAddon(other), ANNOUNCEMENT::IAnnouncer(other), m_bChild(true)
{}

CAddonDllBase::~CAddonDllBase()
{
  // A failed creation leaves the library loaded; it goes here as well.
  if (m_bInitialized || m_pDll)
    Destroy();
}

// True when the call returned normally. False means it threw, the failure is logged and the
// library is unloaded, so the caller must not go on using it. An UncheckedException passes through
// to the caller instead.
template<class Call>
bool CAddonDllBase::Guarded(const char* context, Call&& call)
{
  try
  {
    call();
    return true;
  }
  catch (...)
  {
    HandleCurrentException(context);
  }
  return false;
}

void CAddonDllBase::HandleCurrentException(const char* context)
{
  try
  {
    // A bare throw raises the exception being handled once more, so that the handlers below can
    // sort it by type.
    throw;
  }
  catch (const VrinCommons::UncheckedException&)
  {
    throw;
  }
  catch (const std::exception& e)
  {
    HandleException(e.what(), context);
  }
  catch (...)
  {
    HandleException("unknown", context);
  }
}

void CAddonDllBase::HandleException(const char* what, const char* context)
{
  m_bInitialized = false;
  // The wrapper object is kept, because Destroy still asks it for the file name of a child's copy.
  if (m_pDll)
    m_pDll->Unload();
  CLog::Log(LOGERROR,
            "ADDON: Dll %s, throws an exception '%s' during %s. Contact developer '%s' with bug "
            "reports",
            Name().c_str(), what, context, Author().c_str());
}

// Finds the file, loads it and lets the library fill its function table. Create and
// LoadDllSettings both call it, and the second call returns at once. True then means only that a
// wrapper exists, which is why LoadDllSettings checks IsDllLoaded as well.
bool CAddonDllBase::LoadDll()
{
  if (m_pDll)
    return true;

  // The descriptor names a file of the add-on's own folder, nothing else.
  if (m_strLibName.empty() || m_strLibName.find_first_of("/\\") != std::string::npos ||
      m_strLibName == "." || m_strLibName == "..")
  {
    CLog::Log(LOGERROR, "ADDON: library '%s' of %s is not a file of its folder",
              m_strLibName.c_str(), ID().c_str());
    return false;
  }

  std::string file;
  if (m_bChild)
  {
    const std::string pattern = "special://temp/" + ID() + "-%03d" +
                                PathUtils::GetExtension(LibPath());
    file = CUtil::GetNextFilename(pattern, 100);
    // All names taken: no private copy, so nothing to load.
    if (file.empty())
    {
      CLog::Log(LOGERROR, "ADDON: no free file name for a child of %s", ID().c_str());
      return false;
    }
    // Created exclusively and private to this user: a file put there by
    // anyone else is never loaded.
    if (!CopyPrivately(Translate(LibPath()), Translate(file)))
    {
      CLog::Log(LOGERROR, "ADDON: could not make the private copy %s", file.c_str());
      return false;
    }
    CLog::Log(LOGNOTICE, "ADDON: Loaded virtual child addon %s", file.c_str());
  }
  else
  {
    file = LibPath();
  }

  // A child's copy was just made, past the file layer and its cache.
  if (!m_bChild && !XFILE::CFile::Exists(file, true))
  {
    // Second place to look: the same relative path under the binary root. With data /usr/share/v/
    // and binaries /usr/lib/v/, the file /usr/share/v/addons/a/a.so becomes
    // /usr/lib/v/addons/a/a.so. The prefix is cut by its length alone, so the translated path has
    // to lie under the data root.
    const std::string data = Translate("special://vrin/");
    const std::string binaries = Translate("special://vrinbin/");
    std::string real = Translate(file);
    // substr throws when its start lies past the end, hence the size test for a path shorter than
    // the root.
    real = binaries + (real.size() >= data.size() ? real.substr(data.size()) : std::string());
    if (!XFILE::CFile::Exists(real, true))
    {
      CLog::Log(LOGERROR, "ADDON: Could not locate %s", m_strLibName.c_str());
      return false;
    }
    file = real;
  }

  m_pDll = MakeDll(file);
  if (!m_pDll->Load())
  {
    // The private copy goes with the failed load: left behind, the copies
    // of failed loads would take every name there is.
    if (m_bChild)
      XFILE::CFile::Delete(file);
    // Without the reset the next LoadDll would take the early return and report success.
    m_pDll.reset();
    CAddonStatusHandler::Report(ID(), ADDON_STATUS_UNKNOWN, "Can't load Dll");
    return false;
  }

  // Zeroed, so an entry the library does not fill stays null.
  m_pTable = std::calloc(1, TableSize());
  if (m_pTable == nullptr)
    return false;
  m_pDll->GetAddonRaw(m_pTable);
  return true;
}

ADDON_STATUS CAddonDllBase::Create()
{
  Destroy();
  ADDON_STATUS status = ADDON_STATUS_UNKNOWN;
  CLog::Log(LOGDEBUG, "ADDON: Dll Initializing - %s", Name().c_str());
  m_bInitialized = false;

  if (!LoadDll() || !CheckAPIVersion())
    return ADDON_STATUS_PERMANENT_FAILURE;

  // The library gets a pointer into this object, so it exists before CreateRaw and is reset in
  // Destroy only after the unload.
  m_pCallbacks = std::make_unique<CAddonCallbacks>(this);
  // If CreateRaw throws, status keeps its starting value ADDON_STATUS_UNKNOWN, and Create answers
  // that.
  Guarded("m_pDll->Create", [&] {
    status = m_pDll->CreateRaw(m_pCallbacks->GetCallbacks(), m_pProps);
    if (status == ADDON_STATUS_OK)
    {
      m_bInitialized = true;
      ANNOUNCEMENT::CAnnouncementManager::GetInstance().AddAnnouncer(this);
      return;
    }
    if (status == ADDON_STATUS_NEED_SETTINGS || status == ADDON_STATUS_NEED_SAVED_SETTINGS)
    {
      // Remembered for Stop, which then reads the settings back from the library before stopping
      // it.
      m_bNeedSavedSettings = status == ADDON_STATUS_NEED_SAVED_SETTINGS;
      status = TransferSettings();
      m_bInitialized = true;
      return;
    }
    CLog::Log(LOGERROR,
              "ADDON: Dll %s - Client returned bad status (%i) from Create and is not usable",
              Name().c_str(), status);
    CAddonStatusHandler::Report(ID(), status, "");
  });
  return status;
}

// The order matters: announcements are cut off first, then the library is destroyed and unloaded,
// then the callbacks and the table it worked with are freed, and the child's file goes last, since
// its name comes from the wrapper.
void CAddonDllBase::Destroy()
{
  ANNOUNCEMENT::CAnnouncementManager::GetInstance().RemoveAnnouncer(this);

  if (m_pDll)
  {
    // If the library's own Destroy throws, the Unload below is skipped, but HandleException has
    // unloaded it by then.
    Guarded("m_pDll->Unload", [&] {
      // After a failure the library is gone already; its entries are too.
      if (m_pDll->IsLoaded())
        m_pDll->Destroy();
      m_pDll->Unload();
    });
  }

  m_pCallbacks.reset();
  std::free(m_pTable);
  m_pTable = nullptr;

  if (m_pDll)
  {
    if (m_bChild)
      XFILE::CFile::Delete(m_pDll->GetFile());
    m_pDll.reset();
    CLog::Log(LOGINFO, "ADDON: Dll Destroyed - %s", Name().c_str());
  }
  m_bInitialized = false;
}

// Reads the library's settings by rising index: round 0 sends the value "0" and gets one setting's
// id and value back in the same buffers, round 1 sends "1", and so on until the end marker or an
// ADDON_STATUS_UNKNOWN answer.
void CAddonDllBase::FetchSavedSettings()
{
  char id[ADDON_SAVED_ID_SIZE] = {};
  char value[ADDON_SAVED_VALUE_SIZE] = {};
  LoadUserSettings();
  for (int i = 0; std::strcmp(id, ADDON_SAVED_END) != 0; ++i)
  {
    // Both buffers are filled anew in each round, because the last answer has overwritten the
    // request.
    std::snprintf(id, sizeof(id), "%s", ADDON_SAVED_SETTINGS_ID);
    std::snprintf(value, sizeof(value), "%i", i);
    const ADDON_STATUS answer = m_pDll->SetSetting(id, value);
    // The library writes both buffers; a missing terminator is cut here.
    id[sizeof(id) - 1] = '\0';
    value[sizeof(value) - 1] = '\0';
    if (answer == ADDON_STATUS_UNKNOWN)
      break;
    if (std::strcmp(id, ADDON_SAVED_END) == 0)
      break;
    UpdateSetting(id, value);
  }
  // The base's save, not this class's own: that one would send the values straight back to the
  // library they came from.
  CAddon::SaveSettings();
}

void CAddonDllBase::Stop()
{
  // One guard covers both steps, so an exception while fetching also skips the stop call.
  Guarded("m_pDll->Stop", [&] {
    if (m_bNeedSavedSettings && IsDllLoaded())
      FetchSavedSettings();
    if (IsDllLoaded())
    {
      m_pDll->Stop();
      CLog::Log(LOGINFO, "ADDON: Dll Stopped - %s", Name().c_str());
    }
  });
}

void CAddonDllBase::Announce(ANNOUNCEMENT::AnnouncementFlag flag, const std::string& sender,
                             const std::string& message, const CVariant& data)
{
  // A failure unloads the library without unregistering the announcer, so announcements can still
  // arrive afterwards.
  if (!IsDllLoaded())
    return;
  Guarded("m_pDll->Announce()", [&] {
    m_pDll->Announce(ANNOUNCEMENT::AnnouncementFlagToString(flag), sender.c_str(), message.c_str(),
                     &data);
  });
}

std::string CAddonDllBase::GetSetting(const std::string& key)
{
  return CAddon::GetSetting(key);
}

void CAddonDllBase::SaveSettings()
{
  CAddon::SaveSettings();
  if (m_bInitialized)
    TransferSettings();
}

TiXmlElement* CAddonDllBase::MakeSetting(TiXmlElement& element, const ADDON_StructSetting& setting)
{
  element.SetValue("setting");
  const char* id = setting.id != nullptr ? setting.id : "";
  const char* label = setting.label != nullptr ? setting.label : "";
  if (setting.type == 1)
  {
    element.SetAttribute("id", id);
    element.SetAttribute("type", "bool");
    element.SetAttribute("label", label);
  }
  else if (setting.type == 2)
  {
    element.SetAttribute("id", id);
    element.SetAttribute("type", "enum");
    element.SetAttribute("label", label);
    // The choices Low and High give "Low|High|". A null choice is left out, so the ones behind it
    // move up: A, null, B gives "A|B|".
    std::string values;
    for (unsigned int i = 0; i < setting.entry_elements; ++i)
    {
      if (setting.entry != nullptr && setting.entry[i] != nullptr)
        values += std::string(setting.entry[i]) + "|";
    }
    element.SetAttribute("values", values);
  }
  return &element;
}

// Turns the library's setting records into the settings XML and then loads the user's values over
// them. A library that reports no usable record falls back to the base's own settings. Once
// m_settingsLoaded is set, the library is not asked again.
bool CAddonDllBase::LoadDllSettings()
{
  if (m_settingsLoaded)
    return true;
  if (!LoadDll())
    return false;

  std::vector<SettingCopy> copies;
  const bool called = IsDllLoaded() && Guarded("m_pDll->GetSettings()", [&] {
                        ADDON_StructSetting** records = nullptr;
                        const unsigned int count = m_pDll->GetSettings(&records);
                        for (unsigned int i = 0; records != nullptr && i < count; ++i)
                        {
                          const ADDON_StructSetting* record = records[i];
                          if (record == nullptr)
                            continue;
                          SettingCopy copy;
                          copy.type = record->type;
                          // hasId and hasLabel keep a null pointer apart from an empty text when
                          // the record is rebuilt below.
                          copy.hasId = record->id != nullptr;
                          copy.id = copy.hasId ? record->id : "";
                          copy.hasLabel = record->label != nullptr;
                          copy.label = copy.hasLabel ? record->label : "";
                          copy.current = record->current;
                          if (record->type == 2 && record->entry != nullptr)
                          {
                            for (unsigned int e = 0; e < record->entry_elements; ++e)
                            {
                              if (record->entry[e] != nullptr)
                                copy.entries.emplace_back(record->entry[e]);
                            }
                          }
                          copies.push_back(std::move(copy));
                        }
                        // The library's records may be gone after this call; what follows works on
                        // the copies alone.
                        m_pDll->FreeSettings();
                      });
  if (!called)
    return false;
  if (copies.empty())
    return CAddon::LoadSettings(false);

  m_addonXmlDoc->Clear();
  TiXmlElement root("settings");
  for (const SettingCopy& copy : copies)
  {
    // Borrowed pointers into the strings of copies, which outlive the loop round. The const_cast
    // only satisfies the C record's char* fields; MakeSetting just reads them.
    std::vector<char*> entries;
    for (const std::string& entry : copy.entries)
      entries.push_back(const_cast<char*>(entry.c_str()));
    ADDON_StructSetting record{};
    record.type = copy.type;
    record.id = copy.hasId ? const_cast<char*>(copy.id.c_str()) : nullptr;
    record.label = copy.hasLabel ? const_cast<char*>(copy.label.c_str()) : nullptr;
    record.current = copy.current;
    record.entry = entries.empty() ? nullptr : entries.data();
    record.entry_elements = static_cast<unsigned int>(entries.size());
    TiXmlElement element("setting");
    // InsertEndChild stores a clone, so the local element may end with the round.
    root.InsertEndChild(*MakeSetting(element, record));
  }
  m_addonXmlDoc->InsertEndChild(root);
  SettingsFromXML(*m_addonXmlDoc, true);
  m_settingsLoaded = true;
  LoadUserSettings();
  return true;
}

// Sends each setting's value to the library in the C type that its XML type calls for, and gathers
// the answers into at most one status report.
ADDON_STATUS CAddonDllBase::TransferSettings()
{
  bool restart = false;
  ADDON_STATUS reported = ADDON_STATUS_OK;

  CLog::Log(LOGDEBUG, "Calling TransferSettings for: %s", Name().c_str());
  LoadDllSettings();

  const TiXmlElement* root = GetSettingsXML();
  if (root == nullptr || !IsDllLoaded())
    return ADDON_STATUS_OK;
  // Settings sit either in category elements or directly under the root; in the second case the
  // root serves as the single category.
  const TiXmlElement* category = root->FirstChildElement("category");
  if (category == nullptr)
    category = root;

  for (; category != nullptr; category = category->NextSiblingElement("category"))
  {
    for (const TiXmlElement* setting = category->FirstChildElement("setting"); setting != nullptr;
         setting = setting->NextSiblingElement("setting"))
    {
      const char* id = setting->Attribute("id");
      const char* typeText = setting->Attribute("type");
      const char* option = setting->Attribute("option");
      if (id == nullptr || typeText == nullptr || *typeText == '\0')
        continue;
      const std::string type = typeText;
      if (type == "sep" || type == "lsep")
        continue;
      const std::string value = GetSetting(id);

      ADDON_STATUS answer = ADDON_STATUS_OK;
      bool called = false;
      if (type == "text" || type == "ipaddress" || type == "video" || type == "audio" ||
          type == "image" || type == "folder" || type == "executable" || type == "file" ||
          type == "action" || type == "date" || type == "time" || type == "select" ||
          type == "addon" || type == "labelenum" || type == "fileenum")
      {
        called = Guarded("m_pDll->SetSetting",
                         [&] { answer = m_pDll->SetSetting(id, value.c_str()); });
      }
      else if (type == "enum" || type == "integer" || type == "rangeofnum")
      {
        // atoi gives 0 for an empty or non-numeric text.
        const int32_t number = std::atoi(value.c_str());
        called = Guarded("m_pDll->SetSetting", [&] { answer = m_pDll->SetSetting(id, &number); });
      }
      else if (type == "bool")
      {
        const bool flag = value == "true";
        called = Guarded("m_pDll->SetSetting", [&] { answer = m_pDll->SetSetting(id, &flag); });
      }
      else if (type == "slider" || type == "number")
      {
        const float number = static_cast<float>(std::atof(value.c_str()));
        if (option != nullptr && TextUtils::EqualsNoCase(option, "int"))
        {
          // floor rounds down, not towards zero: 2.7 is sent as 2 and -2.5 as -3. Without the
          // "int" option the library gets a float instead.
          const int32_t whole = static_cast<int32_t>(std::floor(number));
          called = Guarded("m_pDll->SetSetting", [&] { answer = m_pDll->SetSetting(id, &whole); });
        }
        else
        {
          called = Guarded("m_pDll->SetSetting", [&] { answer = m_pDll->SetSetting(id, &number); });
        }
      }
      else
      {
        CLog::Log(LOGERROR, "Unknown setting type '%s' for %s", type.c_str(), Name().c_str());
        called = Guarded("m_pDll->SetSetting",
                         [&] { answer = m_pDll->SetSetting(id, value.c_str()); });
      }
      // A library that failed is unloaded: nothing more goes to it.
      if (!called)
        return ADDON_STATUS_OK;

      // A restart request outranks other answers, and among the others the last one wins: answers
      // 1 and then 4 report 4, while a 2 anywhere reports 2.
      if (answer == ADDON_STATUS_NEED_RESTART)
        restart = true;
      else if (answer != ADDON_STATUS_OK)
        reported = answer;
    }
  }

  if (restart || reported != ADDON_STATUS_OK)
  {
    CAddonStatusHandler handler(ID(), restart ? ADDON_STATUS_NEED_RESTART : reported, "", true);
  }
  return ADDON_STATUS_OK;
}

} // namespace ADDON
