#pragma once

#include <string>
#include <vector>

class CCriticalSection;
class CFileItem;
class CFileItemList;
class CURL;

namespace XFILE
{

struct CDirectoryEntry;

// The busy dialog (window 10138) as a background listing drives it. All calls
// come from the GUI thread; SetProgress and IsCanceled with the GUI lock held.
class IBusyDialog
{
public:
  virtual ~IBusyDialog() = default;
  // Opens the dialog with an empty parameter.
  virtual void Open() = 0;
  // The listing's progress as its implementation reports it; only values above 0.
  virtual void SetProgress(float progress) = 0;
  // The user asked to cancel.
  virtual bool IsCanceled() const = 0;
  // Not forced, no next window, with sound; returns once closed.
  virtual void Close() = 0;
};

// The static entry point through which the whole system lists, creates, tests
// and removes folders of any protocol. A listing passes path substitution, the
// directory factory, the directory cache and the protocol (on the GUI thread in
// a background job behind the busy dialog), then the extension mask, the hidden
// filter and the turning of archive and playlist files into folders; results
// carry the caller's own paths. No exception of an implementation reaches the
// caller. Any thread may call.
class CDirectory
{
public:
  CDirectory() = delete;

  class CListingHints
  {
  public:
    // Extension mask, in any case, with or without the final "|".
    std::string mask;
    // LIST_* flags (filesystem/IDirectory.h).
    int flags = 0;
  };

  // How long a GUI-thread listing runs before the busy dialog shows, and how
  // often the dialog is polled afterwards.
  static constexpr unsigned BusyDialogDelayMs = 500;
  static constexpr unsigned BusyDialogPollMs = 10;

  static bool GetDirectory(const std::string& strPath, CFileItemList& items,
                           const std::string& strMask = "", int flags = 0,
                           bool allowThreads = false);
  // Never lists in the background.
  static bool GetDirectory(const CURL& url, CFileItemList& items, const std::string& strMask = "",
                           int flags = 0);
  static bool GetDirectory(const std::string& strPath, CFileItemList& items,
                           const CListingHints& hints, bool allowThreads = false);
  static bool GetDirectory(const CURL& url, CFileItemList& items, const CListingHints& hints,
                           bool allowThreads = false);

  // The entries GetDirectory would hand out for the folder with these
  // hints, names, sizes and dates without items, for callers that need no
  // more (a scan checking whether a folder changed). Reads no stored
  // listing. False, with no entries, where only items would be exact: a
  // folder of a protocol that lists items only, a substituted path, a file
  // that may open as a folder, or a listing that failed; GetDirectory then
  // lists it.
  static bool GetEntries(const std::string& strPath, const CListingHints& hints,
                         std::vector<CDirectoryEntry>& entries);

  static bool Create(const CURL& url);
  static bool Create(const std::string& path);
  static bool Exists(const CURL& url, bool bUseCache = true);
  static bool Exists(const std::string& strPath, bool bUseCache = true);
  static bool Remove(const CURL& url);
  static bool Remove(const std::string& strDirectory);

  // Turns archive and playlist files of the list into folders; files that
  // turn out to be empty archives or later volumes are removed.
  static void FilterFileDirectories(CFileItemList& items, const std::string& mask);

private:
  // FilterFileDirectories for the items at the candidate positions, in order.
  static void OpenFileFolders(CFileItemList& items, const std::vector<int>& candidates,
                              const std::string& mask);
};

} // namespace XFILE
