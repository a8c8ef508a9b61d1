#pragma once

#include "core/Thread.h"
#include "items/ScraperUrl.h"
#include "video/VideoInfoTag.h"
#include "video/scanner/EpisodeRecord.h"

#include <atomic>
#include <memory>
#include <string>
#include <vector>

class CGUIDialogProgress;
struct ScraperError;

namespace ADDON
{
class CScraper;
}

namespace XFILE
{
class CCurlFile;
}

// The scraper requests of one library lookup. Without a progress dialog a
// request runs on the caller's thread; with one it runs on this object's
// thread while the caller keeps the dialog drawing and lets the user cancel.
// One request at a time, from one calling thread.
class CVideoInfoDownloader : public CThread
{
public:
  explicit CVideoInfoDownloader(std::shared_ptr<ADDON::CScraper> scraper);
  ~CVideoInfoDownloader() override;

  // 1 done (the list may be empty), 0 nothing found, aborted or cancelled,
  // -1 a scraper error. A cancelled search leaves the list as it was.
  int FindMatches(const std::string& title, std::vector<CScraperUrl>& movielist,
                  CGUIDialogProgress* progress = nullptr);
  // The caller's details are reset first. Threaded, only a cancel answers
  // false: a failed scraper hands back the details as they were.
  bool FetchDetails(const CScraperUrl& url, CVideoInfoTag& movieDetails,
                    CGUIDialogProgress* progress = nullptr);
  bool FetchEpisodeDetails(const CScraperUrl& url, CVideoInfoTag& movieDetails,
                           CGUIDialogProgress* progress = nullptr);
  // Always on the calling thread; false for an empty guide.
  bool FetchEpisodeList(const CScraperUrl& url, EpisodeList& details);
  int SearchOnce(const std::string& title, std::vector<CScraperUrl>& movielist, bool cleanChars);
  void StopRequest();

  static void ShowScraperError(const ScraperError& error);

protected:
  enum LookupState : int
  {
    DoNothing = 0,
    FindMovie = 1,
    GetDetails = 2,
    GetEpisodeDetails = 3
  };

  void Process() override;

private:
  bool FetchDetails(const CScraperUrl& url, CVideoInfoTag& movieDetails,
                    CGUIDialogProgress* progress, bool movie);
  // SearchOnce; on the thread the error is kept for the caller to show, as
  // the OK dialog waits for the GUI that the caller's polling holds.
  int Search(const std::string& title, std::vector<CScraperUrl>& movielist, bool cleanChars,
             bool showError);
  // Starts the thread for the state set and polls until done() or a cancel;
  // false when cancelled.
  template<class Done>
  bool RunThreaded(CGUIDialogProgress& progress, Done done);

  std::unique_ptr<XFILE::CCurlFile> m_http;
  std::string m_movieToFind;
  std::vector<CScraperUrl> m_movieList;
  CVideoInfoTag m_movieDetails;
  CScraperUrl m_url;
  EpisodeList m_episode;
  // The hand-over between the caller and the thread: the thread publishes
  // its outcome with a release store, the caller reads it with acquire.
  std::atomic<int> m_state{DoNothing};
  std::atomic<int> m_found{0};
  std::shared_ptr<ADDON::CScraper> m_info;
  // The error the thread's search reported; "" heading for none.
  std::string m_errorTitle;
  std::string m_errorMessage;
};
