/*
 * Shows one video's details in a dialog and turns its buttons into actions. SetItem copies the
 * item in and builds the cast list before the dialog opens; OnInitWindow then resets the result
 * flags, and RefreshControls pushes the item's state to the controls, as it does again after later
 * changes. Clicks arrive in OnMessage and lead to playback, the artwork choosers, the rating or a
 * person search, whose chosen result becomes the dialog's new item. A changed rating is held in
 * m_item and reaches the database when the window closes. A library refresh is only requested
 * here, through flags the caller reads.
 */
#include "video/windows/GUIDialogVideoInfo.h"

#include "application/lib/ApplicationMessenger.h"
#include "core/LocalizedFormat.h"
#include "core/TextUtils.h"
#include "core/Variant.h"
#include "dialogs/GUIDialogOK.h"
#include "dialogs/GUIDialogProgress.h"
#include "dialogs/GUIDialogSelect.h"
#include "dialogs/GUIDialogYesNo.h"
#include "filesystem/util/Util.h"
#include "gui/controls/GUIImage.h"
#include "gui/engine/GUIWindowManager.h"
#include "gui/lib/GUIMessage.h"
#include "gui/lib/WindowIDs.h"
#include "gui/windows/lib/GUIPassword.h"
#include "input/lib/Action.h"
#include "items/FileItemList.h"
#include "paths/PathUtils.h"
#include "pictures/lib/TextureCache.h"
#include "playlists/PlaylistLoaderFactory.h"
#include "profiles/ProfilesManager.h"
#include "settings/AdvancedSettings.h"
#include "settings/Settings.h"
#include "video/database/VideoDatabase.h"
#include "video/windows/GUIWindowVideoBase.h"
#include "video/windows/VideoInfoHelpers.h"
#include "video/windows/VideoWindowsServices.h"
#include "windows/GUIMediaWindow.h"

#include <algorithm>
#include <functional>

using videoinfo::Localized;

namespace
{

// The column index SetItem hands to SetSingleValue when it stores a trailer path; it has to match
// the layout of the movie table.
constexpr int MovieTrailerColumn = 19;

// Labels each result, then appends them as the library window's search
// does: sorted, behind the kind's prefix.
void AppendResults(CFileItemList& from, CFileItemList& results, uint32_t prefixId,
                   const std::function<std::string(const CVideoInfoTag&)>& label)
{
  // The label is built from the tag before the hand-over, because sorting and prefixing work on
  // labels. Each item needs a video tag here.
  for (int i = 0; i < from.Size(); ++i)
    from[i]->SetLabel(label(*from[i]->GetVideoInfoTag()));
  CGUIWindowVideoBase::AppendAndClearSearchItems(from, "[" + Localized(prefixId) + "] ", results);
}

// A year of 0 or less counts as unknown: ("Title", 1999) gives "Title (1999)", while ("Title", 0)
// stays "Title".
std::string WithYear(const std::string& text, int year)
{
  return year > 0 ? text + TextUtils::Format(" (%i)", year) : text;
}

} // namespace

namespace videoinfo
{
// Goes out as a notification to all windows, so lists that show the changed picture can reload it.
// The dialog calls it through RefreshControls, the library's artwork menu directly.
void RefreshThumbsEverywhere()
{
  CGUIMessage refresh(GuiMsgNotifyAll, 0, 0, GuiMsgRefreshThumbs);
  CGUIWindowManager::GetInstance().SendMessage(refresh);
}
} // namespace videoinfo

CGUIDialogVideoInfo::CGUIDialogVideoInfo()
    : CGUIDialog(WindowDialogVideoInfo, "DialogVideoInfo.xml"),
      m_item(std::make_shared<CFileItem>()), m_castList(std::make_unique<CFileItemList>())
{
  // The same window object serves many openings, so state from the last one survives until SetItem
  // and OnInitWindow replace it.
  m_loadPolicy = KEEP_IN_MEMORY;
}

CGUIDialogVideoInfo::~CGUIDialogVideoInfo() = default;

// The dialog has a single item, so the offset is ignored.
std::shared_ptr<CFileItem> CGUIDialogVideoInfo::GetCurrentListItem(int)
{
  return m_item;
}

std::string CGUIDialogVideoInfo::GetThumbnail() const
{
  return m_item->GetArt("thumb");
}

void CGUIDialogVideoInfo::SetControlEnabled(int id, bool enabled)
{
  CGUIMessage message(enabled ? GuiMsgEnabled : GuiMsgDisabled, GetID(), id);
  OnMessage(message);
}

