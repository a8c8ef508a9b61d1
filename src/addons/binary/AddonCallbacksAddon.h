#pragma once

#include "addons/binary/AddonInterface.h"

#include <memory>

namespace ADDON
{

class CAddonDllBase;

// The add-on library group: logging, notifications, the add-on's settings
// and strings, character conversion, files and folders. Every entry first
// checks its handle and pointers and answers null, false, 0 or -1 after an
// ERROR line naming it. Texts handed out are copies from the C heap that the
// add-on gives back through FreeString. File entries go through the file
// and directory front objects, so they take the paths a script could.
// Called on any thread of the add-on; no lock of its own.
class CAddonCallbacksAddon
{
public:
  explicit CAddonCallbacksAddon(CAddonDllBase* addon);
  ~CAddonCallbacksAddon();
  CAddonCallbacksAddon(const CAddonCallbacksAddon&) = delete;
  CAddonCallbacksAddon& operator=(const CAddonCallbacksAddon&) = delete;

  CB_AddOnLib* GetCallbacks() { return m_callbacks.get(); }

  static void AddOnLog(void* addonData, const int32_t loglevel, const char* msg);
  static void QueueNotification(void* addonData, const int32_t type, const char* msg);
  static bool WakeOnLan(const char* mac);
  static bool GetAddonSetting(void* addonData, const char* settingName, void* settingValue);
  static char* UnknownToUTF8(const char* sourceDest);
  static char* GetLocalizedString(const void* addonData, long dwCode);
  static char* GetRegionLanguageCode(const void* addonData);
  static void FreeString(const void* addonData, char* str);

  static void* OpenFile(const void* addonData, const char* strFileName, unsigned int flags);
  static void* OpenFileForWrite(const void* addonData, const char* strFileName, bool bOverWrite);
  static int32_t ReadFile(const void* addonData, void* file, void* lpBuf, uint32_t uiBufSize);
  static bool ReadFileString(const void* addonData, void* file, char* szLine, int32_t iLineLength);
  static int32_t WriteFile(const void* addonData, void* file, const void* lpBuf,
                           uint32_t uiBufSize);
  static void FlushFile(const void* addonData, void* file);
  static int64_t SeekFile(const void* addonData, void* file, int64_t iFilePosition,
                          int32_t iWhence);
  static int32_t TruncateFile(const void* addonData, void* file, int64_t iSize);
  static int64_t GetFilePosition(const void* addonData, void* file);
  static int64_t GetFileLength(const void* addonData, void* file);
  static void CloseFile(const void* addonData, void* file);
  static int32_t GetFileChunkSize(const void* addonData, void* file);
  static bool FileExists(const void* addonData, const char* strFileName, bool bUseCache);
  static int32_t StatFile(const void* addonData, const char* strFileName, void* buffer);
  static bool DeleteFile(const void* addonData, const char* strFileName);
  static bool CanOpenDirectory(const void* addonData, const char* strURL);
  static bool CreateDirectory(const void* addonData, const char* strPath);
  static bool DirectoryExists(const void* addonData, const char* strPath);
  static bool RemoveDirectory(const void* addonData, const char* strPath);

private:
  std::unique_ptr<CB_AddOnLib> m_callbacks;
  CAddonDllBase* m_addon;
};

} // namespace ADDON
