#include "music/windows/GUIDialogMusicInfo.h"

#include "core/LocalizedStringServices.h"
#include "core/Log.h"
#include "core/ServiceStore.h"
#include "core/TextUtils.h"
#include "core/Variant.h"
#include "dialogs/GUIDialogFileBrowser.h"
#include "dialogs/GUIDialogOK.h"
#include "filesystem/Directory.h"
#include "filesystem/File.h"
#include "gui/controls/GUIImage.h"
#include "gui/engine/GUIWindowManager.h"
#include "gui/lib/GUIMessage.h"
#include "gui/lib/WindowIDs.h"
#include "gui/windows/lib/GUIPassword.h"
#include "input/lib/Action.h"
#include "items/FileItem.h"
#include "items/FileItemList.h"
#include "items/MediaSource.h"
#include "music/MusicInfoTag.h"
#include "music/database/MusicDatabase.h"
#include "music/thumbs/MusicThumbLoader.h"
#include "paths/PathUtils.h"
#include "paths/URL.h"
#include "pictures/lib/ImageUrlUtils.h"
#include "pictures/lib/TextureCache.h"
#include "platform/win32/MediaManager.h"
#include "profiles/ProfilesManager.h"
#include "settings/MediaSourceSettings.h"

#include <charconv>

namespace
{

constexpr int ControlImage = 3;
constexpr int ControlText = 4;
constexpr int ButtonTextList = 5;
constexpr int ButtonRefresh = 6;
constexpr int ButtonThumb = 10;
constexpr int ButtonFanart = 12;
constexpr int ControlList = 50;

std::string Localized(uint32_t id)
{
  return GetServices<LocalizedStringServices>()->getLocalizedString(id);
}

std::shared_ptr<CFileItem> Candidate(const std::string& path, uint32_t label,
                                     const std::string& thumb, const std::string& icon = "")
{
  auto item = std::make_shared<CFileItem>(path, false);
  item->SetLabel(Localized(label));
  if (!thumb.empty())
    item->SetArt("thumb", thumb);
  if (!icon.empty())
    item->SetIconImage(icon);
  return item;
}

// The number after the prefix when it names an entry below count.
bool IndexAfter(const std::string& result, const std::string& prefix, size_t count, size_t& index)
{
  if (!TextUtils::StartsWith(result, prefix))
    return false;
  const char* first = result.data() + prefix.size();
  const char* last = result.data() + result.size();
  const auto [end, error] = std::from_chars(first, last, index);
  return first != last && error == std::errc() && end == last && index < count;
}

std::vector<CMediaSource> MusicSources()
{
  std::vector<CMediaSource> sources;
  if (const MediaSourceList* music = CMediaSourceSettings::Get().GetSources("music"))
    sources = *music;
  return sources;
}

void AddLocalDrives(std::vector<CMediaSource>& sources)
{
  std::vector<CMediaSource> drives;
  CMediaManager::GetInstance().GetLocalDrives(drives);
  sources.insert(sources.end(), drives.begin(), drives.end());
}

bool CanChangeArt()
{
  return CProfilesManager::GetInstance().GetCurrentProfile().canWriteDatabases() ||
         g_passwordManager.bMasterUser;
}

} // namespace

CGUIDialogMusicInfo::CGUIDialogMusicInfo()
    : CGUIDialog(WindowDialogMusicInfo, "DialogAlbumInfo.xml"),
      m_albumItem(std::make_shared<CFileItem>()), m_albumSongs(std::make_unique<CFileItemList>())
{
  m_loadPolicy = KEEP_IN_MEMORY;
}

CGUIDialogMusicInfo::~CGUIDialogMusicInfo() = default;

std::shared_ptr<CFileItem> CGUIDialogMusicInfo::GetCurrentListItem(int)
{
  return m_albumItem;
}

