/*
 * Runs a scraper's title searches and detail requests, either directly on the caller's thread or
 * on the object's own thread while the caller polls a progress dialog. In the threaded case the
 * caller copies its input into members and stores the wanted state, and RunThreaded starts
 * Process, which writes its results to members before publishing them through m_found and m_state.
 * The caller then takes the results out and calls StopRequest, which joins the thread and puts
 * both atomics back to idle. Both ways share one HTTP client, so a request must end before the
 * next begins.
 */
#include "video/scanner/VideoInfoDownloader.h"

#include "core/Log.h"
#include "dialogs/GUIDialogOK.h"
#include "dialogs/GUIDialogProgress.h"
#include "filesystem/CurlFile.h"
#include "filesystem/CurlServices.h"
#include "gui/engine/GUIWindowManager.h"
#include "gui/lib/WindowIDs.h"
#include "video/scanner/VideoScraperServices.h"

#include <chrono>
#include <thread>
#include <utility>

CVideoInfoDownloader::CVideoInfoDownloader(std::shared_ptr<ADDON::CScraper> scraper)
    : CThread("VideoInfoDownloader"), m_http(std::make_unique<XFILE::CCurlFile>()),
      m_info(std::move(scraper))
{}

CVideoInfoDownloader::~CVideoInfoDownloader()
{
  // The join comes first, as Process uses the client and the scraper released below.
  StopThread(true);
  m_http.reset();
  m_info.reset();
}

void CVideoInfoDownloader::ShowScraperError(const ScraperError& error)
{
  // An empty title means no error, which lets FindMatches call this after a threaded search
  // whatever its outcome.
  if (error.title.empty())
    return;
  auto* dialog = CGUIWindowManager::GetInstance().GetWindow<CGUIDialogOK>(WindowDialogOk);
  if (dialog == nullptr)
    return;
  dialog->SetHeading(error.title);
  dialog->SetLine(0, error.message);
  dialog->Open();
}

int CVideoInfoDownloader::SearchOnce(const std::string& title, std::vector<CScraperUrl>& movielist,
                                     bool cleanChars)
{
  return Search(title, movielist, cleanChars, true);
}

int CVideoInfoDownloader::Search(const std::string& title, std::vector<CScraperUrl>& movielist,
                                 bool cleanChars, bool showError)
{
  if (m_info == nullptr)
    return -1;
  ScraperSearchResult result = GetServices<VideoScraperServices>()->findMovie(*m_info, *m_http,
                                                                              title, cleanChars);
  // A failure leaves movielist untouched; only a successful search replaces it, possibly with an
  // empty list.
  if (result.failed)
  {
    if (showError)
    {
      ShowScraperError(result.error);
    }
    else
    {
      m_errorTitle = result.error.title;
      m_errorMessage = result.error.message;
    }
    // Neither value is 1, so the callers' second search, which asks for 1 and an empty list, does
    // not run after a failure.
    return result.error.aborted ? 0 : -1;
  }
  movielist = std::move(result.matches);
  return 1;
}

void CVideoInfoDownloader::Process()
{
  m_found.store(0, std::memory_order_relaxed);
  const int state = m_state.load(std::memory_order_acquire);
  if (state == FindMovie)
  {
    int found = Search(m_movieToFind, m_movieList, true, false);
    if (found == 1 && m_movieList.empty())
      found = Search(m_movieToFind, m_movieList, false, false);
    if (found == 0)
      CLog::Log(LOGERROR, "%s: Error looking up item %s", "CVideoInfoDownloader::Process",
                m_movieToFind.c_str());
    // Stored before m_state below: FindMatches polls for DoNothing and then reads m_found, so the
    // outcome has to be there already.
    m_found.store(found, std::memory_order_release);
  }
  else if (m_url.m_url.empty())
  {
    CLog::Log(LOGERROR, "%s: Error getting details for %s due to an empty url",
              "CVideoInfoDownloader::Process", m_movieToFind.c_str());
    // FetchDetails waits for any value but 0, so an empty url must store 1 too, or the caller
    // would poll until the user cancels.
    m_found.store(1, std::memory_order_release);
  }
  else
  {
    const bool movie = state == GetDetails;
    if (m_info == nullptr || !GetServices<VideoScraperServices>()->getVideoDetails(
                                 *m_info, *m_http, m_url, movie, m_movieDetails))
      CLog::Log(LOGERROR,
                movie ? "%s: Error getting details from %s"
                      : "%s: Error getting episode details from %s",
                "CVideoInfoDownloader::Process", m_url.m_url[0].m_url.c_str());
    // Also 1 after a failed request: the value says that the thread is done with m_movieDetails,
    // not that details were found.
    m_found.store(1, std::memory_order_release);
  }
  m_state.store(DoNothing, std::memory_order_release);
}

