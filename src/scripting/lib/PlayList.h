#pragma once

#include "core/Exception.h"
#include "scripting/lib/AddonClass.h"

#include <string>

namespace PLAYLIST
{
class CPlayList;
}

namespace VRINAddon
{
class CLanguageHook;

namespace vringui
{
class ListItem;
}

namespace vrin
{

class PlayListException : public VrinCommons::Exception
{
public:
  explicit PlayListException(const char* format, ...) __attribute__((format(printf, 2, 3)));
};

// A script's view of one of the playlist player's two queues (music 0,
// video 1). Several objects of one id work on the same queue; the items are
// shared with the script's list items, so a later change by the script shows
// in the queue.
class PlayList : public AddonClass
{
public:
  explicit PlayList(int playList);

  int getPlayListId() const { return m_id; }
  // With a list item its path becomes url and that very item is queued.
  void add(const std::string& url, const vringui::ListItem* listitem = nullptr, int index = -1);
  // False when the file cannot be read (the queue is then unchanged).
  bool load(const char* filename);
  void remove(const char* filename);
  void clear();
  int size() const;
  void shuffle();
  void unshuffle();
  int getposition() const;
  // A new list item sharing the entry; a negative index counts from the end.
  vringui::ListItem* GetListItem(long index) const;

  PLAYLIST::CPlayList& Queue() const { return *m_playlist; }

private:
  int m_id;
  PLAYLIST::CPlayList* m_playlist;
  // Methods run without a thread hook: the one it was made under.
  CLanguageHook* m_hook;
};

} // namespace vrin
} // namespace VRINAddon