void CGUIDialogMusicInfo::SetAlbum(const CAlbum& album, const std::string& path)
{
  m_album = album;
  m_albumSongs->Clear();
  for (const CSong& song : album.songs)
  {
    auto item = std::make_shared<CFileItem>(song.strFileName, false);
    item->GetMusicInfoTag()->SetSong(song);
    item->SetLabel(song.strTitle);
    m_albumSongs->Add(item);
  }

  m_albumItem = std::make_shared<CFileItem>(path, true);
  // The library's folder item: tag, rating character, id, properties.
  CMusicDatabase::SetItemFromAlbum(*m_albumItem, path, album);
  m_albumItem->SetPath(path);
  m_albumItem->ClearArt();
  CMusicThumbLoader loader;
  loader.LoadItemCached(m_albumItem.get());
  loader.LoadItemLookup(m_albumItem.get());

  if (!album.artistCredits.empty())
  {
    CMusicDatabase database;
    std::map<std::string, std::string> artistArt;
    if (database.Open() && database.GetArtistArtForItem(album.idAlbum, "album", artistArt))
    {
      if (const auto thumb = artistArt.find("thumb"); thumb != artistArt.end())
        m_albumItem->SetArt("artistthumb", thumb->second);
      if (const auto fanart = artistArt.find("fanart"); fanart != artistArt.end())
        m_albumItem->SetArt("fanart", fanart->second);
    }
  }
  m_thumbChanged = false;
  m_artistMode = false;
  m_albumSongs->SetContent("albums");
}

void CGUIDialogMusicInfo::SetArtist(const CArtist& artist, const std::string& path)
{
  m_artist = artist;
  BuildDiscography();
  m_albumItem = std::make_shared<CFileItem>(path, true);
  CMusicDatabase::SetItemFromArtist(*m_albumItem, path, artist);
  m_albumItem->SetPath(path);
  m_albumItem->SetLabel(artist.strArtist);
  m_albumItem->GetMusicInfoTag()->SetAlbumArtist(artist.strArtist);
  CMusicThumbLoader loader;
  loader.LoadItemCached(m_albumItem.get());
  loader.LoadItemLookup(m_albumItem.get());
  m_thumbChanged = false;
  m_artistMode = true;
  m_albumSongs->SetContent("artists");
}

void CGUIDialogMusicInfo::BuildDiscography()
{
  m_albumSongs->Clear();
  CMusicDatabase database;
  const bool open = database.Open();
  std::vector<int> albumIds;
  if (open)
    database.GetAlbumsByArtist(m_artist.idArtist, albumIds);
  for (const auto& [title, year] : m_artist.discography)
  {
    auto item = std::make_shared<CFileItem>(title);
    item->SetLabel(title);
    item->SetLabel2(year);
    int found = -1;
    for (int id : albumIds)
    {
      if (TextUtils::EqualsNoCase(database.GetAlbumNameById(id), title))
      {
        found = id;
        break;
      }
    }
    if (found >= 0)
    {
      item->GetMusicInfoTag()->SetDatabaseId(found, "album");
      item->SetArt("thumb", database.GetArtForItem(found, "album", "thumb"));
    }
    else
      item->SetArt("thumb", "DefaultAlbumCover.png");
    m_albumSongs->Add(item);
  }
}

bool CGUIDialogMusicInfo::OnAction(const CAction& action)
{
  if (action.GetID() == ActionShowInfo)
  {
    Close();
    return true;
  }
  return CGUIDialog::OnAction(action);
}

bool CGUIDialogMusicInfo::OnMessage(CGUIMessage& message)
{
  switch (message.GetMessage())
  {
    case GuiMsgWindowInit:
      CGUIDialog::OnMessage(message);
      m_viewReview = true;
      m_refreshRequested = false;
      Update();
      return true;
    case GuiMsgWindowDeinit:
    {
      CGUIMessage reset(GuiMsgLabelReset, GetID(), ControlList);
      OnMessage(reset);
      m_albumSongs->Clear();
      CGUIWindow::OnMessage(message);
      return true;
    }
    case GuiMsgClicked:
    {
      const int control = message.GetSenderId();
      if (control == ButtonTextList)
      {
        m_viewReview = !m_viewReview;
        Update();
      }
      else if (control == ButtonRefresh && m_refreshable)
      {
        m_refreshRequested = true;
        Close();
        return true;
      }
      else if (control == ButtonThumb)
        OnGetThumb();
      else if (control == ButtonFanart)
        OnGetFanart();
      else if (control == ControlList && m_artistMode &&
               (message.GetParam1() == ActionSelectItem ||
                message.GetParam1() == ActionMouseLeftClick))
      {
        CGUIMessage selected(GuiMsgItemSelected, GetID(), ControlList);
        CGUIWindowManager::GetInstance().SendMessage(selected, GetID());
        const int index = selected.GetParam1();
        if (index >= 0 && index < m_albumSongs->Size())
        {
          OnDiscographyEntry(index);
          return true;
        }
      }
      break;
    }
    default:
      break;
  }
  return CGUIDialog::OnMessage(message);
}

