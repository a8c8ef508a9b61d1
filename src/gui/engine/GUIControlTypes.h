#pragma once

// The kind of a concrete control, as its constructor sets it. The skin's
// type words map onto these through the control factory's table.
enum GUIControlType : int
{
  GuiControlUnknown = 0,
  GuiControlButton = 1,
  GuiControlCheckMark = 2,
  GuiControlFadeLabel = 3,
  GuiControlImage = 4,
  GuiControlBorderedImage = 5,
  // Never produced by the factory: "largeimage" reads as GuiControlImage.
  GuiControlLargeImage = 6,
  GuiControlLabel = 7,
  // A group inside a list item layout.
  GuiControlListGroup = 8,
  GuiControlProgress = 9,
  GuiControlRadio = 10,
  GuiControlRss = 11,
  GuiControlSelectButton = 12,
  GuiControlSlider = 13,
  GuiControlSettingsSlider = 14,
  GuiControlSpin = 15,
  GuiControlSpinEx = 16,
  GuiControlTextBox = 17,
  GuiControlToggleButton = 18,
  GuiControlVideo = 19,
  GuiControlMover = 20,
  GuiControlResize = 21,
  GuiControlEdit = 22,
  GuiControlVisualisation = 23,
  GuiControlRendering = 24,
  GuiControlMultiImage = 25,
  GuiControlGroup = 26,
  GuiControlGroupList = 27,
  GuiControlScrollBar = 28,
  // A label inside a list item layout.
  GuiControlListLabel = 29,
  GuiControlMultiSelect = 30,
  GuiContainerList = 31,
  GuiContainerWrapList = 32,
  GuiContainerFixedList = 33,
  GuiContainerEpgGrid = 34,
  GuiContainerPanel = 35,
};