// Runs on each opening and reads the tag, so SetItem has to come first. The flags reset here
// describe one opening: callers read them after the dialog closes and before it opens again.
void CGUIDialogVideoInfo::OnInitWindow()
{
  m_wantsRefresh = false;
  m_refreshAll = true;
  m_thumbChanged = false;
  m_userRatingChanged = false;
  m_showPlot = true;

  const bool mayEdit = CGUIMediaWindow::CanWriteLibraries();
  const std::string& imdb = m_item->GetVideoInfoTag()->m_strIMDBNumber;
  // An id beginning with "xx", in either case, switches the refresh button off even for a user who
  // may edit.
  const bool scrapable = !TextUtils::StartsWithNoCase(imdb, "xx");
  // The size test comes first because substr(2) throws on a string shorter than two characters.
  // "xxplugin" counts as from a plugin; "xx" leaves an empty rest and does not.
  const bool fromPlugin = imdb.size() >= 2 && TextUtils::StartsWithNoCase(imdb.substr(2), "plugin");
  SetControlEnabled(ButtonRefresh, mayEdit && scrapable);
  SetControlEnabled(ButtonThumb, mayEdit && !fromPlugin);
  SetControlEnabled(ButtonUserRating, !PathUtils::IsProtocol(m_item->GetPath(), "plugin"));
  const int kind = videoinfo::ContentKind(*m_item);
  // Only movies and shows get the fan-art button; for other kinds it stays disabled whatever the
  // user's rights.
  const bool hasFanart = kind == videoinfo::ContentMovies || kind == videoinfo::ContentTvShows;
  SetControlEnabled(ButtonFanart, hasFanart && mayEdit && !fromPlugin);

  RefreshControls();
  CGUIDialog::OnInitWindow();
}

// The control is reset before the list is emptied, since RefreshControls binds it to this very
// list and it would otherwise still refer to removed entries.
void CGUIDialogVideoInfo::ClearCast()
{
  CGUIMessage reset(GuiMsgLabelReset, GetID(), ControlCast);
  OnMessage(reset);
  m_castList->SetContent("");
  m_castList->Clear();
}

// Copies into the existing m_item instead of replacing the pointer, so whoever holds the shared
// item sees the new content. The cast is rebuilt from the tag, a local trailer may replace the
// tag's, and the art is loaded last.
void CGUIDialogVideoInfo::SetItem(const CFileItem& item)
{
  *m_item = item;
  ClearCast();

  CVideoInfoTag& tag = *m_item->GetVideoInfoTag();
  // The baseline for the comparison at close, which decides whether the rating is written.
  m_startUserRating = tag.m_iUserRating;

  // A music video lists its artists, with pictures from the music library; every other type lists
  // actors. An artist that library doesn't know, with an id below 0, keeps the default icon.
  if (tag.m_type == MediaTypeMusicVideo)
  {
    const auto services = GetServices<VideoWindowsServices>();
    for (const std::string& artist : tag.GetArtist())
    {
      auto entry = std::make_shared<CFileItem>(artist);
      entry->SetIconImage("DefaultArtist.png");
      const int id = services->findMusicArtist(artist);
      if (id >= 0)
      {
        const std::string thumb = services->getMusicArtistArt(id, "thumb");
        if (!thumb.empty())
          entry->SetArt("thumb", thumb);
      }
      m_castList->Add(entry);
    }
  }
  else
  {
    const bool scrapedThumbs = CSettings::Get().GetBool(
        CSettings::SETTING_VIDEOLIBRARY_ACTORTHUMBS);
    for (const CastEntry& actor : tag.GetCastEntries())
    {
      auto entry = std::make_shared<CFileItem>(actor.name);
      entry->SetLabel2(actor.role);
      entry->SetIconImage("DefaultActor.png");
      // The actor's own thumb wins. The scraper's first picture is used only when the setting
      // allows it, and is then cached in the background so that filling the list doesn't wait for
      // a download.
      if (!actor.thumb.empty())
        entry->SetArt("thumb", actor.thumb);
      else if (scrapedThumbs)
      {
        const std::string thumb = CScraperUrl::GetThumbURL(actor.thumbUrl.GetFirstThumb());
        if (!thumb.empty())
        {
          entry->SetArt("thumb", thumb);
          CTextureCache::GetInstance().BackgroundCacheImage(thumb);
        }
      }
      m_castList->Add(entry);
    }
  }

  // Only a missing or streamed trailer is looked up beside the movie; a trailer that is already
  // local is left alone. The one found is also stored, so later reads of the library get it.
  if (tag.m_type == MediaTypeMovie &&
      (tag.m_strTrailer.empty() || PathUtils::IsInternetStream(tag.m_strTrailer)))
  {
    const std::string trailer = GetServices<VideoWindowsServices>()->findLocalTrailer(*m_item);
    if (!trailer.empty())
    {
      tag.m_strTrailer = trailer;
      CVideoDatabase database;
      if (database.Open())
      {
        database.SetSingleValue(videoinfo::ContentMovies, tag.m_iDbId, MovieTrailerColumn, trailer);
        database.Close();
        // Cached library listings still carry the old trailer, so they are dropped after the
        // write.
        CUtil::DeleteVideoDatabaseDirectoryCache();
      }
    }
  }

  m_castList->SetContent(MediaTypes::GetPlural(tag.m_type));
  GetServices<VideoWindowsServices>()->loadVideoArt(*m_item);
}

