#pragma once

#include "gui/Animation.h"
#include "gui/InfoColor.h"
#include "gui/InfoLabelText.h"
#include "gui/SkinActionList.h"
#include "gui/SmoothScroller.h"
#include "gui/TextStyle.h"
#include "gui/TextureAspect.h"
#include "gui/TextureInfo.h"
#include "gui/lib/Geometry.h"

#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <vector>

class CGUIControl;
class TiXmlElement;
class TiXmlNode;

// Turns one skin "control" element into a control: reads every value a
// control element may carry, creates the class of its type through the
// table of creators, and applies the settings every control shares. GUI
// thread, under the GUI lock; the factory keeps nothing between calls.
class CGUIControlFactory
{
public:
  // Everything read from one control element, as a type's creator gets it.
  struct CControlValues
  {
    CControlValues();

    const TiXmlElement* element = nullptr;
    int parentID = 0;
    // The type word as written, and the class type it resolved to.
    std::string typeName;
    int controlType = 0;
    bool insideContainer = false;

    int id = 0;
    float posX = 0.0f;
    float posY = 0.0f;
    float width = 0.0f;
    float height = 0.0f;
    float minWidth = 0.0f;
    float minHeight = 0.0f;
    float offsetX = 0.0f;
    float offsetY = 0.0f;
    CRect hitRect;
    CInfoColor hitColor{0xFFFFFFFF};
    // "onup" and the other navigation lists, by action id.
    std::map<int, CSkinActionList> navigation;
    int defaultControl = 0;
    bool defaultAlways = false;
    int pageControl = 0;
    CInfoColor colorDiffuse{0xFFFFFFFF};
    std::string visibleCondition;
    std::string allowHiddenFocus;
    std::string enableCondition;
    std::vector<CAnimation> animations;
    CTextStyle labelInfo;
    CSkinActionList clickActions;
    CSkinActionList textChangeActions;
    CSkinActionList focusActions;
    CSkinActionList unfocusActions;
    CSkinActionList altclickActions;
    int singleInfo = 0;
    CTextureInfo textureFocus;
    CTextureInfo textureNoFocus;
    CTextureInfo textureAltFocus;
    CTextureInfo textureAltNoFocus;
    // "usealttexture", else "selected".
    std::string toggleSelect;
    bool hasPath = false;
    CTextureInfo textureUp;
    CTextureInfo textureDown;
    CTextureInfo textureUpFocus;
    CTextureInfo textureDownFocus;
    CTextureInfo textureUpDisabled;
    CTextureInfo textureDownDisabled;
    // Also "lefttexture" and "righttexture".
    CTextureInfo textureLeft;
    CTextureInfo textureRight;
    CTextureInfo textureLeftFocus;
    CTextureInfo textureRightFocus;
    float spinWidth = 16.0f;
    float spinHeight = 16.0f;
    float spinPosX = 0.0f;
    float checkWidth = 0.0f;
    float checkHeight = 0.0f;
    float sliderWidth = 150.0f;
    float sliderHeight = 16.0f;
    CTextureInfo textureCheckMark;
    CTextureInfo textureCheckMarkNF;
    CTextureInfo textureRadioOnFocus;
    CTextureInfo textureRadioOnNoFocus;
    CTextureInfo textureRadioOffFocus;
    CTextureInfo textureRadioOffNoFocus;
    CTextureInfo textureRadioOnDisabled;
    CTextureInfo textureRadioOffDisabled;
    // "texturesliderbackground", also "texturebg".
    CTextureInfo textureBackground;
    CTextureInfo textureBar;
    CTextureInfo textureBarFocus;
    CTextureInfo textureNib;
    CTextureInfo textureNibFocus;
    std::string tagSet;
    CInfoColor headlineColor;
    CInfoColor titleColor;
    // 1 int, 2 float, 3 text, 4 page.
    int spinType = 3;
    int spinMin = 0;
    int spinMax = 100;
    int spinInterval = 1;
    float spinMinFloat = 0.0f;
    float spinMaxFloat = 1.0f;
    float spinIntervalFloat = 0.1f;
    bool reverse = true;
    bool reveal = false;
    CTextureInfo textureMid;
    CTextureInfo textureOverlay;
    // "texture" or "imagepath"; the file name is always empty, the image
    // comes from textureInfo or imagePath.
    CTextureInfo texture;
    CInfoLabelText textureInfo;
    CTextureInfo borderTexture;
    std::vector<CInfoLabelText> infoLabels;
    std::string label;
    std::string altLabel;
    std::string label2;
    bool wrapMultiLine = false;
    int rssUrlSet = 0;
    // Whether the feed manager knows rssUrlSet; asked for "rss" only.
    bool rssFeedSetKnown = false;
    // 0 horizontal, 1 vertical.
    int orientation = 1;
    float itemGap = 5.0f;
    int movement = 0;
    CTextureAspect aspect;
    // 0 not given, 1 false, 2 true.
    int scrollValue = 0;
    bool pulseOnSelect = true;
    int timeBlocks = 36;
    int rulerUnit = 12;
    CTextureInfo progressTexture;
    CInfoLabelText imagePath;
    unsigned int timePerImage = 0;
    unsigned int fadeTime = 0;
    unsigned int timeToPauseAtEnd = 0;
    bool randomized = false;
    bool loop = true;
    bool scrollOut = true;
    float radioWidth = 0.0f;
    float radioHeight = 0.0f;
    float radioPosX = 0.0f;
    float radioPosY = 0.0f;
    CRect borderSize;
    bool showOnePage = true;
    int focusPosition = 0;
    int scrollTime = 200;
    int preloadItems = 0;
    bool useControlCoords = false;
    bool renderFocusedLast = false;
    bool resetOnLabelChange = true;
    bool password = false;
    int viewType = 7;
    std::string viewLabel;
    bool hasCamera = false;
    CPoint camera;
    float stereo = 0.0f;
    std::string action;
    CSmoothScroller scroller{200, nullptr};
  };