template<class Done>
bool CVideoInfoDownloader::RunThreaded(CGUIDialogProgress& progress, Done done)
{
  // Joins a thread left from an earlier request before a new one starts. The caller has set
  // m_state and m_found by now, so done() cannot answer for the last request.
  StopThread(true);
  Create();
  while (!done())
  {
    progress.Progress();
    if (progress.IsCanceled())
    {
      StopRequest();
      return false;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  return true;
}

int CVideoInfoDownloader::FindMatches(const std::string& title, std::vector<CScraperUrl>& movielist,
                                      CGUIDialogProgress* progress)
{
  if (progress == nullptr)
  {
    // The same two steps as in Process, but SearchOnce shows an error at once, since this thread
    // may open the dialog itself.
    int found = SearchOnce(title, movielist, true);
    if (found == 1 && movielist.empty())
      found = SearchOnce(title, movielist, false);
    return found;
  }

  m_movieToFind = title;
  m_errorTitle.clear();
  m_errorMessage.clear();
  m_found.store(0, std::memory_order_relaxed);
  // Set before the thread starts: Process chooses its request by it, and a leftover DoNothing
  // would end the polling at once.
  m_state.store(FindMovie, std::memory_order_release);
  if (!RunThreaded(*progress,
                   [this] { return m_state.load(std::memory_order_acquire) == DoNothing; }))
    return 0;
  movielist.swap(m_movieList);
  // Read before StopRequest, which sets m_found back to 0.
  const int found = m_found.load(std::memory_order_acquire);
  StopRequest();
  ScraperError error;
  error.title = m_errorTitle;
  error.message = m_errorMessage;
  ShowScraperError(error);
  return found;
}

bool CVideoInfoDownloader::FetchDetails(const CScraperUrl& url, CVideoInfoTag& movieDetails,
                                        CGUIDialogProgress* progress, bool movie)
{
  m_url = url;
  // Copied before the reset, so that the thread starts from the details as the caller passed them.
  m_movieDetails = movieDetails;
  movieDetails.Reset();

  if (progress == nullptr)
  {
    return m_info != nullptr && GetServices<VideoScraperServices>()->getVideoDetails(
                                    *m_info, *m_http, url, movie, movieDetails);
  }

  m_found.store(0, std::memory_order_relaxed);
  m_state.store(movie ? GetDetails : GetEpisodeDetails, std::memory_order_release);
  if (!RunThreaded(*progress, [this] { return m_found.load(std::memory_order_acquire) != 0; }))
    return false;
  // The thread may still be between its outcome and its end; it touches
  // neither the details nor the URL again.
  movieDetails = m_movieDetails;
  // Joins before resetting the atomics, so the thread's last store of DoNothing cannot fall into a
  // later request.
  StopRequest();
  return true;
}

bool CVideoInfoDownloader::FetchDetails(const CScraperUrl& url, CVideoInfoTag& movieDetails,
                                        CGUIDialogProgress* progress)
{
  return FetchDetails(url, movieDetails, progress, true);
}

bool CVideoInfoDownloader::FetchEpisodeDetails(const CScraperUrl& url, CVideoInfoTag& movieDetails,
                                               CGUIDialogProgress* progress)
{
  return FetchDetails(url, movieDetails, progress, false);
}

bool CVideoInfoDownloader::FetchEpisodeList(const CScraperUrl& url, EpisodeList& details)
{
  m_url = url;
  m_episode = details;
  details.clear();
  if (m_info != nullptr)
    details = GetServices<VideoScraperServices>()->getEpisodeList(*m_info, *m_http, url);
  return !details.empty();
}

void CVideoInfoDownloader::StopRequest()
{
  m_http->Cancel();
  // The transfer ends within the client's own time-outs once cancelled; one
  // that does not is worth a line, but the thread must still be joined.
  const CurlServices& curl = *GetServices<CurlServices>();
  // The settings are in seconds: a connect time-out of 10 and a low speed time of 20 give 30000
  // ms.
  const unsigned int limitMs =
      static_cast<unsigned int>(curl.getConnectTimeout() + curl.getLowSpeedTime()) * 1000u;
  if (!WaitForThreadExit(limitMs))
    CLog::Log(LOGWARNING,
              "CVideoInfoDownloader::StopRequest: the cancelled transfer did not end "
              "within %u ms",
              limitMs);
  // This wait has no limit. The client is reset and the atomics are stored only after it, as the
  // thread may use them up to its end.
  StopThread(true);
  m_http->Reset();
  m_state.store(DoNothing, std::memory_order_release);
  m_found.store(0, std::memory_order_release);
}
