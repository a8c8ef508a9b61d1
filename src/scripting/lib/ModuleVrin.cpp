#include "scripting/lib/ModuleVrin.h"

#include "application/lib/ApplicationMessenger.h"
#include "audio/engine/AEEngineAccess.h"
#include "commands/CallerRule.h"
#include "core/LanguageCodes.h"
#include "core/Log.h"
#include "core/ServiceStore.h"
#include "core/TextUtils.h"
#include "core/Util.h"
#include "filesystem/File.h"
#include "filesystem/protocols/SpecialProtocol.h"
#include "filesystem/util/Util.h"
#include "gui/GraphicContext.h"
#include "gui/InfoLabelText.h"
#include "gui/LocalizeStrings.h"
#include "gui/engine/GUIAudioManager.h"
#include "gui/engine/GUIWindowManager.h"
#include "gui/info/GUIInfoManager.h"
#include "gui/lib/WindowIDs.h"
#include "jsonrpc/lib/RpcCore.h"
#include "network/Network.h"
#include "network/NetworkInstance.h"
#include "paths/PathUtils.h"
#include "paths/URL.h"
#include "platform/win32/MediaManager.h"
#include "rendering/gui/TextureManager.h"
#include "scripting/lib/AddOnTransport.h"
#include "scripting/lib/LanguageHook.h"
#include "scripting/lib/ScriptApiServices.h"
#include "settings/AdvancedSettings.h"
#include "settings/Settings.h"

#include <algorithm>
#include <chrono>
#include <cstring>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

