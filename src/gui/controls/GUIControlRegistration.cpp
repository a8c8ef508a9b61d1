/*
 * Fills the control factory with one creator per control type, each turning the values parsed from
 * a skin element into a new control. RegisterGUIControls is the entry point and has to run before
 * the factory is asked for any of these types. A creator passes geometry, textures and style to
 * the constructor, then applies the remaining settings through setters and returns the control as
 * a base pointer. The creators capture nothing and take the values as const, so they share no
 * state and copy a value first when they must change it. Steps common to the containers, and to
 * two of the button types, sit in small helpers.
 */
#include "gui/controls/GUIControlRegistration.h"

#include "core/VRINTinyXML.h"
#include "gui/controls/GUIBorderedImage.h"
#include "gui/controls/GUIButtonControl.h"
#include "gui/controls/GUICheckMarkControl.h"
#include "gui/controls/GUIControlGroupList.h"
#include "gui/controls/GUIEditControl.h"
#include "gui/controls/GUIFadeLabelControl.h"
#include "gui/controls/GUIFixedListContainer.h"
#include "gui/controls/GUIImage.h"
#include "gui/controls/GUILabelControl.h"
#include "gui/controls/GUIListContainer.h"
#include "gui/controls/GUIListGroup.h"
#include "gui/controls/GUIListLabel.h"
#include "gui/controls/GUIMoverControl.h"
#include "gui/controls/GUIMultiImage.h"
#include "gui/controls/GUIMultiSelectTextControl.h"
#include "gui/controls/GUIPanelContainer.h"
#include "gui/controls/GUIProgressControl.h"
#include "gui/controls/GUIRSSControl.h"
#include "gui/controls/GUIRadioButtonControl.h"
#include "gui/controls/GUIRenderingControl.h"
#include "gui/controls/GUIResizeControl.h"
#include "gui/controls/GUIScrollBar.h"
#include "gui/controls/GUISelectButtonControl.h"
#include "gui/controls/GUISettingsSliderControl.h"
#include "gui/controls/GUISliderControl.h"
#include "gui/controls/GUISpinControl.h"
#include "gui/controls/GUISpinControlEx.h"
#include "gui/controls/GUITextBox.h"
#include "gui/controls/GUIToggleButtonControl.h"
#include "gui/controls/GUIVideoControl.h"
#include "gui/controls/GUIVisualisationControl.h"
#include "gui/controls/GUIWrappingListContainer.h"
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
  // The list, fixed list, wrapping list and panel creators all end here. The element itself is
  // passed on for layouts, list provider and auto scrolling, because the container reads those
  // from the XML; the rest arrives already parsed.
  container.LoadLayouts(values.element);
  container.LoadListProvider(values.element, values.defaultControl, values.defaultAlways);
  container.SetType(static_cast<IGUIContainer::VIEW_TYPE>(values.viewType), values.viewLabel);
  container.SetPageControl(values.pageControl);
  container.SetRenderOffset(CPoint(values.offsetX, values.offsetY));
  container.SetAutoScrolling(values.element);
  container.SetClickActions(values.clickActions);
  container.SetFocusActions(values.focusActions);
  container.SetUnfocusActions(values.unfocusActions);
}

// Shared by the radio and toggle creators, whose classes derive from the button. The toggle adds
// its alternative click list separately.
void SetButtonActions(CGUIButtonControl& button, const Values& v)
{
  button.SetClickActions(v.clickActions);
  button.SetFocusActions(v.focusActions);
  button.SetUnFocusActions(v.unfocusActions);
}

// Declared ahead because the definition follows the public function. Both unnamed namespaces in
// this source are the same one, so the declaration and the definition match.
void RegisterValueControls();

} // namespace

