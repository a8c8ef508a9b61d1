#pragma once

#include "scripting/lib/Control.h"

#include <cstdint>
#include <string>

// The clickable controls scripts make: every click on them is the
// script's. A wrapper of a window's own button starts from the plain
// constructor and the window fills in what it reads from the GUI control.
namespace VRINAddon::vringui
{

class ControlButton : public Control
{
public:
  ControlButton() = default;
  ControlButton(long x, long y, long width, long height, const std::string& label,
                const char* focusTexture = nullptr, const char* noFocusTexture = nullptr,
                long textOffsetX = 10, long textOffsetY = 2, long alignment = 4,
                const char* font = nullptr, const char* textColor = nullptr,
                const char* disabledColor = nullptr, long angle = 0,
                const char* shadowColor = nullptr, const char* focusedColor = nullptr);

  CGUIControl* BuildGuiControl() override;
  bool canAcceptMessages(int /*actionId*/) override { return true; }

  // Empty texts keep the stored ones; each colour or font given replaces
  // the stored one.
  virtual void setLabel(const std::string& label = "", const char* font = nullptr,
                        const char* textColor = nullptr, const char* disabledColor = nullptr,
                        const char* shadowColor = nullptr, const char* focusedColor = nullptr,
                        const std::string& label2 = "");
  virtual void setDisabledColor(const char* color);
  // What the GUI button shows; empty while the button is in no window.
  virtual std::string getLabel();
  virtual std::string getLabel2();

  int textOffsetX = 0;
  int textOffsetY = 0;
  uint32_t align = 0;
  std::string strFont;
  uint32_t textColor = 0;
  uint32_t disabledColor = 0;
  int iAngle = 0;
  uint32_t shadowColor = 0;
  uint32_t focusedColor = 0;
  std::string strText;
  std::string strText2;
  std::string strTextureFocus;
  std::string strTextureNoFocus;
};

class ControlCheckMark : public Control
{
public:
  ControlCheckMark() = default;
  ControlCheckMark(long x, long y, long width, long height, const std::string& label,
                   const char* focusTexture = nullptr, const char* noFocusTexture = nullptr,
                   long checkWidth = 30, long checkHeight = 30, long alignment = 1,
                   const char* font = nullptr, const char* textColor = nullptr,
                   const char* disabledColor = nullptr);

  CGUIControl* BuildGuiControl() override;
  bool canAcceptMessages(int /*actionId*/) override { return true; }

  // The state lives in the GUI control alone: false and no effect before.
  virtual bool getSelected();
  virtual void setSelected(bool selected);
  // shadowColor, focusedColor and label2 are accepted and not used.
  virtual void setLabel(const std::string& label = "", const char* font = nullptr,
                        const char* textColor = nullptr, const char* disabledColor = nullptr,
                        const char* shadowColor = nullptr, const char* focusedColor = nullptr,
                        const std::string& label2 = "");
  virtual void setDisabledColor(const char* color);

  std::string strFont;
  int checkWidth = 0;
  int checkHeight = 0;
  uint32_t align = 0;
  uint32_t textColor = 0;
  uint32_t disabledColor = 0;
  std::string strTextureFocus;
  std::string strTextureNoFocus;
  std::string strText;
};

class ControlRadioButton : public Control
{
public:
  ControlRadioButton() = default;
  // disabledOnTexture and disabledOffTexture are accepted and not used.
  ControlRadioButton(long x, long y, long width, long height, const std::string& label,
                     const char* focusOnTexture = nullptr, const char* noFocusOnTexture = nullptr,
                     const char* focusOffTexture = nullptr, const char* noFocusOffTexture = nullptr,
                     const char* focusTexture = nullptr, const char* noFocusTexture = nullptr,
                     long textOffsetX = 10, long textOffsetY = 2, long alignment = 4,
                     const char* font = nullptr, const char* textColor = nullptr,
                     const char* disabledColor = nullptr, long angle = 0,
                     const char* shadowColor = nullptr, const char* focusedColor = nullptr,
                     const char* disabledOnTexture = nullptr,
                     const char* disabledOffTexture = nullptr);

  CGUIControl* BuildGuiControl() override;
  bool canAcceptMessages(int /*actionId*/) override { return true; }

  virtual void setSelected(bool selected);
  virtual bool isSelected();
  // label2 is accepted and not used.
  virtual void setLabel(const std::string& label = "", const char* font = nullptr,
                        const char* textColor = nullptr, const char* disabledColor = nullptr,
                        const char* shadowColor = nullptr, const char* focusedColor = nullptr,
                        const std::string& label2 = "");
  // The radio image's rectangle inside the button; the object reports it as
  // its own place and size from then on.
  virtual void setRadioDimension(long x, long y, long width, long height);

  std::string strFont;
  std::string strText;
  std::string strTextureFocus;
  std::string strTextureNoFocus;
  std::string strTextureRadioOnFocus;
  std::string strTextureRadioOnNoFocus;
  std::string strTextureRadioOffFocus;
  std::string strTextureRadioOffNoFocus;
  std::string strTextureRadioOnDisabled;
  std::string strTextureRadioOffDisabled;
  uint32_t textColor = 0;
  uint32_t disabledColor = 0;
  int textOffsetX = 0;
  int textOffsetY = 0;
  uint32_t align = 0;
  int iAngle = 0;
  uint32_t shadowColor = 0;
  uint32_t focusedColor = 0;
};

} // namespace VRINAddon::vringui
