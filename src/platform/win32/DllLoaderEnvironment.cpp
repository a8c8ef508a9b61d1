/*
 * Keeps a private table of "NAME=value" texts for run-time libraries.
 * InitializeEmulatedEnvironment fills it through dll_putenv, and dll_getenv searches it after
 * bringing the proxy variables up to date. Both work under the table's lock, which has to be
 * recursive because these functions call each other while holding it. Texts handed out stay
 * allocated until FreeEmulatedEnvironment.
 */
#include "platform/win32/DllLoaderEnvironment.h"

#include "core/CriticalSection.h"
#include "core/Environment.h"
#include "core/TextUtils.h"
#include "filesystem/protocols/SpecialProtocol.h"
#include "settings/Settings.h"

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

extern char** environ;

namespace
{

constexpr int kMaxVariables = 100;

struct EnvironmentTable
{
  CCriticalSection lock;
  // One entry more than the limit, so that a full table still ends in null for users of
  // dll_environ.
  char* entries[kMaxVariables + 1] = {};
  // Replaced texts, kept for the pointers dll_getenv handed out.
  std::vector<char*> retired;
};

EnvironmentTable& Table()
{
  // Deliberately not destroyed, so a library calling in while the process exits still finds the
  // table and its lock.
  static EnvironmentTable* table = new EnvironmentTable;
  return *table;
}

bool NameMatches(const char* entry, const std::string& name)
{
  const char* equals = strchr(entry, '=');
  // Comparing lengths first keeps PATH from matching an entry such as PATHEXT=x.
  const size_t length = equals ? static_cast<size_t>(equals - entry) : strlen(entry);
  return length == name.size() && strncasecmp(entry, name.c_str(), length) == 0;
}

bool ProxyInUse(const CSettings& settings)
{
  return settings.IsInitialized() && settings.GetBool(CSettings::SETTING_NETWORK_USEHTTPPROXY) &&
         !settings.GetString(CSettings::SETTING_NETWORK_HTTPPROXYSERVER).empty() &&
         settings.GetInt(CSettings::SETTING_NETWORK_HTTPPROXYPORT) > 0 &&
         settings.GetInt(CSettings::SETTING_NETWORK_HTTPPROXYTYPE) == 0;
}

} // namespace

int dll_putenv(const char* envString)
{
  if (!envString)
    return -1;
  const char* equals = strchr(envString, '=');
  if (!equals)
    return -1;
  std::string name(envString, equals);
  TextUtils::ToUpper(name);
  // equals still points at the "=", so "Path=a" becomes "PATH" followed by "=a".
  const std::string text = name + equals;

  EnvironmentTable& table = Table();
  CScopedLock lock(table.lock);
  for (int i = 0; i < kMaxVariables; ++i)
  {
    char*& entry = table.entries[i];
    // The first free or matching slot is taken. Slots fill from the front and are emptied only all
    // together, so a free slot proves that the name does not follow later.
    if (entry && !NameMatches(entry, name))
      continue;
    // An unchanged text keeps its entry, and so the pointers into it.
    if (entry && text == entry)
      return 0;
    char* copy = static_cast<char*>(malloc(text.size() + 1));
    if (!copy)
      return -1;
    memcpy(copy, text.c_str(), text.size() + 1);
    if (entry)
      table.retired.push_back(entry);
    entry = copy;
    return 0;
  }
  return -1;
}

char* dll_getenv(const char* name)
{
  if (!name)
    return nullptr;
  EnvironmentTable& table = Table();
  CScopedLock lock(table.lock);
  UpdateEmulatedProxyEnvironment();
  for (int i = 0; i < kMaxVariables; ++i)
  {
    char* entry = table.entries[i];
    // dll_putenv stores no text without "=", so strchr finds one here.
    if (entry && NameMatches(entry, name))
      return strchr(entry, '=') + 1;
  }
  return nullptr;
}

char** dll_environ()
{
  return Table().entries;
}

void InitializeEmulatedEnvironment()
{
  for (char** variable = environ; variable && *variable; ++variable)
    dll_putenv(*variable);

  const auto T = [](const char* path) { return CSpecialPaths::TranslatePath(path); };
  const std::string added[] = {
      "OS=win32",
      "PYTHONPATH=" + T("special://vrin/system/python/DLLs") + ";" +
          T("special://vrin/system/python/Lib"),
      "PYTHONHOME=" + T("special://vrin/system/python"),
      "PATH=.;" + T("special://vrin") + ";" + T("special://vrin/system/python"),
      "PYTHONOPTIMIZE=1",
      "TEMP=special://temp/temp",
      "DVDREAD_NOKEYS=1",
      "DVDCSS_METHOD=key",
      "DVDCSS_VERBOSE=3",
      "DVDCSS_CACHE=special://masterprofile/cache",
  };
  // Added after the process variables, so these values replace inherited ones of the same name,
  // PATH for example.
  for (const std::string& variable : added)
    dll_putenv(variable.c_str());
}

void UpdateEmulatedProxyEnvironment()
{
  CScopedLock lock(Table().lock);
  const CSettings& settings = CSettings::Get();
  if (!ProxyInUse(settings))
  {
    // The variables stay in the table with an empty value instead of being removed.
    dll_putenv("HTTP_PROXY=");
    dll_putenv("HTTPS_PROXY=");
    return;
  }

  const std::string address =
      "http://" + settings.GetString(CSettings::SETTING_NETWORK_HTTPPROXYSERVER) +
      TextUtils::Format(":%d", settings.GetInt(CSettings::SETTING_NETWORK_HTTPPROXYPORT));
  CEnvironment::SetVariable("HTTP_PROXY", address, CEnvironment::AddOrReplace);
  CEnvironment::SetVariable("HTTPS_PROXY", address, CEnvironment::AddOrReplace);
}

void FreeEmulatedEnvironment()
{
  EnvironmentTable& table = Table();
  CScopedLock lock(table.lock);
  for (int i = 0; i < kMaxVariables; ++i)
  {
    free(table.entries[i]);
    table.entries[i] = nullptr;
  }
  for (char* text : table.retired)
    free(text);
  table.retired.clear();
}
