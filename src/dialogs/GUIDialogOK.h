#pragma once

#include "dialogs/GUIDialogBoxBase.h"

// A message the user acknowledges (window 12002).
class CGUIDialogOK : public CGUIDialogBoxBase
{
public:
  CGUIDialogOK();
  ~CGUIDialogOK() override;

  bool OnMessage(CGUIMessage& message) override;

  // Any thread; returns once the dialog closed.
  static void ShowAndGetInput(const CVariant& heading, const CVariant& text);
  static void ShowAndGetInput(const CVariant& heading, const CVariant& line0, const CVariant& line1,
                              const CVariant& line2);

protected:
  int DefaultChoiceLabelId(int controlId) const override;
};
