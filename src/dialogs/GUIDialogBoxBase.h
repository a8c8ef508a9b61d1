#pragma once

#include "core/CriticalSection.h"
#include "gui/engine/GUIDialog.h"

#include <string>

class CVariant;

// The small message dialogs' common part: a heading (control 1), a body shown
// as three lines (controls 2-4) or in a text box (control 9), and two choice
// buttons (controls 10 and 11). The texts may be set from any thread; the
// next frame shows them.
class CGUIDialogBoxBase : public CGUIDialog
{
public:
  CGUIDialogBoxBase(int id, const std::string& xmlFile);
  ~CGUIDialogBoxBase() override;

  bool OnMessage(CGUIMessage& message) override;
  void Process(unsigned int currentTime, CDirtyRegionList& dirtyregions) override;

  void SetHeading(const CVariant& heading);
  void SetText(const CVariant& text);
  void SetLine(unsigned int line, const CVariant& text);
  void SetChoice(int choice, const CVariant& label);
  bool IsConfirmed() const { return m_bConfirmed; }

  // A string gives itself; a non-zero integer the localized text of that id;
  // anything else nothing.
  static std::string TextFromVariant(const CVariant& value);

protected:
  // The localized-string id of a choice button's default label; -1 none.
  virtual int DefaultChoiceLabelId(int controlId) const;
  std::string DefaultChoiceLabel(int controlId) const;
  std::string GetHeading() const;
  std::string GetText() const;

  void OnInitWindow() override;
  void OnDeinitWindow(int nextWindowID) override;

  bool m_bConfirmed = false;
  bool m_hasTextbox = false;
  // The select dialog has no body: its control 2 is the entry count.
  bool m_showsBody = true;
  mutable CCriticalSection m_section;

private:
  void Store(std::string& field, std::string value);

  std::string m_strHeading;
  std::string m_text;
  std::string m_strChoices[2];
};
