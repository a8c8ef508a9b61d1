#pragma once

#include "application/lib/DialogHelper.h"
#include "core/Variant.h"
#include "dialogs/GUIDialogBoxBase.h"
#include "gui/lib/WindowIDs.h"

// What a yes/no request through the application messenger carries; a null
// value counts as not given.
using YesNoRequest = MIVO::MESSAGING::HELPERS::DialogYesNoMessage;

// A question answered with no (control 10) or yes (control 11); back
// cancels.
class CGUIDialogYesNo : public CGUIDialogBoxBase
{
public:
  explicit CGUIDialogYesNo(int overrideId = -1);
  ~CGUIDialogYesNo() override;

  bool OnMessage(CGUIMessage& message) override;
  bool OnBackAction() override;

  bool IsCanceled() const { return m_bCanceled; }

  // Any thread; each returns once the dialog closed, true for yes.
  static bool ShowAndGetInput(const CVariant& heading, const CVariant& text);
  static bool ShowAndGetInput(const CVariant& heading, const CVariant& line0, const CVariant& line1,
                              const CVariant& line2, bool& bCanceled);
  static bool ShowAndGetInput(const CVariant& heading, const CVariant& line0, const CVariant& line1,
                              const CVariant& line2, const CVariant& noLabel,
                              const CVariant& yesLabel);
  static bool ShowAndGetInput(const CVariant& heading, const CVariant& line0, const CVariant& line1,
                              const CVariant& line2, bool& bCanceled, const CVariant& noLabel,
                              const CVariant& yesLabel, unsigned int autoCloseTime);
  static bool ShowAndGetInput(const CVariant& heading, const CVariant& text, bool& bCanceled,
                              const CVariant& noLabel, const CVariant& yesLabel,
                              unsigned int autoCloseTime);

  // The messenger's request, on the GUI thread: -1 cancelled, 0 no, 1 yes.
  int ShowAndGetInput(const YesNoRequest& options);

protected:
  int DefaultChoiceLabelId(int controlId) const override;

  bool m_bCanceled = false;
};
