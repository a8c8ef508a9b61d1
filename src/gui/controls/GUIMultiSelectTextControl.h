#pragma once

#include "gui/InfoLabelText.h"
#include "gui/controls/GUIButtonControl.h"
#include "gui/engine/GUIControl.h"
#include "rendering/gui/GUITextLayout.h"

#include <string>
#include <vector>

// The skin's "multiselect": one line of text whose "[ONCLICK action]text
// [/ONCLICK]" stretches are clickable, each behind a button copied from a
// template, with left and right moving between them and the line
// scrolling to keep the selected one in view.
class CGUIMultiSelectTextControl : public CGUIControl
{
public:
  CGUIMultiSelectTextControl(int parentID, int controlID, float posX, float posY, float width,
                             float height, const CTextureInfo& textureFocus,
                             const CTextureInfo& textureNoFocus, const CTextStyle& labelInfo,
                             const CInfoLabelText& content);
  ~CGUIMultiSelectTextControl() override = default;
  CGUIMultiSelectTextControl* Clone() const override
  {
    return new CGUIMultiSelectTextControl(*this);
  }

  void Process(unsigned int currentTime, CDirtyRegionList& dirtyregions) override;
  void Render() override;
  bool OnAction(const CAction& action) override;
  bool OnLeft() override;
  bool OnRight() override;
  EventResult OnMouseEvent(const CPoint& point, const CPointerEventRecord& event) override;
  bool HitTest(const CPoint& point) const override;
  bool CanFocus() const override;
  void SetFocus(bool focus) override;
  std::string GetDescription() const override;
  void UpdateInfo(const CGUIListItem* item = nullptr) override;
  bool OnMouseOver(const CPoint& point) override;
  bool UpdateColors() override;
  virtual void SetAnimations(const std::vector<CAnimation>& animations);

  // Parses marked-up text in which every character counts as the skin's.
  void UpdateText(const std::string& text);
  unsigned int GetNumSelectable() const;
  int GetItemFromPoint(const CPoint& point) const;
  void ScrollToItem(unsigned int item);
  bool MoveLeft();
  bool MoveRight();

  struct CSelectableString
  {
    CSelectableString(CGUIFont* font, const std::string& text, bool selectable,
                      const std::string& clickAction);
    CGUITextLayout m_text;
    float m_length;
    bool m_selectable;
    std::string m_clickAction;
  };
  const std::vector<CSelectableString>& GetItems() const { return m_items; }
  const std::vector<CGUIButtonControl>& GetButtons() const { return m_buttons; }
  unsigned int GetSelectedItem() const { return m_selectedItem; }

protected:
  // mark holds 1 for each byte of text that came from the skin: only those
  // can form mark-up.
  void UpdateText(const std::string& text, const std::string& mark);
  void AddString(const std::string& text, bool selectable, const std::string& clickAction = "");
  void UpdateButtons();

  std::vector<CSelectableString> m_items;
  CTextStyle m_label;
  CInfoLabelText m_info;
  std::string m_oldText;
  std::string m_oldMark;
  unsigned int m_renderTime = 0;
  float m_totalWidth = 0.0f;
  float m_offset = 0.0f;
  float m_scrollOffset = 0.0f;
  float m_scrollSpeed = 0.0f;
  unsigned int m_scrollLastTime = 0;
  CGUIButtonControl m_button;
  unsigned int m_selectedItem = 0;
  std::vector<CGUIButtonControl> m_buttons;
};