// An empty text is replaced by string 416, so the plot area is never blank.
void CGUIDialogVideoInfo::SetPlotLabel(const std::string& text)
{
  CGUIMessage label(GuiMsgLabelSet, GetID(), ControlPlot);
  label.SetLabel(text.empty() ? Localized(416) : text);
  OnMessage(label);
}

// Brings the controls in line with m_item and the flags. It can be called repeatedly, and anything
// that changes the item's art or the plot/cast view should call it afterwards.
void CGUIDialogVideoInfo::RefreshControls()
{
  const CVideoInfoTag& tag = *m_item->GetVideoInfoTag();
  std::string plot = tag.m_strPlot;
  // An unwatched video's plot is replaced by string 20370 unless the setting allows showing it.
  // Shows are exempt and keep their plot whatever their play count.
  if (tag.m_type != MediaTypeTvShow && tag.m_playCount == 0 &&
      !CSettings::Get().GetBool(CSettings::SETTING_VIDEOLIBRARY_SHOWUNWATCHEDPLOTS))
    plot = Localized(20370);
  TextUtils::Trim(plot);
  SetPlotLabel(plot);

  // The control receives a raw pointer to the list, which stays owned by m_castList; ClearCast
  // undoes the binding.
  CGUIMessage bind(GuiMsgLabelBind, GetID(), ControlCast, 0, 0, m_castList.get());
  OnMessage(bind);

  // Plot and cast are swapped only when the skin has the toggle button; without it the visibility
  // of both is left to the skin.
  if (GetControl(ButtonPlotCast) != nullptr)
  {
    CGUIMessage label(GuiMsgLabelSet, GetID(), ButtonPlotCast);
    // While the plot shows, the label is 206, or 133 when the tag has artists; while the cast
    // shows, it is 207.
    label.SetLabel(Localized(m_showPlot ? (tag.GetArtist().empty() ? 206 : 133) : 207));
    OnMessage(label);
    CGUIMessage cast(m_showPlot ? GuiMsgHidden : GuiMsgVisible, GetID(), ControlCast);
    OnMessage(cast);
    CGUIMessage text(m_showPlot ? GuiMsgVisible : GuiMsgHidden, GetID(), ControlPlot);
    OnMessage(text);
  }

  SetControlEnabled(ButtonResume, tag.GetResumePoint().timeInSeconds > 0.0);
  SetControlEnabled(ButtonPlay, true);
  // Without a trailer the button would only close the dialog.
  SetControlEnabled(ButtonTrailer, !tag.m_strTrailer.empty());

  if (auto* image = dynamic_cast<CGUIImage*>(GetControl(ControlImage)))
  {
    image->FreeResources();
    image->SetFileName(m_item->GetArt("thumb"));
  }

  // The flag stays set until the next opening, so an artwork chooser need only set it and call
  // this method to have other windows follow.
  if (m_thumbChanged)
    videoinfo::RefreshThumbsEverywhere();
}

