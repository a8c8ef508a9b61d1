#pragma once

#include "core/StringSimilarity.h"

#include <memory>
#include <string>

class CDateTime;
class CFileItem;
class CMediaSource;

// The yes/no dialog (window 10100) as the file utilities drive it
// (FileUtilsServices). The dialogs
// live above the jobs; they implement this, taking their own locks.
class IYesNoDialog
{
public:
  virtual ~IYesNoDialog() = default;
  virtual void SetHeading(const std::string& heading) = 0;
  // line 0 to 2.
  virtual void SetLine(int line, const std::string& text) = 0;
  // Modal: returns once the dialog is closed.
  virtual void Open() = 0;
  virtual bool IsConfirmed() const = 0;
};

// File utilities of the GUI and the network services. Any thread; the dialog
// and keyboard entries decide where they show themselves.
class CFileUtils
{
public:
  CFileUtils() = delete;

  // Deletes the item (a folder with its contents) on this thread, after the
  // user confirmed unless force is set. False for no item and for "..".
  static bool DeleteItem(const std::shared_ptr<CFileItem>& item, bool force = false);
  // A path ending in a separator is a folder.
  static bool DeleteItem(const std::string& path, bool force = false);
  // Asks for a new name and renames the file or folder; false when cancelled.
  static bool RenameFile(const std::string& path);
  // Whether a typed name names one file or folder inside its parent: a
  // separator or a dot folder would carry it into another folder.
  static bool IsSingleName(const std::string& name);
  // Whether a path may be handed to remote clients: it lies where they may
  // go, as written and, for a local path, where its links lead.
  static bool RemoteAccessAllowed(const std::string& path);
  // Whether a path that lies where remote clients may go, as written, leads
  // through a link to a place they may not.
  static bool LeavesThroughLink(const std::string& path);
  // The caller rule's paths (CallerRuleServices): what a client reads, with
  // no ".." as written either; and a folder inside a media source a client
  // reaches, as written and where its links lead, not a library path.
  static bool IsClientReadable(const std::string& path);
  static bool IsInSharedSource(const std::string& path);
  // The path (a file or folder, a member of an archive or a stack) lies in
  // a locked media source of any kind, as written or where its links lead
  // (the caller rule's: what no client plays or reaches by any door). A URL
  // that steps up ("..") counts as locked while any source is.
  static bool IsInLockedSource(const std::string& path);
  // Local time; invalid when the date cannot be determined.
  static CDateTime GetModificationDate(const std::string& path, bool useLatestDate);
};
