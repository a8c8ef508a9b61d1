#pragma once

#include "gui/engine/GUIDialog.h"

#include <string>

// A heading and a long text. The texts stay stored over closings until set
// again, so reopening shows the last ones.
class CGUIDialogTextViewer : public CGUIDialog
{
public:
  CGUIDialogTextViewer();
  bool OnMessage(CGUIMessage& message) override;
  void SetText(const std::string& text) { m_strText = text; }
  void SetHeading(const std::string& heading) { m_strHeading = heading; }

protected:
  void OnDeinitWindow(int nextWindowID) override;

private:
  void SetLabels();

  std::string m_strText;
  std::string m_strHeading;
};
