/*
 * Routes a job's title, text and progress to one of two borrowed displays, a bar or the modal
 * dialog, with the bar taking precedence when both are set. DoModal fetches a dialog if none was
 * lent and runs DoWork on the calling thread. During the work, ShouldCancel both reports progress
 * and picks up the dialog's cancel state. MarkFinished ends the display.
 */
#include "jobs/ProgressJob.h"

#include "jobs/ProgressJobServices.h"

#include <cmath>

CProgressJob::~CProgressJob()
{
  MarkFinished();
  m_progress = nullptr;
  m_progressDialog = nullptr;
}

bool CProgressJob::ShouldCancel(unsigned int progress, unsigned int total)
{
  if (m_progressDialog && m_progressDialog->IsCanceled())
    return true;
  SetProgress(static_cast<int>(progress), static_cast<int>(total));
  return CJob::ShouldCancel(progress, total);
}

bool CProgressJob::DoModal()
{
  if (!m_progressDialog)
    m_progressDialog = ::GetServices<ProgressJobServices>()->getProgressDialog();
  if (!m_progressDialog)
    return false;

  // ShowProgressDialog opens the dialog only while this flag is set, so a job outside DoModal can
  // update a lent dialog but not open it.
  m_modal = true;
  const bool result = DoWork();
  MarkFinished();
  m_modal = false;
  return result;
}

void CProgressJob::SetProgressIndicators(IProgressBarHandle* progressBar,
                                         IProgressDialog* progressDialog, bool updateProgress,
                                         bool updateInformation)
{
  m_progress = progressBar;
  m_progressDialog = progressDialog;
  m_updateProgress = updateProgress;
  m_updateInformation = updateInformation;
}

void CProgressJob::ShowProgressDialog()
{
  if (!m_modal || !m_progressDialog || m_progressDialog->IsDialogRunning())
    return;
  m_progressDialog->Open("");
  m_progressDialog->ShowProgressBar(true);
}

void CProgressJob::SetTitle(const std::string& title)
{
  if (!m_updateInformation)
    return;
  if (m_progress)
  {
    m_progress->SetTitle(title);
    return;
  }
  if (!m_progressDialog)
    return;
  m_progressDialog->SetHeading(title);
  ShowProgressDialog();
}

void CProgressJob::SetText(const std::string& text)
{
  if (!m_updateInformation)
    return;
  if (m_progress)
  {
    m_progress->SetText(text);
    return;
  }
  if (!m_progressDialog)
    return;
  m_progressDialog->SetText(text);
  ShowProgressDialog();
}

void CProgressJob::SetProgress(float percentage)
{
  if (!m_updateProgress)
    return;
  if (m_progress)
  {
    m_progress->SetPercentage(percentage);
    return;
  }
  if (!m_progressDialog)
    return;
  ShowProgressDialog();
  // Not a number says nothing; anything else is bounded before it becomes an int.
  if (std::isnan(percentage))
    return;
  const int ceiled = static_cast<int>(std::ceil(std::fmin(std::fmax(percentage, 0.0f), 100.0f)));
  if (ceiled == m_progressDialog->GetPercentage())
    return;
  m_progressDialog->SetPercentage(ceiled);
  m_progressDialog->Progress();
}

void CProgressJob::SetProgress(int currentStep, int totalSteps)
{
  if (!m_updateProgress)
    return;
  // Step 3 of 4 gives 75. A total of 0 gives not-a-number for step 0, which is dropped, and
  // infinity for a later step, which is capped at 100.
  const float percentage = static_cast<float>(currentStep) * 100.0f /
                           static_cast<float>(totalSteps);
  if (m_progress)
  {
    if (std::isnan(percentage))
      return;
    m_progress->SetPercentage(std::fmin(percentage, 100.0f));
    return;
  }
  if (m_progressDialog)
    SetProgress(percentage);
}

void CProgressJob::MarkFinished()
{
  if (m_progress)
  {
    // With progress updates off, the bar is left unfinished for whoever lent it.
    if (!m_updateProgress)
      return;
    m_progress->MarkFinished();
    // Clearing the pointer makes a second call harmless to the bar, as when the destructor follows
    // a finished job.
    m_progress = nullptr;
    return;
  }
  if (m_progressDialog && m_autoClose)
    m_progressDialog->Close(false, 0, true, true);
}
