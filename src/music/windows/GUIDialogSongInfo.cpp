#include "music/windows/GUIDialogSongInfo.h"

#include "core/LocalizedStringServices.h"
#include "core/ServiceStore.h"
#include "core/TextUtils.h"
#include "core/Variant.h"
#include "dialogs/GUIDialogFileBrowser.h"
#include "dialogs/GUIDialogSelect.h"
#include "filesystem/File.h"
#include "gui/engine/GUIWindowManager.h"
#include "gui/lib/GUIMessage.h"
#include "gui/lib/WindowIDs.h"
#include "input/lib/Action.h"
#include "items/FileItem.h"
#include "items/FileItemList.h"
#include "items/MediaSource.h"
#include "music/MusicInfoTag.h"
#include "music/database/MusicDatabase.h"
#include "music/thumbs/MusicThumbLoader.h"
#include "music/windows/GUIDialogMusicInfo.h"
#include "music/windows/GUIWindowMusicBase.h"
#include "music/windows/MusicInfoLoader.h"
#include "paths/PathUtils.h"
#include "platform/win32/MediaManager.h"
#include "settings/MediaSourceSettings.h"

#include <algorithm>

namespace
{

constexpr int ButtonRating = 7;
constexpr int ButtonAlbumInfo = 12;
constexpr int ButtonThumb = 13;

std::string Localized(uint32_t id)
{
  return GetServices<LocalizedStringServices>()->getLocalizedString(id);
}

void Send(CGUIWindow& window, int message, int control)
{
  CGUIMessage msg(message, window.GetID(), control);
  window.OnMessage(msg);
}

} // namespace

CGUIDialogSongInfo::CGUIDialogSongInfo()
    : CGUIDialog(WindowDialogSongInfo, "DialogSongInfo.xml"), m_song(std::make_shared<CFileItem>())
{
  m_loadPolicy = KEEP_IN_MEMORY;
}

CGUIDialogSongInfo::~CGUIDialogSongInfo() = default;

std::shared_ptr<CFileItem> CGUIDialogSongInfo::GetCurrentListItem(int)
{
  return m_song;
}

bool CGUIDialogSongInfo::OnBackAction()
{
  Close();
  return true;
}

void CGUIDialogSongInfo::SetSong(const CFileItem& item)
{
  m_song = std::make_shared<CFileItem>(item);
  if (!m_song->HasMusicInfoTag())
    m_song->LoadMusicTag();
  m_startRating = m_song->GetMusicInfoTag()->GetRating();
  MUSIC_INFO::CMusicInfoLoader::LoadExtraTagInfo(m_song.get());

  CMusicDatabase database;
  if (database.Open())
  {
    const MUSIC_INFO::CMusicInfoTag& tag = *m_song->GetMusicInfoTag();
    if (m_song->IsMusicDb())
    {
      std::vector<int> artists;
      database.GetArtistsBySong(tag.GetDatabaseId(), artists);
      CVariant thumbs(CVariant::VariantTypeArray);
      for (int id : artists)
      {
        const std::string thumb = database.GetArtForItem(id, "artist", "thumb");
        if (!thumb.empty())
          thumbs.push_back(thumb);
      }
      if (!thumbs.empty())
      {
        m_song->SetProperty("artistthumb", thumbs[0]);
        m_song->SetProperty("artistthumbs", thumbs);
      }
    }
    else if (!tag.GetArtist().empty())
    {
      const int id = database.GetArtistByName(tag.GetArtist().front());
      const std::string thumb = database.GetArtForItem(id, "artist", "thumb");
      if (!thumb.empty())
        m_song->SetProperty("artistthumb", thumb);
    }
  }
  m_needsUpdate = false;
}

void CGUIDialogSongInfo::SetRating(int rating)
{
  const char clamped = static_cast<char>(
      std::clamp(rating, static_cast<int>('0'), static_cast<int>('5')));
  MUSIC_INFO::CMusicInfoTag& tag = *m_song->GetMusicInfoTag();
  if (clamped == tag.GetRating())
    return;
  tag.SetRating(clamped);
  CGUIMessage update(GuiMsgNotifyAll, 0, 0, GuiMsgUpdateItem, 0, m_song);
  CGUIWindowManager::GetInstance().SendMessage(update);
}

void CGUIDialogSongInfo::OnInitWindow()
{
  m_albumId = -1;
  CMusicDatabase database;
  if (database.Open())
  {
    const int idSong = m_song->GetMusicInfoTag()->GetDatabaseId();
    if (idSong == -1)
      m_albumId = database.GetAlbumIdByPath(PathUtils::GetDirectory(m_song->GetPath()));
    else
    {
      CAlbum album;
      if (database.GetAlbumFromSong(idSong, album))
        m_albumId = album.idAlbum;
    }
  }
  Send(*this, m_albumId >= 0 ? GuiMsgEnabled : GuiMsgDisabled, ButtonAlbumInfo);
  CGUIDialog::OnInitWindow();
}

bool CGUIDialogSongInfo::OnAction(const CAction& action)
{
  const char rating = m_song->GetMusicInfoTag()->GetRating();
  switch (action.GetID())
  {
    case ActionShowInfo:
      Close();
      return true;
    case ActionIncreaseRating:
      SetRating(rating + 1);
      return true;
    case ActionDecreaseRating:
      SetRating(rating - 1);
      return true;
    default:
      break;
  }
  return CGUIDialog::OnAction(action);
}