  // Makes the control of one resolved class type (GUIControlType), or null.
  using Creator = std::function<CGUIControl*(const CControlValues& values)>;

  // Null for an unknown type word and for a type no creator is registered
  // for; both log one warning naming the word and the window. The caller
  // owns the control.
  CGUIControl* CreateFromXml(int parentID, const CRect& rect, const TiXmlElement* control,
                             bool insideContainer = false);
  CGUIControl* Create(int parentID, const CRect& rect, const TiXmlElement* control,
                      bool insideContainer = false)
  {
    return CreateFromXml(parentID, rect, control, insideContainer);
  }

  // Each control library registers the class types it makes, at start-up on
  // the main thread; a later registration replaces an earlier one. Groups
  // outside containers are made here.
  static void RegisterCreator(int controlType, Creator creator);
  static void UnregisterCreator(int controlType);

  // Any case; 0 when the word names no type. The first row of a word wins,
  // so "image", "label" and "group" read as 4, 7 and 26.
  static int ControlTypeFromName(const std::string& type);
  // "" for a type without a word.
  static std::string ControlTypeName(int type);

  static std::string ReadTypeName(const TiXmlNode* control);
  // "20r" measures from the far edge, "50%" is a share of the parent size.
  // No text, and a value that is no finite number, give 0.
  static float ParseCoordinate(const char* text, float parentSize);
  static bool ReadSize(const TiXmlNode* control, const char* name, float parentSize, float& size,
                       float& minSize);
  // One axis from its near edge, far edge, centre and size elements; false
  // when position and size are not both given (the values computed so far
  // are left for the caller's fall-back).
  static bool ReadAxisPlacement(const TiXmlNode* control, const char* nearName, const char* farName,
                                const char* centreNearName, const char* centreFarName,
                                const char* sizeName, float parentSize, float& position,
                                float& size, float& minSize);
  static bool ReadTexture(const TiXmlNode* control, const char* name, CTextureInfo& texture);
  // The texture with its file name moved into the info label.
  static void ReadInfoTexture(const TiXmlNode* control, const char* name, CTextureInfo& texture,
                              CInfoLabelText& info, int context);
  // One number for all four sides, or four; anything else leaves rect.
  static bool ParseBorderRect(const std::string& text, CRect& rect);
  static bool ReadAspectRatio(const TiXmlNode* control, CTextureAspect& aspect);
  static bool ReadAlignX(const TiXmlNode* control, uint32_t& align);
  static bool ReadAlignY(const TiXmlNode* control, uint32_t& align);
  // Several "visible" elements are all required: "[a] + [b]".
  static bool ReadVisibleCondition(const TiXmlNode* control, std::string& condition,
                                   std::string& allowHiddenFocus);
  static bool ReadAnimations(const TiXmlNode* control, const CRect& rect, int context,
                             std::vector<CAnimation>& animations);
  static bool ReadActionList(const TiXmlNode* control, const char* name, CSkinActionList& actions);
  static bool ReadHitRect(const TiXmlNode* control, CRect& rect);
  static bool ReadScroller(const TiXmlNode* control, const char* name, CSmoothScroller& scroller);
  static bool ReadColor(const TiXmlNode* control, const char* name, uint32_t& color);
  static bool ReadIntRange(const TiXmlNode* control, int& minimum, int& maximum, int& interval);
  static bool ReadFloatRange(const TiXmlNode* control, float& minimum, float& maximum,
                             float& interval);
  static void ReadInfoLabels(const TiXmlNode* control, const char* tag,
                             std::vector<CInfoLabelText>& labels, int context);
  static bool ReadInfoLabel(const TiXmlNode* control, const char* tag, CInfoLabelText& label,
                            int context);
  static bool ReadInfoLabelElement(const TiXmlElement* element, CInfoLabelText& label, int context);
  // A number is a localized string; other text becomes UTF-8.
  static std::string LocalizeLabelText(const std::string& text);
  static bool ReadLocalizedString(const TiXmlNode* control, const char* name, std::string& text);

  // The names the controls know these readers by.
  static bool GetInfoLabel(const TiXmlNode* control, const char* tag, CInfoLabelText& label,
                           int context)
  {
    return ReadInfoLabel(control, tag, label, context);
  }
  static bool GetInfoLabelFromElement(const TiXmlElement* element, CInfoLabelText& label,
                                      int context)
  {
    return ReadInfoLabelElement(element, label, context);
  }
  static bool GetConditionalVisibility(const TiXmlNode* control, std::string& condition)
  {
    std::string allowHiddenFocus;
    return ReadVisibleCondition(control, condition, allowHiddenFocus);
  }
  static bool GetActions(const TiXmlNode* control, const char* tag, CSkinActionList& actions)
  {
    return ReadActionList(control, tag, actions);
  }
  static std::string FilterLabel(const std::string& text) { return LocalizeLabelText(text); }

private:
  static void ReadValues(const TiXmlElement* control, const CRect& rect, CControlValues& values);
  static void ReadPlacement(const TiXmlElement* control, const CRect& rect, CControlValues& values);
  static void ReadViewType(const TiXmlElement* control, CControlValues& values);
};