void CGUIDialogMusicInfo::OnDiscographyEntry(int index)
{
  const std::shared_ptr<CFileItem> entry = m_albumSongs->Get(index);
  const int idAlbum = entry->HasMusicInfoTag() ? entry->GetMusicInfoTag()->GetDatabaseId() : -1;
  if (idAlbum <= 0)
    return;
  CMusicDatabase database;
  if (!database.Open())
    return;
  CAlbum album;
  std::string path;
  if (database.GetAlbum(idAlbum, album) && database.GetAlbumPath(idAlbum, path))
  {
    SetAlbum(album, path);
    Update();
  }
}

void CGUIDialogMusicInfo::Update()
{
  const auto send = [this](int message, int control, const std::string* label = nullptr) {
    CGUIMessage msg(message, GetID(), control);
    if (label != nullptr)
      msg.SetLabel(*label);
    OnMessage(msg);
  };

  std::string text;
  if (m_artistMode)
  {
    send(GuiMsgEnabled, ButtonFanart);
    text = m_artist.strBiography.empty() ? Localized(547) : m_artist.strBiography;
  }
  else
  {
    send(GuiMsgDisabled, ButtonFanart);
    text = m_album.strReview.empty() ? Localized(414) : m_album.strReview;
  }
  send(GuiMsgLabelSet, ControlText, &text);

  CGUIMessage bind(GuiMsgLabelBind, GetID(), ControlList, 0, 0, m_albumSongs.get());
  OnMessage(bind);

  if (GetControl(ButtonTextList) != nullptr)
  {
    const std::string label = Localized(m_viewReview ? (m_artistMode ? 21888 : 182)
                                                     : (m_artistMode ? 21887 : 183));
    send(m_viewReview ? GuiMsgVisible : GuiMsgHidden, ControlText);
    send(m_viewReview ? GuiMsgHidden : GuiMsgVisible, ControlList);
    send(GuiMsgLabelSet, ButtonTextList, &label);
  }

  if (auto* image = dynamic_cast<CGUIImage*>(GetControl(ControlImage)))
  {
    image->FreeResources();
    image->SetFileName(m_albumItem->GetArt("thumb"));
  }

  send(CanChangeArt() ? GuiMsgEnabled : GuiMsgDisabled, ButtonThumb);
  send(m_refreshable ? GuiMsgEnabled : GuiMsgDisabled, ButtonRefresh);
}

void CGUIDialogMusicInfo::AddItemPathToSources(std::vector<CMediaSource>& sources,
                                               const CFileItem& item)
{
  std::string path = item.GetPath();
  if (item.HasMusicInfoTag() && item.GetMusicInfoTag()->GetType() == "song")
    path = PathUtils::GetDirectory(item.GetMusicInfoTag()->GetURL());
  if (path.empty() || !XFILE::CDirectory::Exists(path))
    return;
  CMediaSource source;
  source.FromNameAndPaths(Localized(36041), {path});
  sources.push_back(source);
}

bool CGUIDialogMusicInfo::AcceptLocalImage(const std::string& file)
{
  if (!CTextureCache::GetInstance().CacheImage(file).empty())
    return true;
  CLog::Log(LOGERROR, "CGUIDialogMusicInfo: %s is no picture that loads, the art stays",
            CURL::GetRedacted(file).c_str());
  CGUIDialogOK::ShowAndGetInput(CVariant{1030}, CVariant{747});
  return false;
}

void CGUIDialogMusicInfo::StoreArt(const std::string& type, const std::string& value)
{
  CMusicDatabase database;
  if (database.Open())
  {
    const MUSIC_INFO::CMusicInfoTag& tag = *m_albumItem->GetMusicInfoTag();
    database.SetArtForItem(tag.GetDatabaseId(), tag.GetType(), type, value);
  }
  m_albumItem->SetArt(type, value);
  m_thumbChanged = true;
  CGUIMessage refresh(GuiMsgNotifyAll, 0, 0, GuiMsgRefreshThumbs);
  CGUIWindowManager::GetInstance().SendMessage(refresh);
  Update();
}

