/*
 * Describes a slider that holds one value or a pair, with separate stores for integers, floats and
 * percentages. The type given at construction or by SetType chooses the store that is shown and
 * moved. Set the type first, then the range, then the values, because setting a range resets the
 * pair. Derived sliders can override the virtual range, move and position methods and reach the
 * textures through ForEachTexture.
 */
#pragma once

#include "gui/engine/GUIControl.h"
#include "rendering/gui/GUITextureD3D.h"

#include <string>

// One row of the slider action table: a built-in command run when the
// slider moves and the info the slider follows.
struct SliderAction
{
  // SetAction compares it without regard to case.
  const char* name;
  // Takes one floating-point argument, the percentage.
  const char* formatString;
  // Polled by Process for as long as the action is followed.
  int infoCode;
  // If false, the command waits for the end of a drag.
  bool fireOnDrag;
};

// The skin's "slider": a horizontal bar with a nib (two in range mode)
// moved by keys, wheel, clicks, drags and pans. Every change is reported
// to the window as a click with the value as a percentage in param1; a
// "seek" or "volume" slider also runs its command and follows its info.
class CGUISliderControl : public CGUIControl
{
public:
  enum SliderType
  {
    SLIDER_CONTROL_TYPE_INT = 1,
    SLIDER_CONTROL_TYPE_FLOAT = 2,
    SLIDER_CONTROL_TYPE_PERCENTAGE = 3,
  };
  enum RangeSelector
  {
    // The numbers index the value pairs, and 1 - selector gives the other one, so they have to
    // stay 0 and 1.
    RangeSelectorLower = 0,
    RangeSelectorUpper = 1,
  };

  CGUISliderControl(int parentID, int controlID, float posX, float posY, float width, float height,
                    const CTextureInfo& backGroundTexture, const CTextureInfo& nibTexture,
                    const CTextureInfo& nibTextureFocus, int type);
  CGUISliderControl(const CGUISliderControl& other) = default;
  ~CGUISliderControl() override = default;
  // The caller owns the copy.
  CGUISliderControl* Clone() const override { return new CGUISliderControl(*this); }

  void Process(unsigned int currentTime, CDirtyRegionList& dirtyregions) override;
  void Render() override;
  bool OnAction(const CAction& action) override;
  EventResult OnMouseEvent(const CPoint& point, const CPointerEventRecord& event) override;
  bool HitTest(const CPoint& point) const override;
  bool OnMessage(CGUIMessage& message) override;
  void AllocResources() override;
  void FreeResources(bool immediately = false) override;
  void DynamicResourceAlloc(bool allocateDynamically) override;
  void SetInvalid() override;
  std::string GetDescription() const override;
  bool UpdateColors() override;

  virtual void SetRange(int start, int end);
  virtual void SetFloatRange(float start, float end);
  virtual void Move(int steps);
  virtual void SetFromPosition(const CPoint& point, bool guessSelector = false);

  void SetAction(const std::string& action);
  void SetInfo(int info) { m_iInfoCode = info; }
  void SetIntValue(int value, int selector = RangeSelectorLower, bool updateSelector = false);
  void SetFloatValue(float value, int selector = RangeSelectorLower, bool updateSelector = false);
  void SetPercentage(float percent, int selector = RangeSelectorLower, bool updateSelector = false);
  int GetIntValue(int selector = RangeSelectorLower) const;
  float GetFloatValue(int selector = RangeSelectorLower) const;
  // Reads the percentage store for any type; GetProportion is the one that respects the type.
  float GetPercentage(int selector = RangeSelectorLower) const { return m_percentValues[selector]; }
  float GetProportion(int selector = RangeSelectorLower) const;
  void SetInterval(float interval);
  void SwitchRangeSelector();
  void SetRangeSelection(bool rangeSelection) { m_rangeSelection = rangeSelection; }
  // Converts nothing: values of the former type stay in their own store.
  void SetType(int type) { m_iType = type; }
  void SetTextValue(const std::string& textValue) { m_textValue = textValue; }
  int GetCurrentSelector() const { return m_currentSelector; }
  bool IsDragging() const { return m_dragging; }
  const CGUITextureBase& GetNib(int selector = RangeSelectorLower) const
  {
    return selector == RangeSelectorLower ? m_guiSelectorLower : m_guiSelectorUpper;
  }
  const CGUITextureBase& GetBackground() const { return m_guiBackground; }

protected:
  // Lists each texture once for resources, colours and invalidation, so a new texture has to be
  // added here.
  template<typename F>
  void ForEachTexture(F&& f)
  {
    for (CGUITextureBase* texture : {&m_guiBackground, &m_guiSelectorLower, &m_guiSelectorUpper,
                                     &m_guiSelectorLowerFocus, &m_guiSelectorUpperFocus})
      f(*texture);
  }
  bool ProcessSelector(CGUITextureBase& nib, float scale, unsigned int currentTime, int selector);
  void SendClick();
  bool InsideBackground(const CPoint& point) const;
  bool ActionFollowed() const;

  CGUITextureD3D m_guiBackground;
  CGUITextureD3D m_guiSelectorLower;
  CGUITextureD3D m_guiSelectorUpper;
  CGUITextureD3D m_guiSelectorLowerFocus;
  CGUITextureD3D m_guiSelectorUpperFocus;
  int m_iType;
  bool m_rangeSelection = false;
  // The nib that keys and the wheel move; it changes when the two cross.
  int m_currentSelector = RangeSelectorLower;
  // Lower value first, as in the two pairs below.
  float m_percentValues[2] = {0.0f, 100.0f};
  int m_intValues[2] = {0, 100};
  int m_iStart = 0;
  // Also the step of the percentage type.
  int m_iInterval = 1;
  int m_iEnd = 100;
  float m_floatValues[2] = {0.0f, 1.0f};
  float m_fStart = 0.0f;
  float m_fInterval = 0.1f;
  float m_fEnd = 1.0f;
  int m_iInfoCode = 0;
  std::string m_textValue;
  // Points into a constant table, so copies of the control can share it; null means no command.
  const SliderAction* m_action = nullptr;
  bool m_dragging = false;
};
