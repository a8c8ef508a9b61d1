/*
 * Holds one chosen value in separate slots: an int that also serves as an index into the label
 * list, a float, and item counters for paging. The type number is stored apart from them, so
 * SetType converts nothing and leaves each slot as it was. Six arrow textures and one label, all
 * held by value, make up the drawn parts. A derived control changes the behaviour through the
 * virtual methods, as CGUISpinControlEx does when it places the value text itself.
 */
#pragma once

#include "gui/controls/GUILabel.h"
#include "gui/engine/GUIControl.h"
#include "rendering/gui/GUITextureD3D.h"

#include <string>
#include <utility>
#include <vector>

// What GuiMsgSetLabels points to: (label, value) pairs in display order.
using SpinLabels = std::vector<std::pair<std::string, int>>;

// The skin's "spincontrol": one value of an integer or float range, a list
// of texts, or the current page of the list that names it as its page
// control, with a down and an up arrow. Every user change is reported to
// the window as a click.
class CGUISpinControl : public CGUIControl
{
public:
  // The constructor and SetType take these as plain int, so the compiler does not stop a caller
  // from passing a number outside 1 to 4. Zero names no type.
  enum SpinType
  {
    SPIN_CONTROL_TYPE_INT = 1,
    SPIN_CONTROL_TYPE_FLOAT = 2,
    SPIN_CONTROL_TYPE_TEXT = 3,
    SPIN_CONTROL_TYPE_PAGE = 4,
  };
  enum SpinButton
  {
    SPIN_BUTTON_DOWN = 1,
    SPIN_BUTTON_UP = 2,
  };

  CGUISpinControl(int parentID, int controlID, float posX, float posY, float width, float height,
                  const CTextureInfo& textureUp, const CTextureInfo& textureDown,
                  const CTextureInfo& textureUpFocus, const CTextureInfo& textureDownFocus,
                  const CTextureInfo& textureUpDisabled, const CTextureInfo& textureDownDisabled,
                  const CTextStyle& labelInfo, int type);
  // Copies member by member, so a copy gets its own textures, label and lists. A new member that
  // points into the control itself would still point into the original after a copy.
  CGUISpinControl(const CGUISpinControl& other) = default;
  ~CGUISpinControl() override = default;
  // The caller owns the returned object. A derived class has to override this, otherwise cloning
  // it through a base pointer yields a bare CGUISpinControl without the derived members.
  CGUISpinControl* Clone() const override { return new CGUISpinControl(*this); }

  void Process(unsigned int currentTime, CDirtyRegionList& dirtyregions) override;
  void Render() override;
  bool OnAction(const CAction& action) override;
  bool OnLeft() override;
  bool OnRight() override;
  EventResult OnMouseEvent(const CPoint& point, const CPointerEventRecord& event) override;
  bool HitTest(const CPoint& point) const override;
  bool OnMessage(CGUIMessage& message) override;
  void AllocResources() override;
  void FreeResources(bool immediately = false) override;
  void DynamicResourceAlloc(bool allocateDynamically) override;
  bool IsVisible() const override;
  void SetPosition(float posX, float posY) override;
  float GetWidth() const override;
  void SetInvalid() override;
  std::string GetDescription() const override;
  bool OnMouseOver(const CPoint& point) override;
  bool UpdateColors() override;

  // Virtual so that a derived control can put the value elsewhere: CGUISpinControlEx keeps posX
  // and width but takes the vertical extent from its row.
  virtual void RenderText(float posX, float posY, float width, float height);

  void SetRange(int start, int end);
  void SetFloatRange(float start, float end);
  void SetFloatInterval(float interval) { m_fInterval = interval; }
  void SetValue(int value);
  int GetValue() const;
  void SetFloatValue(float value);
  // Reads the float slot whatever the current type is; it is not derived from m_iValue.
  float GetFloatValue() const { return m_fValue; }
  void AddLabel(const std::string& label, int value);
  void AddLabel(const std::string& label, const std::string& value);
  void Clear();
  std::string GetLabel() const;
  std::string GetStringValue() const;
  void SetValueFromLabel(const std::string& label);
  void SetStringValue(const std::string& value);
  int GetMinimum() const;
  int GetMaximum() const;
  void SetReverse(bool reverse) { m_bReverse = reverse; }
  void SetShowRange(bool showRange) { m_bShowRange = showRange; }
  void SetShowOnePage(bool showOnePage) { m_showOnePage = showOnePage; }
  void SetType(int type) { m_iType = type; }
  int GetType() const { return m_iType; }
  int GetSelectedButton() const { return m_iSelect; }

  bool CanMoveUp(bool testReverse = true) const;
  bool CanMoveDown(bool testReverse = true) const;
  void MoveUp(bool testReverse = true);
  void MoveDown(bool testReverse = true);
  void PageUp();
  void PageDown();
  void ChangePage(int amount);

  int GetCurrentItem() const { return m_currentItem; }
  const CGUILabel& GetLabelComponent() const { return m_label; }
  const CGUITextureBase& GetTextureUp() const { return m_imgspinUp; }
  const CGUITextureBase& GetTextureDown() const { return m_imgspinDown; }
  // The two arrows the next render draws: up, then down.
  std::pair<const CGUITextureBase*, const CGUITextureBase*> GetDrawnArrows() const;

protected:
  // Calls f on each of the six arrow textures as a CGUITextureBase reference and ignores what f
  // returns, so a caller that needs a result must collect it in a capture. A texture added to the
  // class must be added to this list too, or such calls miss it.
  template<typename F>
  void ForEachTexture(F&& f)
  {
    // The pointers are gathered anew on each call. A stored list would, after the defaulted copy,
    // refer to the textures of the original control.
    for (CGUITextureBase* texture :
         {&m_imgspinUp, &m_imgspinDown, &m_imgspinUpFocus, &m_imgspinDownFocus,
          &m_imgspinUpDisabled, &m_imgspinDownDisabled})
      f(*texture);
  }
  void SendClick();
  void PlaceArrows(float posX, float posY);
  float TextWidth() const;
  // Tells whether m_iValue can index m_vecLabels. With three labels 0 to 2 pass, while -1 and 3
  // fail; with no labels nothing passes, not even the initial 0.
  bool ValidIndex() const
  {
    return m_iValue >= 0 && m_iValue < static_cast<int>(m_vecLabels.size());
  }
  int PageCount() const;

  int m_iStart = 0;
  int m_iEnd = 100;
  float m_fStart = 0.0f;
  float m_fEnd = 1.0f;
  int m_iValue = 0;
  float m_fValue = 0.0f;
  int m_iType;
  // Holds a SpinButton value as int, starting on the down arrow.
  int m_iSelect = SPIN_BUTTON_DOWN;
  bool m_bReverse = false;
  float m_fInterval = 0.1f;
  std::vector<std::string> m_vecLabels;
  std::vector<int> m_vecValues;
  std::vector<std::string> m_vecStrValues;
  CGUITextureD3D m_imgspinUp;
  CGUITextureD3D m_imgspinDown;
  CGUITextureD3D m_imgspinUpFocus;
  CGUITextureD3D m_imgspinDownFocus;
  CGUITextureD3D m_imgspinUpDisabled;
  CGUITextureD3D m_imgspinDownDisabled;
  CGUILabel m_label;
  bool m_bShowRange = false;
  std::string m_typed;
  // The starting counts, ten items at ten to a page, describe exactly one full page.
  int m_itemsPerPage = 10;
  int m_numItems = 10;
  int m_currentItem = 0;
  bool m_showOnePage = true;
};