bool CGUIDialogVideoInfo::OnMessage(CGUIMessage& message)
{
  switch (message.GetMessage())
  {
    case GuiMsgWindowDeinit:
    {
      ClearCast();
      const CVideoInfoTag& tag = *m_item->GetVideoInfoTag();
      // The rating is written once at close, not on each step: opened at 6, raised to 8 and
      // lowered to 6 again, nothing is stored.
      if (tag.m_iUserRating != m_startUserRating)
      {
        CVideoDatabase database;
        if (database.Open())
        {
          m_userRatingChanged = true;
          database.SetVideoUserRating(tag.m_iDbId, tag.m_iUserRating, tag.m_type);
          database.Close();
        }
      }
      CGUIWindow::OnMessage(message);
      return true;
    }
    case GuiMsgClicked:
    {
      const int control = message.GetSenderId();
      const CVideoInfoTag& tag = *m_item->GetVideoInfoTag();
      switch (control)
      {
        case ButtonPlotCast:
          m_showPlot = !m_showPlot;
          RefreshControls();
          break;
        case ButtonRefresh:
        {
          // For a show the user chooses the extent. Yes empties the stored hash of its path and
          // leaves m_refreshAll true, no sets it to false, and cancel keeps the dialog open
          // without requesting anything.
          if (tag.m_type == MediaTypeTvShow)
          {
            bool cancelled = false;
            if (CGUIDialogYesNo::ShowAndGetInput(CVariant{20377}, CVariant{20378}, cancelled,
                                                 CVariant{""}, CVariant{""}, 0))
            {
              m_refreshAll = true;
              CVideoDatabase database;
              if (database.Open())
              {
                database.SetPathHash(tag.m_strPath, "");
                database.Close();
              }
            }
            else
              m_refreshAll = false;
            if (cancelled)
              return false;
          }
          // No refresh happens here: the caller finds the request through WantsRefresh and
          // RefreshAll once the dialog has closed.
          m_wantsRefresh = true;
          Close();
          return true;
        }
        case ButtonUserRating:
          ChooseUserRating();
          break;
        case ButtonPlay:
          PlayItem(false);
          break;
        case ButtonResume:
          PlayItem(true);
          break;
        case ButtonThumb:
          ChooseArtwork();
          break;
        case ButtonTrailer:
          PlayTrailer();
          break;
        case ButtonFanart:
          ChooseFanart();
          break;
        case ButtonDirector:
          SearchPerson(
              TextUtils::Join(tag.m_director, CAdvancedSettings::GetInstance().videoItemSeparator));
          break;
        case ControlCast:
        {
          const int action = message.GetParam1();
          // The list reports other actions as clicks too; only select and a left click start a
          // search.
          if (action != ActionSelectItem && action != ActionMouseLeftClick)
            break;
          // The list answers by writing the selected position into the message's first parameter.
          // The range test below covers an empty list.
          CGUIMessage selected(GuiMsgItemSelected, GetID(), ControlCast);
          OnMessage(selected);
          const int index = selected.GetParam1();
          if (index >= 0 && index < m_castList->Size())
            SearchPerson(m_castList->Get(index)->GetLabel());
          break;
        }
        default:
          break;
      }
      break;
    }
    case GuiMsgNotifyAll:
    {
      // An item update is consumed here even when it concerns another path; only a matching path
      // changes anything. The thumb is taken over only if the dialog's item has none, so existing
      // art is not overwritten.
      if (IsActive() && message.GetParam1() == GuiMsgUpdateItem && message.GetItem())
      {
        const std::shared_ptr<CFileItem> item = message.GetItem();
        if (item->GetPath() == m_item->GetPath())
        {
          if (!m_item->HasArt("thumb"))
            m_item->SetArt("thumb", item->GetArt("thumb"));
          // SetUserRating broadcasts m_item itself, and that message comes back here; the pointer
          // test avoids copying the stream details onto themselves.
          if (item.get() != m_item.get())
            m_item->GetVideoInfoTag()->EditStreamDetails() =
                item->GetVideoInfoTag()->GetStreamDetails();
        }
        return true;
      }
      break;
    }
    default:
      break;
  }
  return CGUIDialog::OnMessage(message);
}

bool CGUIDialogVideoInfo::OnAction(const CAction& action)
{
  const int rating = m_item->GetVideoInfoTag()->m_iUserRating;
  switch (action.GetID())
  {
    case ActionShowInfo:
      Close();
      return true;
    case ActionIncreaseRating:
      SetUserRating(rating + 1);
      return true;
    case ActionDecreaseRating:
      SetUserRating(rating - 1);
      return true;
    default:
      return CGUIDialog::OnAction(action);
  }
}

// Changes the rating in memory and tells the other windows; the database follows at close. Values
// are held to 0 to 10, so raising 10 gives 11, is cut back to 10, equals the current rating and
// sends nothing.
void CGUIDialogVideoInfo::SetUserRating(int userRating)
{
  userRating = std::clamp(userRating, 0, 10);
  CVideoInfoTag& tag = *m_item->GetVideoInfoTag();
  if (tag.m_iUserRating == userRating)
    return;
  tag.m_iUserRating = userRating;
  CGUIMessage update(GuiMsgNotifyAll, GetID(), 0, GuiMsgUpdateItem, 0, m_item);
  CGUIWindowManager::GetInstance().SendMessage(update);
}

