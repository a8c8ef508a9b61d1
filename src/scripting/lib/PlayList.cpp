#include "scripting/lib/PlayList.h"

#include "application/lib/ApplicationMessenger.h"
#include "items/FileItem.h"
#include "items/FileItemList.h"
#include "paths/PathUtils.h"
#include "playlists/PlayList.h"
#include "playlists/PlayListPlayer.h"
#include "playlists/PlaylistLoaderFactory.h"
#include "scripting/lib/LanguageHook.h"
#include "scripting/lib/ListItem.h"

#include <cstdarg>
#include <memory>

namespace VRINAddon::vrin
{

PlayListException::PlayListException(const char* format, ...)
    : VrinCommons::Exception("PlayListException")
{
  va_list args;
  va_start(args, format);
  SetMessage(format, args);
  va_end(args);
}

PlayList::PlayList(int playList) : m_id(playList), m_playlist(nullptr), m_hook(ThreadHook())
{
  if (playList != PLAYLIST::PlaylistMusic && playList != PLAYLIST::PlaylistVideo)
    throw PlayListException("PlayList does not exist");
  m_playlist = &PLAYLIST::CPlayListPlayer::GetInstance().GetPlaylist(playList);
}

void PlayList::add(const std::string& url, const vringui::ListItem* listitem, int index)
{
  CFileItemList items;
  if (listitem && listitem->item)
  {
    const_cast<vringui::ListItem*>(listitem)->setPath(url);
    items.Add(listitem->item);
  }
  else
  {
    auto item = std::make_shared<CFileItem>(url, false);
    item->SetLabel(url);
    items.Add(item);
  }
  m_playlist->Insert(items, index);
}

bool PlayList::load(const char* filename)
{
  const std::string name = filename ? filename : "";
  CFileItem item(name, false);
  item.SetLabel(name);
  if (!PLAYLIST::CPlaylistLoaderFactory::IsPlaylist(item))
    throw PlayListException("Not a valid playlist");
  std::unique_ptr<PLAYLIST::CPlayList> loaded(PLAYLIST::CPlaylistLoaderFactory::Create(item));
  if (!loaded)
    return true;
  {
    // The reader may fetch the file from a slow server.
    CBlockingCallGuard guard(m_hook);
    if (!loaded->Load(item.GetPath()))
      return false;
  }
  clear();
  for (int i = 0; i < loaded->size(); ++i)
  {
    std::shared_ptr<CFileItem> entry = (*loaded)[i];
    if (entry->GetLabel().empty())
      entry->SetLabel(PathUtils::GetFileName(entry->GetPath()));
    m_playlist->Add(entry);
  }
  return true;
}

void PlayList::remove(const char* filename)
{
  m_playlist->Remove(std::string(filename ? filename : ""));
}

void PlayList::clear()
{
  // The playlist player belongs to the application's thread.
  struct CClear
  {
    int id;
  } request{m_id};
  MIVO::MESSAGING::AppMessageCallback call;
  call.callback = [](void* data) {
    PLAYLIST::CPlayListPlayer::GetInstance().ClearPlaylist(static_cast<CClear*>(data)->id);
  };
  call.userptr = &request;
  CBlockingCallGuard guard(m_hook);
  MIVO::MESSAGING::CAppMessenger::Get().SendMsg(MIVO::MESSAGING::AppMsgCallback, -1, -1, &call);
}

int PlayList::size() const
{
  return m_playlist->size();
}

void PlayList::shuffle()
{
  m_playlist->Shuffle(0);
}

void PlayList::unshuffle()
{
  m_playlist->Unshuffle();
}

int PlayList::getposition() const
{
  return PLAYLIST::CPlayListPlayer::GetInstance().GetCurrentSong();
}

vringui::ListItem* PlayList::GetListItem(long index) const
{
  const auto lock = m_playlist->Lock();
  const long count = m_playlist->size();
  if (index < 0)
    index += count;
  if (index < 0 || index >= count)
    throw PlayListException("array out of bound");
  return new vringui::ListItem((*m_playlist)[static_cast<int>(index)]);
}

} // namespace VRINAddon::vrin
