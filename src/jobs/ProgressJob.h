#pragma once

#include "jobs/Job.h"

#include <string>

// The progress dialog (window 10101) as a job sees it. The dialogs live
// above the jobs; they implement this, taking their own locks.
class IProgressDialog
{
public:
  virtual ~IProgressDialog() = default;
  virtual void SetHeading(const std::string& heading) = 0;
  virtual void SetText(const std::string& text) = 0;
  virtual void Open(const std::string& param) = 0;
  virtual void ShowProgressBar(bool show) = 0;
  // Clamped to 0..100 by the dialog.
  virtual void SetPercentage(int percentage) = 0;
  virtual int GetPercentage() const = 0;
  // One GUI frame, when called on the GUI thread.
  virtual void Progress() = 0;
  virtual bool IsCanceled() const = 0;
  virtual bool IsDialogRunning() const = 0;
  virtual void Close(bool forceClose, int nextWindowID, bool enableSound, bool wait) = 0;
};

// One bar of the extended progress-bar dialog (window 10151).
class IProgressBarHandle
{
public:
  virtual ~IProgressBarHandle() = default;
  virtual void SetTitle(const std::string& title) = 0;
  virtual void SetText(const std::string& text) = 0;
  virtual void SetPercentage(float percentage) = 0;
  // The dialog removes a finished bar.
  virtual void MarkFinished() = 0;
};

// A job that shows its progress: in the modal progress dialog while it runs
// on the caller's thread (DoModal), or in a bar while it runs in the
// background. Neither display is owned.
class CProgressJob : public CJob
{
public:
  ~CProgressJob() override;

  const char* GetType() const override { return "ProgressJob"; }
  bool ShouldCancel(unsigned int progress, unsigned int total) override;

  // Runs the job on this thread with the progress dialog; false when there
  // is no dialog, and then the job has not run.
  bool DoModal();

  // Lends this job a display, as a job does to a sub-job it runs.
  void SetProgressIndicators(IProgressBarHandle* progressBar, IProgressDialog* progressDialog,
                             bool updateProgress = true, bool updateInformation = true);
  IProgressBarHandle* GetProgressBar() const { return m_progress; }
  IProgressDialog* GetProgressDialog() const { return m_progressDialog; }
  void SetAutoClose(bool autoClose) { m_autoClose = autoClose; }
  bool GetAutoClose() const { return m_autoClose; }
  void SetUpdateProgress(bool updateProgress) { m_updateProgress = updateProgress; }
  bool GetUpdateProgress() const { return m_updateProgress; }
  void SetUpdateInformation(bool updateInformation) { m_updateInformation = updateInformation; }
  bool GetUpdateInformation() const { return m_updateInformation; }
  bool IsModal() const { return m_modal; }

  void SetTitle(const std::string& title);
  void SetText(const std::string& text);
  void SetProgress(float percentage);
  void SetProgress(int currentStep, int totalSteps);
  void MarkFinished();

protected:
  CProgressJob() = default;
  explicit CProgressJob(IProgressBarHandle* progressBar) : m_progress(progressBar) {}

  void ShowProgressDialog();

private:
  bool m_modal = false;
  bool m_autoClose = true;
  bool m_updateProgress = true;
  bool m_updateInformation = true;
  IProgressBarHandle* m_progress = nullptr;
  IProgressDialog* m_progressDialog = nullptr;
};
