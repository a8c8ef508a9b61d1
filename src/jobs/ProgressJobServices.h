#pragma once

#include "core/ServiceStore.h"

#include <string>

class IProgressBarHandle;
class IProgressDialog;

// How jobs that show their progress find the GUI's dialogs. Called on the job's
// thread with no lock held.
struct ProgressJobServices
{
  // Filled by: dialogs (WireDialogs).
  // The progress dialog (window 10101) for a modal job that was lent none;
  // without it DoModal fails.
  CServiceSlot<IProgressDialog*()> getProgressDialog;
  // Filled by: dialogs (WireDialogs).
  // A bar of window 10151, which keeps it, for a background file operation.
  // Null: the job runs without a display.
  CServiceSlot<IProgressBarHandle*(const std::string& title)> getProgressBar;
};
