#pragma once

#include "core/CriticalSection.h"
#include "gui/engine/GUIDialog.h"
#include "jobs/Job.h"
#include "jobs/JobQueue.h"
#include "paths/URL.h"

#include <atomic>
#include <memory>
#include <string>

class CFileItem;
class CFileItemList;

// One call of a subtitle service: the listing of its plug-in URL.
class CSubtitlesJob : public CJob
{
public:
  CSubtitlesJob(const CURL& url, const std::string& language);
  ~CSubtitlesJob() override;

  bool DoWork() override;
  bool operator==(const CJob* job) const override;

  const CURL& GetURL() const { return m_url; }
  const CFileItemList* GetItems() const { return m_items.get(); }
  const std::string& GetLanguage() const { return m_language; }

private:
  CURL m_url;
  std::unique_ptr<CFileItemList> m_items;
  std::string m_language;
};

// Finds subtitles for the playing video through the subtitle services and
// stores the chosen one beside the video or in the subtitle folder. Every
// service call runs on the dialog's own queue; the worker only fills the
// results and status under m_lock, and Process shows them.
class CGUIDialogSubtitles : public CGUIDialog, public CJobQueue
{
public:
  CGUIDialogSubtitles();
  ~CGUIDialogSubtitles() override;

  bool OnMessage(CGUIMessage& message) override;
  void Process(unsigned int currentTime, CDirtyRegionList& dirtyregions) override;

  void OnJobComplete(unsigned int jobID, bool success, CJob* job) override;

  enum class Status
  {
    NoServices,
    Searching,
    SearchComplete,
    Downloading
  };

protected:
  void OnInitWindow() override;

private:
  void LoadServices();
  void SelectService(const std::string& id);
  std::shared_ptr<CFileItem> FindServiceItem() const;
  void StartSearch(const std::string& text);
  void StartDownload(const std::shared_ptr<CFileItem>& result);
  void OnSearchComplete(const CFileItemList* items);
  void OnDownloadComplete(const CFileItemList* items, const std::string& language);
  void ClearResults();
  void ClearServiceList();
  void LoadSubtitleIntoPlayer(const std::string& path);
  void SetStatus(Status status);
  // The caption of a failure toast: the current service's label.
  std::string ServiceLabel() const;
  void SetLabel(int control, const std::string& text);
  // From the worker: the window's invalid flag alone can be cleared by a
  // frame that was already under way, losing the update.
  void MarkForUpdate();

  mutable CCriticalSection m_lock;
  std::unique_ptr<CFileItemList> m_results;
  std::unique_ptr<CFileItemList> m_services;
  std::string m_currentService;
  std::string m_status;
  std::string m_manualSearchText;
  bool m_pausedOnOpen = false;
  bool m_resultsChanged = false;
  std::string m_lastAutoDownloaded;
  std::atomic<bool> m_updatePending{false};
};