bool CGUIDialogSongInfo::OnMessage(CGUIMessage& message)
{
  switch (message.GetMessage())
  {
    case GuiMsgWindowInit:
      CGUIWindow::OnMessage(message);
      m_autoCloseStart = 0;
      return true;
    case GuiMsgWindowDeinit:
    {
      const MUSIC_INFO::CMusicInfoTag& tag = *m_song->GetMusicInfoTag();
      if (tag.GetRating() != m_startRating)
      {
        CMusicDatabase database;
        if (database.Open())
        {
          m_needsUpdate = true;
          const std::string path = tag.GetURL().empty() ? m_song->GetPath() : tag.GetURL();
          database.SetSongUserrating(path, tag.GetRating());
        }
      }
      CGUIWindow::OnMessage(message);
      return true;
    }
    case GuiMsgClicked:
    {
      const int control = message.GetSenderId();
      if (control == ButtonRating)
        OnGetRating();
      else if (control == ButtonAlbumInfo)
      {
        OnAlbumInfo();
        return true;
      }
      else if (control == ButtonThumb)
      {
        OnGetThumb();
        return true;
      }
      break;
    }
    default:
      break;
  }
  return CGUIDialog::OnMessage(message);
}

void CGUIDialogSongInfo::OnAlbumInfo()
{
  auto* library = CGUIWindowManager::GetInstance().GetWindow<CGUIWindowMusicBase>(
      WindowMusicLibrary);
  if (library == nullptr)
    return;
  CFileItem album(*m_song);
  album.SetPath(TextUtils::Format("musicdb://albums/%li", static_cast<long>(m_albumId)));
  album.m_bIsFolder = true;
  library->OnItemInfo(album);
}

void CGUIDialogSongInfo::OnGetRating()
{
  auto* dialog = CGUIWindowManager::GetInstance().GetWindow<CGUIDialogSelect>(WindowDialogSelect);
  if (dialog == nullptr)
    return;
  dialog->Reset();
  dialog->SetHeading(CVariant{Localized(38023)});
  dialog->Add(Localized(38022));
  for (int i = 1; i <= 5; ++i)
    dialog->Add(TextUtils::Format("%s: %i", Localized(563).c_str(), i));
  dialog->SetSelected(m_song->GetMusicInfoTag()->GetRating() - '0');
  dialog->Open();
  const int index = dialog->GetSelectedIndex();
  if (index >= 0)
    SetRating('0' + index);
}

void CGUIDialogSongInfo::OnGetThumb()
{
  CFileItemList items;
  const std::string current = m_song->GetArt("thumb");
  if (!current.empty() && XFILE::CFile::Exists(current))
  {
    auto item = std::make_shared<CFileItem>("thumb://Current", false);
    item->SetArt("thumb", current);
    item->SetLabel(Localized(20016));
    items.Add(item);
  }

  const MUSIC_INFO::CMusicInfoTag& tag = *m_song->GetMusicInfoTag();
  const CFileItem file = m_song->IsMusicDb() ? CFileItem(tag.GetURL(), false) : *m_song;
  const std::string local = CMusicThumbLoader::FindLocalThumb(file, false, true);
  auto localItem = std::make_shared<CFileItem>();
  if (!local.empty() && XFILE::CFile::Exists(local))
  {
    localItem->SetPath("thumb://Local");
    localItem->SetArt("thumb", local);
    localItem->SetLabel(Localized(20017));
  }
  else
  {
    localItem->SetPath("thumb://None");
    localItem->SetArt("thumb", "DefaultAlbumCover.png");
    localItem->SetLabel(Localized(20018));
  }
  items.Add(localItem);

  std::vector<CMediaSource> sources;
  if (const MediaSourceList* music = CMediaSourceSettings::Get().GetSources("music"))
    sources = *music;
  CGUIDialogMusicInfo::AddItemPathToSources(sources, *m_song);
  std::vector<CMediaSource> drives;
  CMediaManager::GetInstance().GetLocalDrives(drives);
  sources.insert(sources.end(), drives.begin(), drives.end());

  std::string result;
  if (!CGUIDialogFileBrowser::ShowAndGetImage(items, sources, Localized(1030), result, nullptr,
                                              21371) ||
      result == "thumb://Current")
    return;

  std::string chosen;
  if (result == "thumb://None")
    chosen = "-";
  else if (result == "thumb://Local")
    chosen = local;
  // Any other chooser entry (one naming an outside site) gives no thumbnail.
  else if (TextUtils::StartsWith(result, "thumb://"))
    chosen.clear();
  else
  {
    if (!CGUIDialogMusicInfo::AcceptLocalImage(result))
      return;
    chosen = result;
  }

  CMusicDatabase database;
  if (database.Open())
    database.SetArtForItem(tag.GetDatabaseId(), tag.GetType(), "thumb", chosen);
  m_song->SetArt("thumb", chosen);
  CGUIMessage refresh(GuiMsgNotifyAll, 0, 0, GuiMsgRefreshThumbs);
  CGUIWindowManager::GetInstance().SendMessage(refresh);
}
