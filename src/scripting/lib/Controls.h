#pragma once

#include "scripting/lib/Control.h"

#include <cstdint>
#include <string>
#include <vector>

// The controls scripts make themselves: each keeps the looks it was given
// and builds its GUI control when a window adds it. The window makes the
// same objects, with their plain constructors, for the controls of its own.
namespace VRINAddon::vringui
{

// The skin's default of that texture for that control type, else the
// fallback file; a default starting with "-" counts as none.
std::string LookupDefaultImage(const char* controlType, const char* element, const char* fallback);

class ControlLabel : public Control
{
public:
  ControlLabel() = default;
  ControlLabel(long x, long y, long width, long height, const std::string& label,
               const char* font = nullptr, const char* textColor = nullptr,
               const char* disabledColor = nullptr, long alignment = 0, bool hasPath = false,
               long angle = 0);

  CGUIControl* BuildGuiControl() override;
  virtual std::string getLabel();
  // Only the label is used; the rest is accepted for the scripts that pass it.
  virtual void setLabel(const std::string& label = "", const char* font = nullptr,
                        const char* textColor = nullptr, const char* disabledColor = nullptr,
                        const char* shadowColor = nullptr, const char* focusedColor = nullptr,
                        const std::string& label2 = "");

  std::string strFont = "font13";
  std::string strText;
  uint32_t textColor = 0xFFFFFFFF;
  uint32_t disabledColor = 0x60FFFFFF;
  uint32_t align = 0;
  bool bHasPath = false;
  int iAngle = 0;
};

class ControlEdit : public Control
{
public:
  ControlEdit() = default;
  ControlEdit(long x, long y, long width, long height, const std::string& label,
              const char* font = nullptr, const char* textColor = nullptr,
              const char* disabledColor = nullptr, long alignment = 0,
              const char* focusTexture = nullptr, const char* noFocusTexture = nullptr,
              bool isPassword = false);

  CGUIControl* BuildGuiControl() override;
  virtual void setLabel(const std::string& label = "", const char* font = nullptr,
                        const char* textColor = nullptr, const char* disabledColor = nullptr,
                        const char* shadowColor = nullptr, const char* focusedColor = nullptr,
                        const std::string& label2 = "");
  virtual std::string getLabel();
  virtual void setText(const std::string& text);
  virtual std::string getText();

  std::string strFont = "font13";
  std::string strText;
  std::string strTextureFocus;
  std::string strTextureNoFocus;
  uint32_t textColor = 0xFFFFFFFF;
  uint32_t disabledColor = 0x60FFFFFF;
  uint32_t align = 0;
  bool bIsPassword = false;
};

class ControlFadeLabel : public Control
{
public:
  ControlFadeLabel() = default;
  ControlFadeLabel(long x, long y, long width, long height, const char* font = nullptr,
                   const char* textColor = nullptr, long alignment = 0);

  CGUIControl* BuildGuiControl() override;
  virtual void addLabel(const std::string& label);
  virtual void setScrolling(bool scroll);
  virtual void reset();

  std::string strFont = "font13";
  uint32_t textColor = 0xFFFFFFFF;
  std::vector<std::string> vecLabels;
  uint32_t align = 0;
};

class ControlTextBox : public Control
{
public:
  ControlTextBox() = default;
  ControlTextBox(long x, long y, long width, long height, const char* font = nullptr,
                 const char* textColor = nullptr);

  CGUIControl* BuildGuiControl() override;
  virtual void setText(const std::string& text);
  virtual std::string getText();
  virtual void reset();
  virtual void scroll(long id);
  virtual void autoScroll(int delay, int time, int repeat);

  std::string strFont = "font13";
  uint32_t textColor = 0xFFFFFFFF;
};

class ControlImage : public Control
{
public:
  ControlImage() = default;
  ControlImage(long x, long y, long width, long height, const char* filename, long aspectRatio = 0,
               const char* colorDiffuse = nullptr);

  CGUIControl* BuildGuiControl() override;
  virtual void setImage(const char* imageFilename, bool useCache = true);
  virtual void setColorDiffuse(const char* hexString);

  std::string strFileName;
  int aspectRatio = 0;
  uint32_t colorDiffuse = 0;
};

class ControlProgress : public Control
{
public:
  ControlProgress() = default;
  ControlProgress(long x, long y, long width, long height, const char* texturebg,
                  const char* textureleft = nullptr, const char* texturemid = nullptr,
                  const char* textureright = nullptr, const char* textureoverlay = nullptr);

  CGUIControl* BuildGuiControl() override;
  virtual void setPercent(float pct);
  virtual float getPercent();

  std::string strTextureLeft;
  std::string strTextureMid;
  std::string strTextureRight;
  std::string strTextureBg;
  std::string strTextureOverlay;
  int aspectRatio = 0;
  uint32_t colorDiffuse = 0;
};

class ControlSlider : public Control
{
public:
  ControlSlider() = default;
  ControlSlider(long x, long y, long width, long height, const char* textureback,
                const char* texture = nullptr, const char* texturefocus = nullptr);

  CGUIControl* BuildGuiControl() override;
  virtual float getPercent();
  virtual void setPercent(float pct);

  std::string strTextureBack;
  std::string strTexture;
  std::string strTextureFoc;
};

class ControlGroup : public Control
{
public:
  ControlGroup() = default;
  ControlGroup(long x, long y, long width, long height);

  CGUIControl* BuildGuiControl() override;
};

} // namespace VRINAddon::vringui
