/*
 * Fills the C function table through which a binary add-on reaches the log, toasts, its settings,
 * strings, files and folders. The entries are static, so an entry knows its caller only by the
 * opaque handle passed to it, which AddonOf turns into the add-on's library object. Null checks
 * come first, then the work goes to the application's own classes; logging, notifications and
 * settings also run inside Guard, so an exception there does not cross into the add-on. An open
 * file travels as a void pointer to a heap CFile, from OpenFile or OpenFileForWrite until
 * CloseFile deletes it.
 */
#include "addons/binary/AddonCallbacksAddon.h"

#include "addons/Addon.h"
#include "addons/binary/AddonCallbacks.h"
#include "addons/binary/AddonDll.h"
#include "addons/binary/BinaryAddonServices.h"
#include "application/lib/MessengerServices.h"
#include "core/CharsetConverter.h"
#include "core/LocalizedStringServices.h"
#include "core/Log.h"
#include "core/TextUtils.h"
#include "core/VRINTinyXML.h"
#include "dialogs/GUIDialogKaiToast.h"
#include "filesystem/Directory.h"
#include "filesystem/File.h"
#include "filesystem/LocalLinks.h"
#include "items/FileItem.h"
#include "items/FileItemList.h"
#include "network/Network.h"

#include <sys/stat.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <string>

using XFILE::CDirectory;
using XFILE::CFile;