namespace VRINAddon::vrin
{
namespace
{
using namespace MIVO::MESSAGING;

constexpr int Iso6391 = 0;
constexpr int Iso6392 = 1;
constexpr int EnglishName = 2;

std::string Text(const char* text)
{
  return text ? text : "";
}

// The URL tokens of a text with their user details replaced.
std::string RedactUrls(const std::string& text)
{
  if (text.find("://") == std::string::npos)
    return text;
  std::string result;
  result.reserve(text.size());
  size_t pos = 0;
  while (pos < text.size())
  {
    const size_t end = std::min(text.find_first_of(" \t\r\n\"'<>", pos), text.size());
    const std::string token = text.substr(pos, end - pos);
    const size_t scheme = token.find("://");
    if (scheme != std::string::npos && token.find('@', scheme) != std::string::npos)
      result += CURL::GetRedacted(token);
    else
      result += token;
    if (end < text.size())
      result += text[end];
    pos = end + 1;
  }
  return result;
}

std::string LanguageCode(const std::string& text, int format)
{
  std::string code;
  if (format == Iso6391)
    CLanguageCodes::GetInstance().ConvertToISO6391(text, code);
  else if (format == Iso6392)
    CLanguageCodes::GetInstance().ConvertToISO6392(text, code);
  return code;
}
} // namespace

void log(const char* message, int level)
{
  if (level < LOGDEBUG || level > LOGNONE)
    level = LOGNOTICE;
  // Only the bounded head is copied, redacted and formatted.
  const char* text = message ? message : "";
  const size_t length = std::strlen(text);
  std::string line = RedactUrls(std::string(text, std::min(length, MaxLogMessage)));
  if (length > MaxLogMessage)
    line += TextUtils::Format(" [%zu more bytes]", length - MaxLogMessage);
  CLog::Log(level, "%s", line.c_str());
}

void shutdown()
{
  CAppMessenger::Get().PostMsg(AppMsgShutdown);
}

void restart()
{
  CAppMessenger::Get().PostMsg(AppMsgReboot);
}

void executescript(const char* script)
{
  if (!script)
    return;
  // A thread that answers a client (a web page) runs code only as the
  // client may: through the command, which asks the caller rule.
  if (CCallerRule::Current().IsClient())
  {
    executebuiltin(("RunScript(" + std::string(script) + ")").c_str(), false);
    return;
  }
  CAppMessenger::Get().PostMsg(AppMsgRunScript, -1, -1, nullptr, script);
}

void executebuiltin(const char* function, bool wait)
{
  if (!function)
    return;
  // The command runs for whom this thread works.
  std::vector<std::string> caller = CCallerRule::Current().AsWords();
  if (!wait)
  {
    CAppMessenger::Get().PostMsg(
        AppMessage(AppMsgExecuteBuiltIn, -1, -1, nullptr, function, std::move(caller)));
    return;
  }
  // Waiting with the interpreter lock held would deadlock with a main
  // thread that takes it to stop this script.
  CBlockingCallGuard guard;
  CAppMessenger::Get().SendMsg(AppMsgExecuteBuiltIn, -1, -1, nullptr, function, std::move(caller));
}

std::string executeJSONRPC(const char* request)
{
  if (!request)
    return "";
  CBlockingCallGuard guard;
  CAddOnTransport transport;
  CAddOnTransport::CAddOnClient client;
  return JSONRPC::CRpcCore::HandleRequest(request, &transport, &client);
}

void sleep(long milliseconds)
{
  const unsigned total = static_cast<unsigned>(milliseconds);
  const bool forever = total == 0xFFFFFFFFu;
  // Each slice sleeps at least its length, so counting the slices off the
  // time asked for never wakes early, and a slow wake-up (a loaded machine)
  // does not change how often the callbacks get their turn.
  unsigned remaining = total;
  while (forever || remaining > 0)
  {
    const unsigned slice = forever ? 100u : std::min(100u, remaining);
    {
      CBlockingCallGuard guard;
      std::this_thread::sleep_for(std::chrono::milliseconds(slice));
    }
    if (!forever)
      remaining -= slice;
    if (CLanguageHook* hook = ThreadHook())
      hook->RunPendingCalls();
  }
}

std::string getLocalizedString(int id)
{
  if (id < 0)
    return "";
  return CLocalizeStrings::GetApplicationStrings().Get(static_cast<uint32_t>(id));
}

std::string getSkinDir()
{
  return CSettings::Get().GetString(CSettings::SETTING_LOOKANDFEEL_SKIN);
}

std::string getLanguage(int format, bool region)
{
  const ScriptRegionInfo info = GetServices<ScriptApiServices>()->currentRegion();
  const std::string& language = info.languageName;
  if (format == EnglishName)
    return region ? language + "-" + info.regionName : language;
  if (format != Iso6391 && format != Iso6392)
    return "";
  std::string result = LanguageCode(language, format);
  if (region)
    result += "-" + LanguageCode(info.regionLocale, format);
  return result;
}

std::string getIPAddress()
{
  std::shared_ptr<CNetwork> network = NETWORK::GetNetwork();
  if (network)
    if (NetworkInterfacePtr interface = network->GetFirstConnectedInterface())
      return interface->GetCurrentIPAddress();
  return "127.0.0.1";
}

long getDVDState()
{
  return CMediaManager::GetInstance().GetDriveStatus();
}

long getFreeMem()
{
  std::ifstream meminfo("/proc/meminfo");
  std::string key;
  long long kilobytes = 0;
  std::string unit;
  while (meminfo >> key >> kilobytes >> unit)
    if (key == "MemAvailable:")
      return static_cast<long>(static_cast<int>(kilobytes >> 10));
  return 0;
}

// The info manager reads windows under the GUI lock, which the main thread
// holds while it may take this script's interpreter lock to stop it: the
// interpreter lock is let go first.
std::string getInfoLabel(const char* info)
{
  if (!info)
    return "";
  CBlockingCallGuard guard;
  CGUIInfoManager& manager = CGUIInfoManager::GetInstance();
  const int id = manager.TranslateString(info);
  if (id)
    return manager.GetLabel(id, 0);
  return CInfoLabelText::GetLabelFromString(info, 0);
}

std::string getInfoImage(const char* info)
{
  if (!info)
    return "";
  CBlockingCallGuard guard;
  CGUIInfoManager& manager = CGUIInfoManager::GetInstance();
  return manager.GetImage(manager.TranslateString(info), WindowInvalid);
}

void playSFX(const char* filename, bool useCached)
{
  if (!filename)
    return;
  if (XFILE::CFile::Exists(filename, true))
    CGUIAudioManager::GetInstance().PlayScriptSound(filename, useCached);
}

void stopSFX()
{
  CBlockingCallGuard guard;
  CGUIAudioManager::GetInstance().StopSounds();
}

void enableNavSounds(bool yesNo)
{
  CGUIAudioManager::GetInstance().Enable(yesNo);
}

bool getCondVisibility(const char* condition)
{
  if (!condition)
    return false;
  CBlockingCallGuard guard;
  CGraphicContext* context = CGraphicContext::Created();
  auto evaluate = [condition] {
    CGUIWindowManager& windows = CGUIWindowManager::GetInstance();
    int window = windows.GetTopMostModalDialogID();
    if (window == WindowInvalid)
      window = windows.GetActiveWindow();
    return CGUIInfoManager::GetInstance().EvaluateBool(condition, window);
  };
  if (!context)
    return evaluate();
  CScopedLock lock(*context);
  return evaluate();
}

int getGlobalIdleTime()
{
  return GetServices<ScriptApiServices>()->globalIdleTime();
}

unsigned int ThumbHash(const std::string& text)
{
  unsigned int crc = 0xFFFFFFFFu;
  for (unsigned char byte : text)
  {
    crc ^= static_cast<unsigned int>(byte) << 24;
    for (int bit = 0; bit < 8; ++bit)
      crc = (crc & 0x80000000u) ? (crc << 1) ^ 0x04C11DB7u : crc << 1;
  }
  return crc;
}

std::string getCacheThumbName(const std::string& path)
{
  std::string lower = path;
  TextUtils::ToLower(lower);
  return TextUtils::Format("%08x.tbn", ThumbHash(lower));
}

std::string makeLegalFilename(const std::string& filename, bool)
{
  return CUtil::MakeLegalPath(filename, CUtil::LegalWin32Compat);
}

std::string translatePath(const std::string& path)
{
  return CSpecialPaths::TranslatePath(path);
}

std::pair<std::string, std::string> getCleanMovieTitle(const std::string& path, bool usefoldername)
{
  std::string name;
  if (usefoldername)
  {
    std::string folder = PathUtils::GetDirectory(path);
    PathUtils::RemoveSlashAtEnd(folder);
    name = PathUtils::GetFileName(folder);
  }
  if (name.empty())
    name = PathUtils::GetFileName(path);
  std::string title;
  std::string titleAndYear;
  std::string year;
  CUtil::CleanString(name, title, titleAndYear, year, usefoldername, true);
  return {title, year};
}

std::string validatePath(const std::string& path)
{
  return CUtil::ValidatePath(path, true);
}

std::string getRegion(const char* id)
{
  const std::string key = Text(id);
  const ScriptRegionInfo info = GetServices<ScriptApiServices>()->currentRegion();
  auto replaced = [](std::string text,
                     std::initializer_list<std::pair<const char*, const char*>> pairs) {
    for (const auto& [from, to] : pairs)
      TextUtils::Replace(text, from, to);
    return text;
  };
  if (TextUtils::EqualsNoCase(key, "datelong"))
    return replaced(info.dateLong, {{"DDDD", "%A"}, {"MMMM", "%B"}, {"D", "%d"}, {"YYYY", "%Y"}});
  if (TextUtils::EqualsNoCase(key, "dateshort"))
    return replaced(info.dateShort,
                    {{"MM", "%m"}, {"DD", "%d"}, {"M", "%#m"}, {"D", "%#d"}, {"YYYY", "%Y"}});
  if (TextUtils::EqualsNoCase(key, "tempunit"))
    return info.temperatureUnit;
  if (TextUtils::EqualsNoCase(key, "speedunit"))
    return info.speedUnit;
  if (TextUtils::EqualsNoCase(key, "time"))
    return replaced(info.time,
                    {{"H", "%H"}, {"h", "%I"}, {"mm", "%M"}, {"ss", "%S"}, {"xx", "%p"}});
  if (TextUtils::EqualsNoCase(key, "meridiem"))
  {
    if (info.use24HourClock)
      return "/";
    const CLocalizeStrings& strings = CLocalizeStrings::GetApplicationStrings();
    return strings.Get(378) + "/" + strings.Get(379);
  }
  return "";
}

std::string getSupportedMedia(const char* mediaType)
{
  const std::string kind = Text(mediaType);
  const CAdvancedSettings& settings = CAdvancedSettings::GetInstance();
  if (TextUtils::EqualsNoCase(kind, "video"))
    return settings.videoExtensions;
  if (TextUtils::EqualsNoCase(kind, "music"))
    return settings.GetMusicExtensions();
  if (TextUtils::EqualsNoCase(kind, "picture"))
    return settings.pictureExtensions;
  return "";
}

bool skinHasImage(const char* image)
{
  return CGUITextureManager::GetInstance().HasTexture(Text(image));
}

bool startServer(int iTyp, bool bStart, bool)
{
  CBlockingCallGuard guard;
  const char* setting = nullptr;
  switch (iTyp)
  {
    case 1:
      setting = "services.webserver";
      break;
    case 2:
      setting = "services.airplay";
      break;
    case 3:
    case 6:
      setting = "services.esenabled";
      break;
    case 4:
      setting = "services.upnprenderer";
      break;
    case 5:
      setting = "services.upnpserver";
      break;
    case 7:
      setting = "services.zeroconf";
      break;
    default:
      break;
  }
  CSettings& settings = CSettings::Get();
  const bool set = setting && settings.SetBool(setting, bStart);
  settings.Save();
  return set;
}

void audioSuspend()
{
  if (CAEEngineAccess::GetEngine())
    CAEEngineAccess::SuspendEngine();
}

void audioResume()
{
  if (CAEEngineAccess::GetEngine())
    CAEEngineAccess::ResumeEngine();
}

std::string convertLanguage(const char* language, int format)
{
  const std::string text = Text(language);
  if (format == Iso6391 || format == Iso6392)
    return LanguageCode(text, format);
  if (format != EnglishName)
    return "";
  std::string name;
  if (CLanguageCodes::GetInstance().Lookup(text, name) && !name.empty())
    return name;
  const std::string code = LanguageCode(text, Iso6392);
  if (!code.empty())
    CLanguageCodes::GetInstance().Lookup(code, name);
  return name;
}

} // namespace VRINAddon::vrin
