#pragma once

#include "gui/engine/GUIDialog.h"

#include <map>
#include <memory>
#include <string>
#include <vector>

class CFileItem;
class CFileItemList;
class CMediaSource;
class CVideoDatabase;

// Dialog 12003: one video item's details, poster and cast (artists for a
// music video), with play, resume, trailer, refresh, rating, artwork and
// person search. Its static operations manage library items from the
// context menus: titles, deletion, links, sets, tags and artwork.
class CGUIDialogVideoInfo : public CGUIDialog
{
public:
  static constexpr int ControlImage = 3;
  static constexpr int ControlPlot = 4;
  static constexpr int ButtonPlotCast = 5;
  static constexpr int ButtonRefresh = 6;
  static constexpr int ButtonUserRating = 7;
  static constexpr int ButtonPlay = 8;
  static constexpr int ButtonResume = 9;
  static constexpr int ButtonThumb = 10;
  static constexpr int ButtonTrailer = 11;
  static constexpr int ButtonFanart = 12;
  static constexpr int ButtonDirector = 13;
  static constexpr int ControlCast = 50;

  CGUIDialogVideoInfo();
  ~CGUIDialogVideoInfo() override;

  bool OnMessage(CGUIMessage& message) override;
  bool OnAction(const CAction& action) override;
  bool HasListItems() const override { return true; }
  std::shared_ptr<CFileItem> GetCurrentListItem(int offset = 0) override;

  void SetItem(const CFileItem& item);
  bool WantsRefresh() const { return m_wantsRefresh; }
  bool RefreshAll() const { return m_refreshAll; }
  bool ThumbChanged() const { return m_thumbChanged; }
  bool UserRatingChanged() const { return m_userRatingChanged; }
  std::string GetThumbnail() const;
  const CFileItemList& CastList() const { return *m_castList; }

  // The art type to change ("" when cancelled); currentArt gets the art the
  // library holds for the item.
  static std::string ChooseArtKind(const CFileItem& item,
                                   std::map<std::string, std::string>& currentArt);
  static void AddItemFolderToSources(std::vector<CMediaSource>& sources, const CFileItem& item);
  static bool CompareItemsByDatabaseId(const std::shared_ptr<CFileItem>& a,
                                       const std::shared_ptr<CFileItem>& b);

  // Library item management; each opens its own database connection.
  static int ManageVideoItem(const std::shared_ptr<CFileItem>& item);
  // Which of "mark as watched" and "mark as unwatched" mean a change for
  // the item: a file by its watched sign, a show or season by the count of
  // its episodes watched, any other folder both.
  static void WatchedMarks(const CFileItem& item, bool& watched, bool& unwatched);
  static bool UpdateVideoItemTitle(const std::shared_ptr<CFileItem>& item);
  static bool UpdateVideoItemSortTitle(const std::shared_ptr<CFileItem>& item);
  static bool CanDeleteVideoItem(const std::shared_ptr<CFileItem>& item);
  static bool DeleteVideoItemFromDatabase(const std::shared_ptr<CFileItem>& item,
                                          bool unavailable = false);
  static bool DeleteVideoItem(const std::shared_ptr<CFileItem>& item);
  static bool LinkMovieToTvShow(const std::shared_ptr<CFileItem>& item, bool remove,
                                CVideoDatabase& database);
  static std::string GetLocalizedVideoType(const std::string& mediaType);

  // Movie sets and tags.
  static bool ManageMovieSets(const std::shared_ptr<CFileItem>& item);
  static bool GetMoviesForSet(const CFileItem* setItem, CFileItemList& originalMovies,
                              CFileItemList& selectedMovies);
  static bool GetSetForMovie(const CFileItem* movieItem, std::shared_ptr<CFileItem>& selectedSet);
  static bool SetMovieSet(const CFileItem* movieItem, const CFileItem* selectedSet);
  static bool GetItemsForTag(const std::string& heading, const std::string& type,
                             CFileItemList& items, int idTag = -1, bool showAll = true);
  static bool AddItemsToTag(const std::shared_ptr<CFileItem>& tagItem);
  static bool RemoveItemsFromTag(const std::shared_ptr<CFileItem>& tagItem);

  // Artwork of seasons, sets, actors and artists, and the fan art of sets
  // and seasons.
  static bool ManageVideoItemArtwork(const std::shared_ptr<CFileItem>& item,
                                     const std::string& type);
  static bool OnGetFanart(const std::shared_ptr<CFileItem>& videoItem);

protected:
  void OnInitWindow() override;

private:
  void SetUserRating(int userRating);
  void RefreshControls();
  void SearchPerson(const std::string& text);
  void CollectPersonMatches(const std::string& text, CFileItemList& results);
  void ShowFoundItem(const CFileItem& result);
  void ClearCast();
  void PlayItem(bool resume);
  void ChooseArtwork();
  void ChooseFanart();
  void ChooseUserRating();
  void PlayTrailer();
  void SetPlotLabel(const std::string& text);
  void SetControlEnabled(int id, bool enabled);

  std::shared_ptr<CFileItem> m_item;
  std::unique_ptr<CFileItemList> m_castList;
  bool m_showPlot = true;
  bool m_wantsRefresh = false;
  bool m_refreshAll = true;
  bool m_thumbChanged = false;
  bool m_userRatingChanged = false;
  int m_startUserRating = -1;
};