void CGUIDialogMusicInfo::OnGetThumb()
{
  CFileItemList items;
  const std::string current = m_albumItem->GetArt("thumb");
  if (!current.empty() && XFILE::CFile::Exists(current))
    items.Add(Candidate("thumb://Current", 20016, current));

  std::vector<std::string> remote;
  (m_artistMode ? m_artist.thumbURL : m_album.thumbURL).GetThumbURLs(remote);
  for (size_t i = 0; i < remote.size(); ++i)
    items.Add(Candidate(TextUtils::Format("thumb://Remote%i", static_cast<int>(i)), 20015,
                        remote[i], "DefaultPicture.png"));

  std::string local;
  if (m_artistMode)
  {
    std::string folder;
    CMusicDatabase database;
    if (database.Open() && database.GetArtistPath(m_artist.idArtist, folder) && !folder.empty())
      local = PathUtils::AddFileToFolder(folder, "folder.jpg");
  }
  else
    local = CMusicThumbLoader::FindLocalThumb(*m_albumItem, false, false);
  if (!local.empty() && XFILE::CFile::Exists(local))
    items.Add(Candidate("thumb://Local", 20017, local));
  else
    items.Add(Candidate("thumb://None", 20018, "",
                        m_artistMode ? "DefaultArtist.png" : "DefaultAlbumCover.png"));

  std::vector<CMediaSource> sources = MusicSources();
  AddItemPathToSources(sources, *m_albumItem);
  AddLocalDrives(sources);

  std::string result;
  if (!CGUIDialogFileBrowser::ShowAndGetImage(items, sources, Localized(1030), result, nullptr,
                                              21371) ||
      result == "thumb://Current")
    return;

  size_t index = 0;
  std::string chosen;
  if (IndexAfter(result, "thumb://Remote", remote.size(), index))
    chosen = remote[index];
  else if (result == "thumb://Local")
    chosen = local;
  else if (!TextUtils::StartsWith(result, "thumb://") && XFILE::CFile::Exists(result))
  {
    if (!AcceptLocalImage(result))
      return;
    chosen = result;
  }
  else
    chosen = "-";
  StoreArt("thumb", chosen);
}

void CGUIDialogMusicInfo::OnGetFanart()
{
  CFileItemList items;
  if (m_albumItem->HasArt("fanart"))
    items.Add(Candidate("fanart://Current", 20440, m_albumItem->GetArt("fanart")));

  size_t fanarts = 0;
  while (!m_artist.fanart.GetImageURL(static_cast<unsigned int>(fanarts)).empty())
    ++fanarts;
  for (size_t i = 0; i < fanarts; ++i)
  {
    std::string preview = m_artist.fanart.GetPreviewURL(static_cast<unsigned int>(i));
    if (preview.empty())
      preview = m_artist.fanart.GetImageURL(static_cast<unsigned int>(i));
    items.Add(Candidate(TextUtils::Format("fanart://Remote%i", static_cast<int>(i)), 20441,
                        CImageUrlUtils::GetWrappedThumbURL(preview), "DefaultPicture.png"));
  }

  std::string folder;
  {
    CMusicDatabase database;
    if (database.Open())
      database.GetArtistPath(m_artist.idArtist, folder);
  }
  const std::string local = folder.empty() ? "" : CMusicThumbLoader::FindLocalFanart(folder);
  if (!local.empty())
  {
    items.Add(Candidate("fanart://Local", 20438, local));
    CTextureCache::GetInstance().ClearCachedImage(local);
  }
  else
    items.Add(Candidate("fanart://None", 20439, "", "DefaultArtist.png"));

  std::vector<CMediaSource> sources = MusicSources();
  AddLocalDrives(sources);

  bool flip = false;
  std::string result;
  if (!CGUIDialogFileBrowser::ShowAndGetImage(items, sources, Localized(20437), result, &flip,
                                              20445) ||
      result == "fanart://Current")
    return;

  size_t index = 0;
  std::string chosen;
  if (result == "fanart://Local")
    chosen = local;
  else if (IndexAfter(result, "fanart://Remote", fanarts, index))
  {
    m_artist.fanart.SetPrimaryFanart(static_cast<unsigned int>(index));
    chosen = m_artist.fanart.GetImageURL();
  }
  else if (!TextUtils::StartsWith(result, "fanart://") && XFILE::CFile::Exists(result))
  {
    if (!AcceptLocalImage(result))
      return;
    chosen = result;
  }
  if (flip && !chosen.empty())
    chosen = CImageUrlUtils::GetWrappedImageURL(chosen, "", "flipped");
  StoreArt("fanart", chosen);
}