void RegisterGUIControls()
{
  // Each type is registered once across the two functions, so their order does not decide which
  // creator is used.
  RegisterValueControls();
  // Each control type's creator, in the order of the type table.
  CGUIControlFactory::RegisterCreator(GuiControlButton, [](const Values& v) -> CGUIControl* {
    // Wrapping is fixed at construction, while both labels, the minimum width and the actions
    // follow through setters. The three action calls match those in SetButtonActions.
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
    // Copied because the parsed values are const and the shuffle reorders in place. Without
    // "randomized" the labels keep the order of the skin.
    std::vector<CInfoLabelText> labels = v.infoLabels;
    if (v.randomized)
    {
      // Shuffled once: the order then stays for the control's life.
      std::mt19937 generator{std::random_device{}()};
      std::shuffle(labels.begin(), labels.end(), generator);
    }
    fade->SetInfo(labels);
    // Holds 0 when the skin says nothing, 1 for false and 2 for true. The setter is skipped for 0,
    // so the control keeps its own default instead of being forced to false.
    if (v.scrollValue != 0)
      fade->SetScrolling(v.scrollValue == 2);
    fade->ResetLastLabel();
    return fade;
  });
  CGUIControlFactory::RegisterCreator(GuiControlImage, [](const Values& v) -> CGUIControl* {
    // The texture goes in at construction; the info, aspect ratio and fade time are set
    // afterwards.
    auto* image = new CGUIImage(v.parentID, v.id, v.posX, v.posY, v.width, v.height, v.texture);
    image->SetInfo(v.textureInfo);
    image->SetAspectRatio(v.aspect);
    image->SetCrossFade(v.fadeTime);
    return image;
  });
  CGUIControlFactory::RegisterCreator(GuiControlBorderedImage, [](const Values& v) -> CGUIControl* {
    // Takes the same later settings as the plain image. The border's texture and size come in only
    // through the constructor, so a change to one image creator usually belongs in the other too.
    auto* image = new CGUIBorderedImage(v.parentID, v.id, v.posX, v.posY, v.width, v.height,
                                        v.texture, v.borderTexture, v.borderSize);
    image->SetInfo(v.textureInfo);
    image->SetAspectRatio(v.aspect);
    image->SetCrossFade(v.fadeTime);
    return image;
  });
  CGUIControlFactory::RegisterCreator(GuiControlMover, [](const Values& v) -> CGUIControl* {
    // Mover and resize controls take the same values in the same order and differ only in the
    // class that is created.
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
    // The feed set is handed over only if it was found. Otherwise the control is still returned,
    // with no call to SetUrlSet, so the window keeps its element.
    if (v.rssFeedSetKnown)
      rss->SetUrlSet(v.rssUrlSet);
    return rss;
  });
  CGUIControlFactory::RegisterCreator(GuiControlRendering, [](const Values& v) -> CGUIControl* {
    // The rendering, video and visualisation controls take only IDs and geometry; no texture,
    // label or action from the element reaches them here.
    return new CGUIRenderingControl(v.parentID, v.id, v.posX, v.posY, v.width, v.height);
  });
  CGUIControlFactory::RegisterCreator(GuiControlVideo, [](const Values& v) -> CGUIControl* {
    return new CGUIVideoControl(v.parentID, v.id, v.posX, v.posY, v.width, v.height);
  });
  CGUIControlFactory::RegisterCreator(GuiControlVisualisation, [](const Values& v) -> CGUIControl* {
    return new CGUIVisualisationControl(v.parentID, v.id, v.posX, v.posY, v.width, v.height);
  });
  CGUIControlFactory::RegisterCreator(GuiControlMultiImage, [](const Values& v) -> CGUIControl* {
    // Timing, random order and looping are constructor arguments, so they have to be parsed before
    // the control exists. timeToPauseAtEnd is the same field that the fade label reads.
    auto* image = new CGUIMultiImage(v.parentID, v.id, v.posX, v.posY, v.width, v.height, v.texture,
                                     v.timePerImage, v.fadeTime, v.randomized, v.loop,
                                     v.timeToPauseAtEnd);
    // Uses the image path, where the single image controls use textureInfo.
    image->SetInfo(v.imagePath);
    image->SetAspectRatio(v.aspect);
    return image;
  });
  CGUIControlFactory::RegisterCreator(GuiControlLabel, [](const Values& v) -> CGUIControl* {
    auto* control = new CGUILabelControl(v.parentID, v.id, v.posX, v.posY, v.width, v.height,
                                         v.labelInfo, v.wrapMultiLine, v.hasPath);
    // Only the first info label is used. The check is needed because front() on an empty vector is
    // undefined.
    if (!v.infoLabels.empty())
      control->SetInfo(v.infoLabels.front());
    // Scrolling is on only for an explicit true: both 0 (absent) and 1 (false) give false here,
    // unlike in the fade label, where absent leaves the default alone.
    control->SetWidthControl(v.minWidth, v.scrollValue == 2);
    return control;
  });
  CGUIControlFactory::RegisterCreator(GuiControlEdit, [](const Values& v) -> CGUIControl* {
    auto* edit = new CGUIEditControl(v.parentID, v.id, v.posX, v.posY, v.width, v.height,
                                     v.textureFocus, v.textureNoFocus, v.labelInfo, v.label);
    // The hint is read from the element here, as it is not among the parsed values used. The null
    // test comes first and short-circuits the lookup, and the hint is set only if the lookup
    // succeeds.
    CInfoLabelText hint;
    if (v.element != nullptr &&
        CGUIControlFactory::GetInfoLabel(v.element, "hinttext", hint, v.parentID))
      edit->SetHint(hint);
    // Without this flag no input type is set, and the edit control keeps its default.
    if (v.password)
      edit->SetInputType(CGUIEditControl::INPUT_TYPE_PASSWORD, 0);
    // A copy again, since the values are const: the flag for thread messages must be set on the
    // list before the control receives it.
    CSkinActionList textChange = v.textChangeActions;
    textChange.SetSendThreadMessages(true);
    edit->SetTextChangeActions(textChange);
    return edit;
  });
  CGUIControlFactory::RegisterCreator(GuiControlMultiSelect, [](const Values& v) -> CGUIControl* {
    // The constructor needs a label in any case, so an element without one passes an empty
    // CInfoLabelText instead of calling front() on an empty vector.
    return new CGUIMultiSelectTextControl(
        v.parentID, v.id, v.posX, v.posY, v.width, v.height, v.textureFocus, v.textureNoFocus,
        v.labelInfo, v.infoLabels.empty() ? CInfoLabelText() : v.infoLabels.front());
  });
  CGUIControlFactory::RegisterCreator(
      GuiControlListGroup, [](const CGUIControlFactory::CControlValues& values) -> CGUIControl* {
        // Takes only IDs and geometry.
        return new CGUIListGroup(values.parentID, values.id, values.posX, values.posY, values.width,
                                 values.height);
      });
  CGUIControlFactory::RegisterCreator(GuiControlListLabel, [](const Values& v) -> CGUIControl* {
    // "scroll": true always, false never, absent while the row is focused.
    const int mode = v.scrollValue == 2   ? CGUIListLabel::SCROLL_ALWAYS
                     : v.scrollValue == 1 ? CGUIListLabel::SCROLL_NEVER
                                          : CGUIListLabel::SCROLL_WHEN_FOCUSED;
    // The scroll mode is worked out beforehand because it is a constructor argument. For example,
    // a scrollValue of 1 arrives as SCROLL_NEVER.
    return new CGUIListLabel(v.parentID, v.id, v.posX, v.posY, v.width, v.height, v.labelInfo,
                             v.infoLabels.empty() ? CInfoLabelText() : v.infoLabels.front(), mode);
  });
  CGUIControlFactory::RegisterCreator(
      GuiContainerList, [](const CGUIControlFactory::CControlValues& values) -> CGUIControl* {
        // Orientation, scroller and preload count are fixed at construction. ConfigureContainer
        // has to follow before the list is returned, as nothing else here gives it its layouts and
        // actions.
        auto* list = new CGUIListContainer(values.parentID, values.id, values.posX, values.posY,
                                           values.width, values.height, values.orientation,
                                           values.scroller, values.preloadItems);
        ConfigureContainer(*list, values);
        return list;
      });
  CGUIControlFactory::RegisterCreator(GuiContainerFixedList, [](const Values& v) -> CGUIControl* {
    // The fixed list takes both a focus position and a movement value, the wrapping list below
    // only the focus position, and the panel neither.
    auto* list = new CGUIFixedListContainer(v.parentID, v.id, v.posX, v.posY, v.width, v.height,
                                            v.orientation, v.scroller, v.preloadItems,
                                            v.focusPosition, v.movement);
    ConfigureContainer(*list, v);
    return list;
  });
  CGUIControlFactory::RegisterCreator(GuiContainerWrapList, [](const Values& v) -> CGUIControl* {
    auto* list = new CGUIWrappingListContainer(v.parentID, v.id, v.posX, v.posY, v.width, v.height,
                                               v.orientation, v.scroller, v.preloadItems,
                                               v.focusPosition);
    ConfigureContainer(*list, v);
    return list;
  });
  CGUIControlFactory::RegisterCreator(GuiContainerPanel, [](const Values& v) -> CGUIControl* {
    // Built with the same arguments as the plain list, and configured by the same helper.
    auto* panel = new CGUIPanelContainer(v.parentID, v.id, v.posX, v.posY, v.width, v.height,
                                         v.orientation, v.scroller, v.preloadItems);
    ConfigureContainer(*panel, v);
    return panel;
  });
  // The mask 19 is 16 + 2 + 1, the three bits the group list tests. An align value of 6 therefore
  // arrives as 2, centred, and a value of 4 as 0, the near end.
  CGUIControlFactory::RegisterCreator(GuiControlGroupList, [](const Values& v) -> CGUIControl* {
    // Only the stack's alignment flags; "aligny" adds bits of its own.
    auto* list = new CGUIControlGroupList(v.parentID, v.id, v.posX, v.posY, v.width, v.height,
                                          v.itemGap, v.pageControl, v.orientation,
                                          v.useControlCoords, v.labelInfo.align & 19u, v.scroller);
    // Tells the group's Render to hold back the focused child and draw it over the others.
    list->SetRenderFocusedLast(v.renderFocusedLast);
    // The minimum applies along the stacking axis only: GetHeight reads it for a vertical list and
    // GetWidth for a horizontal one. For a vertical list minWidth is not used.
    list->SetMinSize(v.orientation == 1 ? v.minHeight : v.minWidth);
    return list;
  });
  CGUIControlFactory::RegisterCreator(GuiControlTextBox, [](const Values& v) -> CGUIControl* {
    // The scroll time is a constructor argument, while the page control and auto scrolling are set
    // later, the latter from the element itself.
    auto* box = new CGUITextBox(v.parentID, v.id, v.posX, v.posY, v.width, v.height, v.labelInfo,
                                v.scrollTime);
    box->SetPageControl(v.pageControl);
    // As with the label control, only the first info label counts, and an element without one
    // leaves the text box without a SetInfo call.
    if (!v.infoLabels.empty())
      box->SetInfo(v.infoLabels.front());
    box->SetAutoScrolling(v.element);
    box->SetMinHeight(v.minHeight);
    return box;
  });
}

