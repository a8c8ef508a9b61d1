#include "gui/controls/GUIControlRegistration.h"

#include "gui/controls/GUIBorderedImage.h"
#include "gui/controls/GUIButtonControl.h"
#include "gui/controls/GUIFadeLabelControl.h"
#include "gui/controls/GUIImage.h"
#include "gui/controls/GUILabelControl.h"
#include "gui/controls/GUIListContainer.h"
#include "gui/controls/GUIListGroup.h"
#include "gui/controls/GUIMoverControl.h"
#include "gui/controls/GUIMultiImage.h"
#include "gui/controls/GUIMultiSelectTextControl.h"
#include "gui/controls/GUIRSSControl.h"
#include "gui/controls/GUIRenderingControl.h"
#include "gui/controls/GUIResizeControl.h"
#include "gui/engine/GUIControlFactory.h"

#include <algorithm>
#include <random>

using Values = CGUIControlFactory::CControlValues;

namespace
{

// What every container reads from its element after construction.
void ConfigureContainer(CGUIBaseContainer& container,
                        const CGUIControlFactory::CControlValues& values)
{
  container.LoadLayouts(values.element);
  container.SetType(static_cast<IGUIContainer::VIEW_TYPE>(values.viewType), values.viewLabel);
  container.SetPageControl(values.pageControl);
  container.SetRenderOffset(CPoint(values.offsetX, values.offsetY));
  container.SetAutoScrolling(values.element);
  container.SetClickActions(values.clickActions);
  container.SetFocusActions(values.focusActions);
  container.SetUnfocusActions(values.unfocusActions);
}

} // namespace

void RegisterGUIControls()
{
  // Each control type's creator, in the order of the type table.
  CGUIControlFactory::RegisterCreator(GuiControlButton, [](const Values& v) -> CGUIControl* {
    auto* button = new CGUIButtonControl(v.parentID, v.id, v.posX, v.posY, v.width, v.height,
                                         v.textureFocus, v.textureNoFocus, v.labelInfo,
                                         v.wrapMultiLine);
    button->SetLabel(v.label);
    button->SetLabel2(v.label2);
    button->SetMinWidth(v.minWidth);
    button->SetClickActions(v.clickActions);
    button->SetFocusActions(v.focusActions);
    button->SetUnFocusActions(v.unfocusActions);
    return button;
  });
  CGUIControlFactory::RegisterCreator(GuiControlFadeLabel, [](const Values& v) -> CGUIControl* {
    auto* fade = new CGUIFadeLabelControl(v.parentID, v.id, v.posX, v.posY, v.width, v.height,
                                          v.labelInfo, v.scrollOut, v.timeToPauseAtEnd,
                                          v.resetOnLabelChange, v.randomized);
    std::vector<CInfoLabelText> labels = v.infoLabels;
    if (v.randomized)
    {
      // Shuffled once: the order then stays for the control's life.
      std::mt19937 generator{std::random_device{}()};
      std::shuffle(labels.begin(), labels.end(), generator);
    }
    fade->SetInfo(labels);
    if (v.scrollValue != 0)
      fade->SetScrolling(v.scrollValue == 2);
    fade->ResetLastLabel();
    return fade;
  });
  CGUIControlFactory::RegisterCreator(GuiControlImage, [](const Values& v) -> CGUIControl* {
    auto* image = new CGUIImage(v.parentID, v.id, v.posX, v.posY, v.width, v.height, v.texture);
    image->SetInfo(v.textureInfo);
    image->SetAspectRatio(v.aspect);
    image->SetCrossFade(v.fadeTime);
    return image;
  });
  CGUIControlFactory::RegisterCreator(GuiControlBorderedImage, [](const Values& v) -> CGUIControl* {
    auto* image = new CGUIBorderedImage(v.parentID, v.id, v.posX, v.posY, v.width, v.height,
                                        v.texture, v.borderTexture, v.borderSize);
    image->SetInfo(v.textureInfo);
    image->SetAspectRatio(v.aspect);
    image->SetCrossFade(v.fadeTime);
    return image;
  });
  CGUIControlFactory::RegisterCreator(GuiControlMover, [](const Values& v) -> CGUIControl* {
    return new CGUIMoverControl(v.parentID, v.id, v.posX, v.posY, v.width, v.height, v.textureFocus,
                                v.textureNoFocus);
  });
  CGUIControlFactory::RegisterCreator(GuiControlResize, [](const Values& v) -> CGUIControl* {
    return new CGUIResizeControl(v.parentID, v.id, v.posX, v.posY, v.width, v.height,
                                 v.textureFocus, v.textureNoFocus);
  });
  CGUIControlFactory::RegisterCreator(GuiControlRss, [](const Values& v) -> CGUIControl* {
    auto* rss = new CGUIRSSControl(v.parentID, v.id, v.posX, v.posY, v.width, v.height, v.labelInfo,
                                   v.titleColor, v.headlineColor, v.tagSet);
    if (v.rssFeedSetKnown)
      rss->SetUrlSet(v.rssUrlSet);
    return rss;
  });
  CGUIControlFactory::RegisterCreator(GuiControlRendering, [](const Values& v) -> CGUIControl* {
    return new CGUIRenderingControl(v.parentID, v.id, v.posX, v.posY, v.width, v.height);
  });
  CGUIControlFactory::RegisterCreator(GuiControlMultiImage, [](const Values& v) -> CGUIControl* {
    auto* image = new CGUIMultiImage(v.parentID, v.id, v.posX, v.posY, v.width, v.height, v.texture,
                                     v.timePerImage, v.fadeTime, v.randomized, v.loop,
                                     v.timeToPauseAtEnd);
    image->SetInfo(v.imagePath);
    image->SetAspectRatio(v.aspect);
    return image;
  });
  CGUIControlFactory::RegisterCreator(GuiControlLabel, [](const Values& v) -> CGUIControl* {
    auto* control = new CGUILabelControl(v.parentID, v.id, v.posX, v.posY, v.width, v.height,
                                         v.labelInfo, v.wrapMultiLine, v.hasPath);
    if (!v.infoLabels.empty())
      control->SetInfo(v.infoLabels.front());
    control->SetWidthControl(v.minWidth, v.scrollValue == 2);
    return control;
  });
  CGUIControlFactory::RegisterCreator(GuiControlMultiSelect, [](const Values& v) -> CGUIControl* {
    return new CGUIMultiSelectTextControl(
        v.parentID, v.id, v.posX, v.posY, v.width, v.height, v.textureFocus, v.textureNoFocus,
        v.labelInfo, v.infoLabels.empty() ? CInfoLabelText() : v.infoLabels.front());
  });
  CGUIControlFactory::RegisterCreator(
      GuiControlListGroup, [](const CGUIControlFactory::CControlValues& values) -> CGUIControl* {
        return new CGUIListGroup(values.parentID, values.id, values.posX, values.posY, values.width,
                                 values.height);
      });
  CGUIControlFactory::RegisterCreator(
      GuiContainerList, [](const CGUIControlFactory::CControlValues& values) -> CGUIControl* {
        auto* list = new CGUIListContainer(values.parentID, values.id, values.posX, values.posY,
                                           values.width, values.height, values.orientation,
                                           values.scroller, values.preloadItems);
        ConfigureContainer(*list, values);
        return list;
      });
}
