#pragma once

#include "core/Event.h"
#include "filesystem/IDirectory.h"
#include "filesystem/protocols/AddonServices.h"

#include <atomic>
#include <memory>
#include <string>

class CFileItem;
class CFileItemList;

namespace XFILE
{

// plugin://<add-on id>/<path>?<query>: a listing, or a playable item, made by
// running the plug-in's script, which reports back through the static
// callbacks below with the handle it was given. The requesting thread waits
// in 20 ms slices, giving up the GUI lock meanwhile, until the script ends
// its directory, resolves, exits or is cancelled.
class CPluginDirectory : public IDirectory
{
public:
  // Poll slice, progress-dialog delay (resolve only) and the time a
  // cancelled script gets to end by itself before it is stopped.
  static constexpr unsigned PollSliceMs = 20;
  static constexpr unsigned ProgressDialogDelayMs = 1500;
  static constexpr unsigned CancelGraceMs = 1000;

  CPluginDirectory();
  ~CPluginDirectory() override;

  bool GetDirectory(const CURL& url, CFileItemList& items) override;
  // Items received in percent of the total the script announced; 0 before
  // it announced one. Not capped.
  float GetProgress() const override;
  void CancelDirectory() override;
  bool Exists(const CURL& url) override;
  bool AllowAll() const override { return true; }

  // Starts the plug-in with the handle -1 and waits for nothing; true when
  // the script was started.
  static bool RunScriptWithParams(const std::string& path);
  // Runs the plug-in for path in resolve mode and, on success, turns item
  // into the playable item the script returned.
  static bool ResolveItem(const std::string& path, CFileItem& item);

  // The script module's calls, on the script's thread. An unknown handle is
  // logged and ignored.
  static bool AddItem(int handle, const CFileItem* item, int totalItems);
  static bool AddItems(int handle, const CFileItemList* items, int totalItems);
  static void EndOfDirectory(int handle, bool success, bool replaceListing, bool cacheToDisc);
  static void AddSortMethod(int handle, int sortMethod, const std::string& label2Mask);
  static std::string GetSetting(int handle, const std::string& key);
  static void SetSetting(int handle, const std::string& key, const std::string& value);
  static void SetContent(int handle, const std::string& content);
  static void SetProperty(int handle, const std::string& key, const std::string& value);
  static void SetResolvedUrl(int handle, bool success, const CFileItem* resultItem);

private:
  bool StartScript(const std::string& path, bool retrievingDir);
  bool WaitOnScriptResult(const std::string& scriptPath, int scriptId,
                          const std::string& scriptName, bool retrievingDir);

  static int GetNewHandle(CPluginDirectory* directory);
  static void RemoveHandle(int handle);
  // Under the handle lock.
  static CPluginDirectory* DirectoryFromHandle(int handle);

  AddonRecordPtr m_addon;
  std::unique_ptr<CFileItemList> m_listItems;
  std::unique_ptr<CFileItem> m_fileResult;
  CEvent m_fetchComplete;
  std::atomic<bool> m_cancelled{false};
  std::atomic<bool> m_success{false};
  std::atomic<int> m_totalItems{0};
};

} // namespace XFILE