void CGUIDialogVideoInfo::ChooseUserRating()
{
  auto* dialog = CGUIWindowManager::GetInstance().GetWindow<CGUIDialogSelect>(WindowDialogSelect);
  if (dialog == nullptr)
    return;
  dialog->Reset();
  dialog->SetHeading(CVariant{38023});
  // The entry without a rating goes first, so that a row's index is the rating itself: row 0 is
  // none, row 7 is 7. Adding or sorting rows would break both the preselection and the result.
  dialog->Add(Localized(38022));
  for (int i = 1; i <= 10; ++i)
    dialog->Add(CLocalizedFormat::Format("%s: %i", {Localized(563), int64_t{i}}));
  dialog->SetSelected(m_item->GetVideoInfoTag()->m_iUserRating);
  dialog->Open();
  const int chosen = dialog->GetSelectedIndex();
  // A negative index means nothing was chosen, and the rating stays as it is.
  if (chosen >= 0)
    SetUserRating(chosen);
}

// Collects the matches, lets the user pick one and shows it in this same dialog. The progress
// dialog is optional and the search runs without it; without the select dialog the results are
// dropped.
void CGUIDialogVideoInfo::SearchPerson(const std::string& text)
{
  auto* progress = CGUIWindowManager::GetInstance().GetWindow<CGUIDialogProgress>(
      WindowDialogProgress);
  if (progress != nullptr)
  {
    progress->SetHeading(CVariant{194});
    progress->SetLine(0, CVariant{text});
    progress->SetLine(1, CVariant{""});
    progress->SetLine(2, CVariant{""});
    progress->Open();
    progress->Progress();
  }
  CFileItemList results;
  CollectPersonMatches(text, results);
  if (progress != nullptr)
    progress->Close();

  // This also covers a database that couldn't be opened, since CollectPersonMatches then leaves
  // the list empty.
  if (results.Size() == 0)
  {
    CGUIDialogOK::ShowAndGetInput(CVariant{194}, CVariant{284});
    return;
  }
  auto* dialog = CGUIWindowManager::GetInstance().GetWindow<CGUIDialogSelect>(WindowDialogSelect);
  if (dialog == nullptr)
    return;
  dialog->Reset();
  dialog->SetHeading(CVariant{283});
  for (int i = 0; i < results.Size(); ++i)
    dialog->Add(results[i]->GetLabel());
  dialog->Open();
  const int chosen = dialog->GetSelectedIndex();
  if (chosen >= 0 && chosen < results.Size())
    ShowFoundItem(CFileItem(*results[chosen]));
}

// Runs four queries over one connection and adds each kind's matches as a labelled group. The list
// found is reused, so it relies on AppendResults handing it back empty.
void CGUIDialogVideoInfo::CollectPersonMatches(const std::string& text, CFileItemList& results)
{
  CVideoDatabase database;
  if (!database.Open())
    return;
  const std::string separator = CAdvancedSettings::GetInstance().videoItemSeparator;
  CFileItemList found;
  database.GetMoviesByActor(text, found);
  AppendResults(found, results, 20338,
                [](const CVideoInfoTag& tag) { return WithYear(tag.m_strTitle, tag.m_iYear); });
  database.GetTvShowsByActor(text, found);
  AppendResults(found, results, 20364,
                [](const CVideoInfoTag& tag) { return WithYear(tag.GetShowTitle(), tag.m_iYear); });
  database.GetEpisodesByActor(text, found);
  // An episode is told apart by its show, not by its year: "Pilot (Some Show)".
  AppendResults(found, results, 20359, [](const CVideoInfoTag& tag) {
    return tag.m_strTitle + " (" + tag.GetShowTitle() + ")";
  });
  database.GetMusicVideosByArtist(text, found);
  AppendResults(found, results, 20391, [&separator](const CVideoInfoTag& tag) {
    return WithYear(TextUtils::Join(tag.GetArtist(), separator) + " - " + tag.m_strTitle,
                    tag.m_iYear);
  });
  database.Close();
}