namespace
{

// The on/off, choice, range and progress controls.
void RegisterValueControls()
{
  CGUIControlFactory::RegisterCreator(GuiControlCheckMark, [](const Values& v) -> CGUIControl* {
    // The focused mark comes before the unfocused one. Both parameters have the type CTextureInfo,
    // so swapping them would still compile and show the wrong mark.
    auto* mark = new CGUICheckMarkControl(v.parentID, v.id, v.posX, v.posY, v.width, v.height,
                                          v.textureCheckMark, v.textureCheckMarkNF, v.checkWidth,
                                          v.checkHeight, v.labelInfo);
    // The control takes its size from its text on each render, so the label also affects its
    // width.
    mark->SetLabel(v.label);
    return mark;
  });
  CGUIControlFactory::RegisterCreator(GuiControlRadio, [](const Values& v) -> CGUIControl* {
    // The six mark textures go on focused, on unfocused, off focused, off unfocused, and then the
    // disabled pair. The disabled ones come last and not beside their own state, so keep this
    // order when adding or moving one.
    auto* radio = new CGUIRadioButtonControl(
        v.parentID, v.id, v.posX, v.posY, v.width, v.height, v.textureFocus, v.textureNoFocus,
        v.labelInfo, v.textureRadioOnFocus, v.textureRadioOnNoFocus, v.textureRadioOffFocus,
        v.textureRadioOffNoFocus, v.textureRadioOnDisabled, v.textureRadioOffDisabled);
    radio->SetLabel(v.label);
    radio->SetLabel2(v.label2);
    // The mark has its own position and size, separate from the button's geometry above.
    radio->SetRadioDimensions(v.radioPosX, v.radioPosY, v.radioWidth, v.radioHeight);
    radio->SetToggleSelect(v.toggleSelect);
    SetButtonActions(*radio, v);
    return radio;
  });
  CGUIControlFactory::RegisterCreator(GuiControlToggleButton, [](const Values& v) -> CGUIControl* {
    // The alternative textures follow the normal pair, focused first in both.
    auto* toggle = new CGUIToggleButtonControl(v.parentID, v.id, v.posX, v.posY, v.width, v.height,
                                               v.textureFocus, v.textureNoFocus, v.textureAltFocus,
                                               v.textureAltNoFocus, v.labelInfo, v.wrapMultiLine);
    toggle->SetLabel(v.label);
    toggle->SetAltLabel(v.altLabel);
    toggle->SetMinWidth(v.minWidth);
    SetButtonActions(*toggle, v);
    // Only the click list has an alternative here. The focus and unfocus lists set by the helper
    // are the only ones the toggle receives.
    toggle->SetAltClickActions(v.altclickActions);
    toggle->SetToggleSelect(v.toggleSelect);
    return toggle;
  });
  CGUIControlFactory::RegisterCreator(GuiControlSelectButton, [](const Values& v) -> CGUIControl* {
    // The background comes before the arrows, and for each arrow the plain texture precedes the
    // focused one, the reverse of the button's own pair. Only the label is set afterwards; no
    // click or focus actions are passed on.
    auto* select = new CGUISelectButtonControl(
        v.parentID, v.id, v.posX, v.posY, v.width, v.height, v.textureFocus, v.textureNoFocus,
        v.labelInfo, v.textureBackground, v.textureLeft, v.textureLeftFocus, v.textureRight,
        v.textureRightFocus);
    select->SetLabel(v.label);
    return select;
  });
  CGUIControlFactory::RegisterCreator(GuiControlSpin, [](const Values& v) -> CGUIControl* {
    // Up and down alternate through the plain, focused and disabled textures.
    auto* spin = new CGUISpinControl(v.parentID, v.id, v.posX, v.posY, v.width, v.height,
                                     v.textureUp, v.textureDown, v.textureUpFocus,
                                     v.textureDownFocus, v.textureUpDisabled, v.textureDownDisabled,
                                     v.labelInfo, v.spinType);
    spin->SetReverse(v.reverse);
    if (v.spinType == CGUISpinControl::SPIN_CONTROL_TYPE_FLOAT)
    {
      // Starting values for the lookup: whatever ReadFloatRange leaves unchanged stays at 0 to 1
      // in steps of 0.1.
      float start = 0.0f, end = 1.0f, interval = 0.1f;
      CGUIControlFactory::ReadFloatRange(v.element, start, end, interval);
      spin->SetFloatRange(start, end);
      spin->SetFloatInterval(interval);
      // The spin begins at the lower end of its range, so the value is set once the range is
      // known.
      spin->SetFloatValue(start);
    }
    else
      spin->SetRange(v.spinMin, v.spinMax);
    // A page spin has already passed through the integer range branch above. The reverse flag is
    // set to false here whatever the skin asked for, so this block has to stay after the first
    // SetReverse call.
    if (v.spinType == CGUISpinControl::SPIN_CONTROL_TYPE_PAGE)
    {
      spin->SetShowRange(true);
      spin->SetReverse(false);
      spin->SetShowOnePage(v.showOnePage);
    }
    return spin;
  });
  CGUIControlFactory::RegisterCreator(GuiControlSpinEx, [](const Values& v) -> CGUIControl* {
    // labelInfo is passed for two parameters, before the textures and again before the spin type,
    // so both get the same style. The spin part has its own width and height next to the row's.
    auto* row = new CGUISpinControlEx(
        v.parentID, v.id, v.posX, v.posY, v.width, v.height, v.spinWidth, v.spinHeight, v.labelInfo,
        v.textureFocus, v.textureNoFocus, v.textureUp, v.textureDown, v.textureUpFocus,
        v.textureDownFocus, v.textureUpDisabled, v.textureDownDisabled, v.labelInfo, v.spinType);
    // Only the horizontal position is given for the spin part. No range is set here either, unlike
    // for the plain spin control.
    row->SetSpinPosition(v.spinPosX);
    row->SetText(v.label);
    row->SetReverse(v.reverse);
    return row;
  });
  CGUIControlFactory::RegisterCreator(GuiControlScrollBar, [](const Values& v) -> CGUIControl* {
    // Nothing here ties the bar to what it scrolls. The link runs the other way: a container, text
    // box or group list names the bar's ID as its page control.
    return new CGUIScrollBar(v.parentID, v.id, v.posX, v.posY, v.width, v.height,
                             v.textureBackground, v.textureBar, v.textureBarFocus, v.textureNib,
                             v.textureNibFocus, v.orientation, v.showOnePage);
  });
  CGUIControlFactory::RegisterCreator(GuiControlSlider, [](const Values& v) -> CGUIControl* {
    // The type is always percentage for a slider made from a skin element; the values offer no
    // choice of another.
    auto* slider = new CGUISliderControl(v.parentID, v.id, v.posX, v.posY, v.width, v.height,
                                         v.textureBar, v.textureNib, v.textureNibFocus,
                                         CGUISliderControl::SLIDER_CONTROL_TYPE_PERCENTAGE);
    slider->SetInfo(v.singleInfo);
    // The action is passed on only here; the settings slider below gets text and info but no
    // action.
    slider->SetAction(v.action);
    return slider;
  });
  CGUIControlFactory::RegisterCreator(
      GuiControlSettingsSlider, [](const Values& v) -> CGUIControl* {
        // The slider's width and height are separate from the row's. The row's own focus textures
        // come first, then those of the bar and nib.
        auto* row = new CGUISettingsSliderControl(
            v.parentID, v.id, v.posX, v.posY, v.width, v.height, v.sliderWidth, v.sliderHeight,
            v.textureFocus, v.textureNoFocus, v.textureBar, v.textureNib, v.textureNibFocus,
            v.labelInfo, CGUISliderControl::SLIDER_CONTROL_TYPE_PERCENTAGE);
        row->SetText(v.label);
        row->SetInfo(v.singleInfo);
        return row;
      });
  CGUIControlFactory::RegisterCreator(GuiControlProgress, [](const Values& v) -> CGUIControl* {
    // The textures go background, left, middle, right and overlay, followed by the reveal flag.
    // The value shown comes from the info set afterwards, not from the constructor.
    auto* progress = new CGUIProgressControl(v.parentID, v.id, v.posX, v.posY, v.width, v.height,
                                             v.textureBackground, v.textureLeft, v.textureMid,
                                             v.textureRight, v.textureOverlay, v.reveal);
    progress->SetInfo(v.singleInfo);
    return progress;
  });
}

} // namespace
