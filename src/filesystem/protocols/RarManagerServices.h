#pragma once

#include "core/ServiceStore.h"

#include <string>

class IProgressDialog;

// How a question to the user came out. NoDialog: nobody could be asked.
enum class RarQuestionAnswer
{
  NoDialog = 0,
  Yes,
  No,
};

// What the RAR folder and file ask of subsystems built later: the folder
// compressed members are extracted to, and the dialogs shown while one is
// extracted. Called on the thread that opens the member, with no lock of the
// manager held.
struct RarManagerServices
{
  // The advanced settings: "cachepath".
  // Empty: "special://temp/".
  // Filled by: settings (WireSettings).
  CServiceSlot<std::string()> getCachePath{[] { return std::string("special://temp/"); }};
  // The yes/no dialog (window 10100): asks, modally, with
  // a heading and a first line given as localized string ids and two more
  // lines of text; returns once the user has answered. Empty: NoDialog, and
  // the manager extracts as the open asked it to.
  // Filled by: dialogs (WireDialogs).
  CServiceSlot<RarQuestionAnswer(int heading, int line0, const std::string& line1,
                                 const std::string& line2)>
      askYesNo;
  // The progress dialog (window 10101): the dialog that
  // shows an extraction's progress; null when there is none. Empty: null,
  // and the extraction runs without a display and cannot be cancelled.
  // Filled by: dialogs (WireDialogs).
  CServiceSlot<IProgressDialog*()> getProgressDialog;
};