namespace ADDON
{

namespace
{

// Put before the bare entry name in log lines, so "OpenFile" is logged as
// "ADDON::CAddonCallbacksAddon::OpenFile".
constexpr const char* Qualifier = "ADDON::CAddonCallbacksAddon::";

// Takes no add-on, because the handle itself may be the null pointer being reported.
void LogNull(const char* function)
{
  CLog::Log(LOGERROR, "CAddonCallbacksAddon - %s - called with a null pointer",
            (std::string(Qualifier) + function).c_str());
}

// The add-on behind a handle: the root's add-on, reached while its add-on
// library group is registered.
CAddonDllBase* AddonOf(const void* addonData)
{
  // The cast is unchecked: the handle has to be the CAddonCallbacks root and nothing else, or the
  // calls below read foreign memory.
  const auto* root = static_cast<const CAddonCallbacks*>(addonData);
  // Without the group the handle counts as unset, so the callers refuse it just as they refuse
  // null.
  if (root == nullptr || root->GetHelperAddon() == nullptr)
    return nullptr;
  return root->GetAddon();
}

// Dereferences addon, so Guard may only be entered once the caller has checked it for null.
void LogFailure(const char* function, const char* what, CAddonDllBase* addon)
{
  CLog::Log(LOGERROR,
            "CAddonCallbacksAddon - %s - exception '%s' caught in call in add-on '%s'. please "
            "contact the developer of this addon: %s",
            (std::string(Qualifier) + function).c_str(), what, addon->Name().c_str(),
            addon->Author().c_str());
}

// Runs body; a failure is logged with the add-on's author and answers
// failure.
template<class R, class Body>
R Guard(const char* function, CAddonDllBase* addon, R failure, Body&& body)
{
  // Both handlers are needed: the first keeps the text of a standard exception, the second stops
  // anything else that is thrown from unwinding into the add-on's code.
  try
  {
    // R is deduced from the failure argument, so body's result has to convert to it. Entries that
    // return nothing pass 0 and end their body with return 0, and the result is dropped.
    return body();
  }
  catch (const std::exception& e)
  {
    LogFailure(function, e.what(), addon);
  }
  catch (...)
  {
    LogFailure(function, "unknown", addon);
  }
  return failure;
}

// Allocates with strdup, so the result must be released with free, as FreeString does, and not
// with delete. The copy ends at the first zero byte of the text.
char* Copy(const std::string& text)
{
  return strdup(text.c_str());
}

// Valid only for pointers that OpenFile or OpenFileForWrite returned and CloseFile has not yet
// taken; the cast cannot detect any other pointer.
CFile* FileOf(void* file)
{
  return static_cast<CFile*>(file);
}

// Whether the add-on's handle and the file are set; logs otherwise.
bool Usable(const void* addonData, const void* file, const char* function)
{
  // One test covers both pointers, so the log line names the entry but not which of the two was
  // null.
  if (AddonOf(addonData) != nullptr && file != nullptr)
    return true;
  LogNull(function);
  return false;
}

// Rejects a null path only; an empty one passes and is left to the file or directory call to
// answer.
bool UsablePath(const void* addonData, const char* path, const char* function)
{
  return Usable(addonData, path, function);
}

// Shared by CanOpenDirectory and RemoveDirectory, so both see a folder through the same listing
// options.
bool List(const std::string& path, CFileItemList& items)
{
  return CDirectory::GetDirectory(path, items, "", 0, false);
}

} // namespace

// The table belongs to this object, so the pointer GetCallbacks hands out is good only as long as
// the group lives.
CAddonCallbacksAddon::CAddonCallbacksAddon(CAddonDllBase* addon)
    : m_callbacks(std::make_unique<CB_AddOnLib>()), m_addon(addon)
{
  // The entries can be stored as plain function pointers because they are static. An entry added
  // to the shared table has to be assigned here as well before an add-on can reach it.
  CB_AddOnLib& table = *m_callbacks;
  table.AddOnLog = AddOnLog;
  table.QueueNotification = QueueNotification;
  table.WakeOnLan = WakeOnLan;
  table.GetAddonSetting = GetAddonSetting;
  table.UnknownToUTF8 = UnknownToUTF8;
  table.GetLocalizedString = GetLocalizedString;
  table.GetRegionLanguageCode = GetRegionLanguageCode;
  table.FreeString = FreeString;
  table.OpenFile = OpenFile;
  table.OpenFileForWrite = OpenFileForWrite;
  table.ReadFile = ReadFile;
  table.ReadFileString = ReadFileString;
  table.WriteFile = WriteFile;
  table.FlushFile = FlushFile;
  table.SeekFile = SeekFile;
  table.TruncateFile = TruncateFile;
  table.GetFilePosition = GetFilePosition;
  table.GetFileLength = GetFileLength;
  table.CloseFile = CloseFile;
  table.GetFileChunkSize = GetFileChunkSize;
  table.FileExists = FileExists;
  table.StatFile = StatFile;
  table.DeleteFile = DeleteFile;
  table.CanOpenDirectory = CanOpenDirectory;
  table.CreateDirectory = CreateDirectory;
  table.DirectoryExists = DirectoryExists;
  table.RemoveDirectory = RemoveDirectory;
}

CAddonCallbacksAddon::~CAddonCallbacksAddon() = default;

void CAddonCallbacksAddon::AddOnLog(void* addonData, const int32_t loglevel, const char* msg)
{
  // Checked before Guard, since both the body and the failure log use the add-on's name.
  CAddonDllBase* addon = AddonOf(addonData);
  if (addon == nullptr || msg == nullptr)
  {
    LogNull("AddOnLog");
    return;
  }
  Guard("AddOnLog", addon, 0, [&] {
    // Level 0 and any value outside 1 to 4 keep this default, so a message with level 7 or -1 is
    // still logged, as debug.
    int level = LOGDEBUG;
    switch (loglevel)
    {
      case 1:
        level = LOGINFO;
        break;
      case 2:
        level = LOGNOTICE;
        break;
      case 3:
        level = LOGERROR;
        break;
      // Beyond the first four: a fault the add-on handled itself.
      case 4:
        level = LOGWARNING;
        break;
      default:
        break;
    }
    // The message is text, never a format.
    CLog::Log(level, "AddOnLog: %s: %s", addon->Name().c_str(), msg);
    return 0;
  });
}

void CAddonCallbacksAddon::QueueNotification(void* addonData, const int32_t type, const char* msg)
{
  CAddonDllBase* addon = AddonOf(addonData);
  if (addon == nullptr || msg == nullptr)
  {
    LogNull("QueueNotification");
    return;
  }
  Guard("QueueNotification", addon, 0, [&] {
    const std::string function = std::string(Qualifier) + "QueueNotification";
    // Type 0 and unknown types stay an info toast without sound; only 1 (warning) and 2 (error)
    // turn the sound on.
    int toast = CGUIDialogKaiToast::Info;
    bool sound = false;
    // The format is picked from literals in this function and msg is passed as an argument, so
    // percent signs in the add-on's text are not interpreted. Each variant has to keep its three
    // %s in this order: entry, add-on name, message.
    const char* format = "CAddonCallbacksAddon - %s - %s - Info Message : '%s'";
    if (type == 1)
    {
      toast = CGUIDialogKaiToast::Warning;
      sound = true;
      format = "CAddonCallbacksAddon - %s - %s - Warning Message: '%s'";
    }
    else if (type == 2)
    {
      toast = CGUIDialogKaiToast::Error;
      sound = true;
      format = "CAddonCallbacksAddon - %s - %s - Error Message : '%s'";
    }
    CGUIDialogKaiToast::QueueNotification(toast, addon->Name(), msg, 3000, sound, 1000);
    CLog::Log(LOGDEBUG, format, function.c_str(), addon->Name().c_str(), msg);
    return 0;
  });
}

// Has no handle parameter, so the caller is not identified and only the address text is checked
// for null.
bool CAddonCallbacksAddon::WakeOnLan(const char* mac)
{
  if (mac == nullptr)
  {
    LogNull("WakeOnLan");
    return false;
  }
  return CNetwork::WakeOnLan(mac);
}

// Writes the value of one setting into the caller's untyped buffer. The type declared in the
// settings XML, not the caller, decides what is written: a zero-ended text, an int32_t, a float or
// a bool. The add-on must therefore pass a buffer that fits the declared type. On a false answer
// from the checks or the lookup the buffer is left as it was.
bool CAddonCallbacksAddon::GetAddonSetting(void* addonData, const char* settingName,
                                           void* settingValue)
{
  CAddonDllBase* addon = AddonOf(addonData);
  if (addon == nullptr || settingName == nullptr || settingValue == nullptr)
  {
    LogNull("GetAddonSetting");
    return false;
  }
  return Guard("GetAddonSetting", addon, false, [&] {
    const std::string function = std::string(Qualifier) + "GetAddonSetting";
    CLog::Log(LOGDEBUG, "CAddonCallbacksAddon - %s - add-on '%s' requests setting '%s'",
              function.c_str(), addon->Name().c_str(), settingName);

    // The buffer's size is not passed: texts are cut to what the shared
    // header promises the add-on.
    const auto writeText = [settingValue](const std::string& text) {
      // One byte is kept for the terminator: a text of exactly ADDON_SETTING_TEXT_MAX bytes loses
      // its last byte, while one byte less fits whole.
      const size_t length = std::min<size_t>(text.size(), ADDON_SETTING_TEXT_MAX - 1);
      char* out = static_cast<char*>(settingValue);
      std::memcpy(out, text.data(), length);
      out[length] = '\0';
    };
    // A reserved name, not a setting: it answers the add-on's folder, in any letter case, and
    // comes before the reload so that it works for an add-on whose settings cannot be loaded.
    if (TextUtils::EqualsNoCase(settingName, "__addonpath__"))
    {
      writeText(addon->Path());
      return true;
    }
    // Runs on each request, ahead of the lookup, so the XML and the values read below come from
    // the reloaded settings.
    if (!addon->ReloadSettings())
    {
      CLog::Log(LOGERROR, "CAddonCallbacksAddon - %s - could't get settings for add-on '%s'",
                function.c_str(), addon->Name().c_str());
      return false;
    }

    // Set by the visitor below and read after the walk; it is what separates a written value from
    // a name that matched nothing.
    bool found = false;
    // The visitor answers true for an element that does not match and false once a value has been
    // written. Ids are compared with strcmp, so unlike the reserved name they are case-sensitive,
    // and an element without a type is passed over even if its id matches.
    ADDON::ForEachSetting(addon->GetSettingsXML(), [&](const TiXmlElement& setting) {
      const char* id = setting.Attribute("id");
      const char* typeText = setting.Attribute("type");
      if (id == nullptr || std::strcmp(id, settingName) != 0 || typeText == nullptr ||
          *typeText == '\0')
        return true;
      const std::string type = typeText;
      const std::string value = addon->GetSetting(id);
      // Assumed for the known types and taken back in the last branch, so a setting of an unlisted
      // type ends in the "can't find setting" line.
      found = true;
      if (type == "text" || type == "ipaddress" || type == "folder" || type == "action" ||
          type == "music" || type == "pictures" || type == "programs" || type == "fileenum" ||
          type == "file" || type == "labelenum")
        writeText(value);
      else if (type == "number" || type == "enum")
      {
        // atoi reads leading digits and gives 0 when there are none: "12" gives 12, an empty value
        // gives 0. memcpy is used because the buffer comes as void* and need not be aligned for an
        // int.
        const int32_t number = std::atoi(value.c_str());
        std::memcpy(settingValue, &number, sizeof(number));
      }
      else if (type == "bool")
        *static_cast<bool*>(settingValue) = value == "true";
      else if (type == "slider")
      {
        // A slider is written as int32_t only when its option is "int"; any other option, or none,
        // gives a float. The value "5" is thus stored as the integer 5 or as 5.0f, and the add-on
        // has to read the matching type.
        const char* option = setting.Attribute("option");
        if (option != nullptr && TextUtils::EqualsNoCase(option, "int"))
        {
          const int32_t number = std::atoi(value.c_str());
          std::memcpy(settingValue, &number, sizeof(number));
        }
        else
        {
          const float number = static_cast<float>(std::atof(value.c_str()));
          std::memcpy(settingValue, &number, sizeof(number));
        }
      }
      else
        found = false;
      return !found;
    });
    if (found)
      return true;
    CLog::Log(LOGERROR, "CAddonCallbacksAddon - %s - can't find setting '%s' in '%s'",
              function.c_str(), settingName, addon->Name().c_str());
    return false;
  });
}

// Needs no handle. Null input yields an allocated empty string rather than null, so the caller can
// pass the result to FreeString in either case.
char* CAddonCallbacksAddon::UnknownToUTF8(const char* sourceDest)
{
  if (sourceDest == nullptr)
    return Copy("");
  std::string text;
  CCharsetConverter::UnknownToUtf8(sourceDest, text);
  return Copy(text);
}

// Picks the string table by id. 30000 to 30999 and 32000 to 32999 are looked up in the add-on's
// own strings, the rest in the application's: 30005 asks the add-on, 31000 and 33000 do not.
// Answers null, which the add-on must expect, for an unusable handle or while the messenger
// service is stopping.
char* CAddonCallbacksAddon::GetLocalizedString(const void* addonData, long dwCode)
{
  CAddonDllBase* addon = AddonOf(addonData);
  if (addon == nullptr || GetServices<MIVO::MESSAGING::MessengerServices>()->isStopping())
    return nullptr;
  std::string text;
  if ((dwCode >= 30000 && dwCode <= 30999) || (dwCode >= 32000 && dwCode <= 32999))
    text = addon->GetString(static_cast<uint32_t>(dwCode));
  else
    text = GetServices<LocalizedStringServices>()->getLocalizedString(
        static_cast<uint32_t>(dwCode));
  return Copy(text);
}

// The copy belongs to the caller and goes back through FreeString.
char* CAddonCallbacksAddon::GetRegionLanguageCode(const void* addonData)
{
  if (AddonOf(addonData) == nullptr)
    return nullptr;
  return Copy(GetServices<BinaryAddonServices>()->getRegionLanguageCode());
}

// The counterpart of Copy: the memory came from strdup, so it has to go to free. Null is accepted,
// as free ignores it, and the handle plays no part.
void CAddonCallbacksAddon::FreeString(const void* /*addonData*/, char* str)
{
  std::free(str);
}

// On success the caller owns the CFile behind the returned pointer and has to end it with
// CloseFile.
void* CAddonCallbacksAddon::OpenFile(const void* addonData, const char* strFileName,
                                     unsigned int flags)
{
  if (!UsablePath(addonData, strFileName, "OpenFile"))
    return nullptr;
  auto* file = new CFile;
  if (file->Open(strFileName, flags))
    return file;
  // A file that did not open is never handed out, so it is deleted here; null is the only sign of
  // failure the add-on gets.
  delete file;
  return nullptr;
}

// Same ownership as OpenFile: the result goes back through CloseFile, and a failed open leaves
// nothing allocated.
void* CAddonCallbacksAddon::OpenFileForWrite(const void* addonData, const char* strFileName,
                                             bool bOverWrite)
{
  if (!UsablePath(addonData, strFileName, "OpenFileForWrite"))
    return nullptr;
  auto* file = new CFile;
  if (file->OpenForWrite(strFileName, bOverWrite))
    return file;
  delete file;
  return nullptr;
}

// A null buffer answers 0 without a log line, because Usable looks only at the handle and the
// file. 0 is thus also the answer to a refused call, not just to a read that delivered nothing.
int32_t CAddonCallbacksAddon::ReadFile(const void* addonData, void* file, void* lpBuf,
                                       uint32_t uiBufSize)
{
  if (!Usable(addonData, file, "ReadFile") || lpBuf == nullptr)
    return 0;
  return static_cast<int32_t>(FileOf(file)->Read(lpBuf, uiBufSize));
}

bool CAddonCallbacksAddon::ReadFileString(const void* addonData, void* file, char* szLine,
                                          int32_t iLineLength)
{
  if (!Usable(addonData, file, "ReadFileString") || szLine == nullptr)
    return false;
  return FileOf(file)->ReadString(szLine, iLineLength);
}

// A refused call answers -1 here, unlike ReadFile, so it differs from a write of zero bytes.
int32_t CAddonCallbacksAddon::WriteFile(const void* addonData, void* file, const void* lpBuf,
                                        uint32_t uiBufSize)
{
  if (!Usable(addonData, file, "WriteFile") || lpBuf == nullptr)
    return -1;
  return static_cast<int32_t>(FileOf(file)->Write(lpBuf, uiBufSize));
}

void CAddonCallbacksAddon::FlushFile(const void* addonData, void* file)
{
  if (Usable(addonData, file, "FlushFile"))
    FileOf(file)->Flush();
}

// The offset and whence go to CFile unchanged. A refused call answers 0, which looks the same as a
// seek to the start.
int64_t CAddonCallbacksAddon::SeekFile(const void* addonData, void* file, int64_t iFilePosition,
                                       int32_t iWhence)
{
  if (!Usable(addonData, file, "SeekFile"))
    return 0;
  return FileOf(file)->Seek(iFilePosition, iWhence);
}

int32_t CAddonCallbacksAddon::TruncateFile(const void* addonData, void* file, int64_t iSize)
{
  if (!Usable(addonData, file, "TruncateFile"))
    return 0;
  return FileOf(file)->Truncate(iSize);
}

int64_t CAddonCallbacksAddon::GetFilePosition(const void* addonData, void* file)
{
  if (!Usable(addonData, file, "GetFilePosition"))
    return 0;
  return FileOf(file)->GetPosition();
}

int64_t CAddonCallbacksAddon::GetFileLength(const void* addonData, void* file)
{
  if (!Usable(addonData, file, "GetFileLength"))
    return 0;
  return FileOf(file)->GetLength();
}

// Ends the life of the pointer: after this call the add-on must not pass it to any entry again,
// including this one.
void CAddonCallbacksAddon::CloseFile(const void* addonData, void* file)
{
  if (!Usable(addonData, file, "CloseFile"))
    return;
  FileOf(file)->Close();
  delete FileOf(file);
}

int32_t CAddonCallbacksAddon::GetFileChunkSize(const void* addonData, void* file)
{
  if (!Usable(addonData, file, "GetFileChunkSize"))
    return 0;
  return FileOf(file)->GetChunkSize();
}

bool CAddonCallbacksAddon::FileExists(const void* addonData, const char* strFileName,
                                      bool bUseCache)
{
  if (!UsablePath(addonData, strFileName, "FileExists"))
    return false;
  return CFile::Exists(strFileName, bUseCache);
}

// The buffer is written as the application's struct stat, so the add-on has to supply one of the
// same layout.
int32_t CAddonCallbacksAddon::StatFile(const void* addonData, const char* strFileName, void* buffer)
{
  if (!UsablePath(addonData, strFileName, "StatFile") || buffer == nullptr)
    return -1;
  return CFile::Stat(strFileName, static_cast<struct stat*>(buffer));
}

bool CAddonCallbacksAddon::DeleteFile(const void* addonData, const char* strFileName)
{
  if (!UsablePath(addonData, strFileName, "DeleteFile"))
    return false;
  return CFile::Delete(strFileName);
}

// Opens the folder by listing it in full and dropping the items, so the cost grows with the number
// of entries.
bool CAddonCallbacksAddon::CanOpenDirectory(const void* addonData, const char* strURL)
{
  if (!UsablePath(addonData, strURL, "CanOpenDirectory"))
    return false;
  CFileItemList items;
  return List(strURL, items);
}

bool CAddonCallbacksAddon::CreateDirectory(const void* addonData, const char* strPath)
{
  if (!UsablePath(addonData, strPath, "CreateDirectory"))
    return false;
  return CDirectory::Create(strPath);
}

bool CAddonCallbacksAddon::DirectoryExists(const void* addonData, const char* strPath)
{
  if (!UsablePath(addonData, strPath, "DirectoryExists"))
    return false;
  return CDirectory::Exists(strPath, true);
}

// Empties the folder before removing it. Only the entries of the folder itself are passed to
// CFile::Delete; there is no descent into subfolders.
bool CAddonCallbacksAddon::RemoveDirectory(const void* addonData, const char* strPath)
{
  if (!UsablePath(addonData, strPath, "RemoveDirectory"))
    return false;
  // Listing a link lists the folder it points to: its files stay.
  if (XFILE::IsLocalLink(strPath))
  {
    CLog::Log(LOGERROR, "CAddonCallbacksAddon::RemoveDirectory: %s is a link, not emptied",
              strPath);
    return false;
  }
  CFileItemList items;
  // A failed listing does not end the call, and the results of the deletes are not looked at. The
  // answer comes from the final Remove alone.
  if (List(strPath, items))
  {
    for (int i = 0; i < items.Size(); ++i)
      CFile::Delete(items[i]->GetPath());
  }
  return CDirectory::Remove(strPath);
}

} // namespace ADDON
