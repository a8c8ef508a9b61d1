#pragma once

#include "core/CriticalSection.h"
#include "items/FileItem.h"
#include "jobs/Job.h"
#include "jobs/JobQueue.h"
#include "pictures/ThumbLoader.h"

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

class CVideoDatabase;

using ArtMap = CGUIListItem::ArtMap;

// Takes a thumbnail (thumbnail mode) or the stream details out of a video
// file and stores them in the texture cache and the library. The item is
// the job's own copy.
class CThumbExtractor : public CJob
{
public:
  CThumbExtractor(const CFileItem& item, const std::string& listPath, bool thumb,
                  const std::string& target = "", int64_t positionMs = -1,
                  bool fillStreamDetails = true);
  ~CThumbExtractor() override;

  bool DoWork() override;
  // The thumbnail step alone, with no library write: a frame of the file
  // into the texture cache under the target, which becomes the item's
  // "thumb" (and its stream details, when asked, the tag's). False for a
  // file that gives none or that no frame is taken from.
  bool ExtractFrame();
  // The stream-details step alone, with no library write: the file's (a
  // stack's parts') details into the copy's tag. False when none are read.
  bool ReadStreamDetails();
  const char* GetType() const override { return "mediaflags"; }
  bool operator==(const CJob* job) const override;

  std::string m_target;
  std::string m_listPath;
  CFileItem m_item;
  bool m_thumb;
  int64_t m_pos;
  bool m_fillStreamDetails;

private:
  // A stack's length is that of all its parts, not of the first one the
  // details were read from; 0 (unknown) when a part gives none.
  void SetStackLength();

  // The film in parts the item stands for; empty for one file.
  std::string m_stack;
};

// Fills video items with their art (library, texture cache, files beside the
// media), stream-detail properties and, when the settings allow, thumbnails
// and details extracted by CThumbExtractor jobs: one at a time, newest
// first, at the lowest pausable priority. A finished extraction is told to
// the observer (on the job's worker) and to every window.
class CVideoThumbLoader : public CThumbLoader, public CJobQueue
{
public:
  CVideoThumbLoader();
  // Stops the pass, cancels the waiting jobs and waits for a completion
  // report in progress, so none reaches a loader that is gone.
  ~CVideoThumbLoader() override;

  bool LoadItem(CFileItem* item) override;
  bool LoadItemCached(CFileItem* item) override;
  bool LoadItemLookup(CFileItem* item) override;
  bool FillLibraryArt(CFileItem& item) override;
  // "thumb" art from the item, the texture database or a local file.
  virtual bool FillThumbArt(CFileItem& item);

  void OnJobComplete(unsigned int jobID, bool success, CJob* job) override;

  static std::vector<std::string> ArtTypesFor(const std::string& mediaType);
  // Replaces the item's art; without "thumb", it falls back to the poster,
  // else to the banner.
  static void ApplyArt(CFileItem& item, const ArtMap& art);
  static std::string FindLocalArtFile(const CFileItem& item, const std::string& type,
                                      bool checkFolder);
  // "image://video@" with the item's file (the first of a stack).
  static std::string EmbeddedThumbUrl(const CFileItem& item);
  // A frame of a video file as its art, taken at once on the caller's
  // thread when the frame-extraction settings allow: its URL, "" when none.
  // The file's stream details go into the item's tag when it has none.
  // Writes nothing to the library: the caller stores what it gets.
  static std::string ExtractFrameArt(CFileItem& item);
  // The same for the stream details alone (and so the length), no frame
  // decoded: into the item's tag when the settings allow; false when none.
  static bool ExtractStreamDetails(CFileItem& item);
  // Asks the archive layer for the member's own file (flags=8) and drops
  // the cached listing of its folder.
  static void SetupArchiveOptions(CFileItem& item, const std::string& path);
  // With db, its open connection is used for the stored video settings.
  static void AddMediaProperties(CFileItem& item, CVideoDatabase* db = nullptr);

  // Whether a local art file of that name (with extension) exists beside the
  // item or, with useFolder, in its folder; "" asks for its ".tbn".
  static std::string FindLocalArt(const CFileItem& item, const std::string& name, bool useFolder);
  // The trailer beside the item's file: "film-trailer" with one of the
  // video extensions for "film.mkv"; "" when there is none.
  static std::string FindLocalTrailer(const CFileItem& item);
  // Items without a place of their own on disc: library folders (a library
  // item with a file has its art beside it), plug-ins, live TV and the like.
  static bool SkipLocalArt(const CFileItem& item);

protected:
  void OnLoaderStart() override;
  void OnLoaderFinish() override;

private:
  // A library item of a kind other than movie, show, episode, music video.
  static bool IsOtherLibraryItem(const CFileItem& item);
  static bool IsMakeNewEntry(const CFileItem& item);
  void QueueExtraction(const CFileItem& item, bool thumb, const std::string& target);
  // An extractor of the item's own file (a member of an archive read as it).
  static std::unique_ptr<CThumbExtractor> MakeExtractor(const CFileItem& item, bool thumb,
                                                        const std::string& target,
                                                        bool fillStreamDetails = true);

  std::unique_ptr<CVideoDatabase> m_videoDatabase;
  std::map<int, ArtMap> m_showArt;
  std::map<int, ArtMap> m_seasonArt;

  // Guards m_alive against completions of running jobs.
  CCriticalSection m_aliveLock;
  bool m_alive = true;
};