// A search result serves mainly to carry the kind, path and database id; the full tag is read anew
// with the query that fits its kind.
void CGUIDialogVideoInfo::ShowFoundItem(const CFileItem& result)
{
  CVideoDatabase database;
  if (!database.Open())
    return;
  CFileItem item(result);
  const CVideoInfoTag& found = *item.GetVideoInfoTag();
  CVideoInfoTag tag;
  switch (videoinfo::ContentKind(item))
  {
    case videoinfo::ContentMovies:
      database.GetMovieInfo(item.GetPath(), tag, found.m_iDbId);
      break;
    case videoinfo::ContentEpisodes:
      database.GetEpisodeInfo(item.GetPath(), tag, found.m_iDbId);
      break;
    case videoinfo::ContentTvShows:
      database.GetTvShowInfo(item.GetPath(), tag, found.m_iDbId);
      break;
    case videoinfo::ContentMusicVideos:
      database.GetMusicVideoInfo(item.GetPath(), tag, found.m_iDbId);
      break;
    default:
      break;
  }
  database.Close();
  *item.GetVideoInfoTag() = tag;
  SetItem(item);
  Close(true);
  Open();
}

void CGUIDialogVideoInfo::PlayItem(bool resume)
{
  const CVideoInfoTag& tag = *m_item->GetVideoInfoTag();
  // A tag with an episode guide stands for a whole show, which has no file to play, so the library
  // opens at the show's listing instead.
  if (!tag.GetEpisodeGuide().empty())
  {
    Close(true);
    CGUIWindowManager::GetInstance().ActivateWindow(
        WindowVideoLibrary, TextUtils::Format("videodb://tvshows/titles/%i/", tag.m_iDbId));
    return;
  }
  CFileItem item;
  item.SetFromVideoInfoTag(tag);
  // The path normally comes from the tag; the list item's own path steps in when the tag names no
  // file.
  if (tag.m_strFileNameAndPath.empty())
    item.SetPath(m_item->GetPath());
  if (CGUIWindowManager::GetInstance().GetWindow(WindowVideoLibrary) == nullptr)
    return;
  const auto services = GetServices<VideoWindowsServices>();
  Close(true);
  // Resume was asked for explicitly, so the question is skipped and a start offset of -1 is
  // passed. Otherwise AskResume decides, and if the user backs out there the dialog, closed just
  // before, opens again.
  if (resume)
    item.m_startOffset = -1;
  else if (!CGUIWindowVideoBase::AskResume(item))
  {
    Open();
    return;
  }
  services->playFromLibraryWindow(item);
}

// Plays the trailer as an item of its own that borrows the movie's details and art.
void CGUIDialogVideoInfo::PlayTrailer()
{
  CFileItem item;
  item.SetPath(m_item->GetVideoInfoTag()->m_strTrailer);
  CVideoInfoTag& tag = *item.GetVideoInfoTag();
  tag = *m_item->GetVideoInfoTag();
  // The stream details describe the movie's file, not the trailer's, so they are cleared. The ids
  // of -1 below detach the copy from the movie's library entry.
  tag.EditStreamDetails().Reset();
  tag.m_strTitle = CLocalizedFormat::Format("%s (%s)", {tag.m_strTitle, Localized(20410)});
  tag.m_iDbId = -1;
  tag.m_iFileId = -1;
  item.SetArt(m_item->GetArt());

  Close(true);

  MIVO::MESSAGING::CAppMessenger& messenger = MIVO::MESSAGING::CAppMessenger::Get();
  // A trailer that is a playlist is sent inside a list, anything else as a single item; the first
  // two parameters tell the forms apart. The object is allocated here and not freed here: it goes
  // to the receiver with the message.
  if (PLAYLIST::CPlaylistLoaderFactory::IsPlaylist(item))
  {
    auto* list = new CFileItemList;
    list->Add(std::make_shared<CFileItem>(item));
    messenger.PostMsg(MIVO::MESSAGING::AppMsgMediaPlay, -1, -1, static_cast<void*>(list));
  }
  else
    messenger.PostMsg(MIVO::MESSAGING::AppMsgMediaPlay, 0, 0,
                      static_cast<void*>(new CFileItem(item)));
}

// A strict less-than on the database id, as sorting algorithms need: equal ids give false both
// ways.
bool CGUIDialogVideoInfo::CompareItemsByDatabaseId(const std::shared_ptr<CFileItem>& a,
                                                   const std::shared_ptr<CFileItem>& b)
{
  if (!a || !b || !a->HasVideoInfoTag() || !b->HasVideoInfoTag())
    return false;
  return a->GetVideoInfoTag()->m_iDbId < b->GetVideoInfoTag()->m_iDbId;
}
