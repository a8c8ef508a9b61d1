#pragma once

#include "core/ServiceStore.h"

#include <memory>
#include <string>

class CGUIListItem;

// What the info manager's window, control and container infos ask of the
// window manager and the controls built above it. Called on the GUI thread
// under the GUI lock. `window` is the condition's or label's context
// window; 0 means the window that has the focus (the top-most dialog, else
// the active window). Empty, there are no windows: ids are 9999,
// conditions false and texts "".
struct GUIInfoWindowServices
{
  // Filled by: gui/engine (WireGuiEngine).
  // The active (non-dialog) window; 9999 for none.
  CServiceSlot<int()> activeWindow{[] { return 9999; }};
  // Filled by: gui/engine (WireGuiEngine).
  // The window that has the focus: the top-most dialog, else the active
  // window; 9999 for none.
  CServiceSlot<int()> focusedWindow{[] { return 9999; }};
  // Filled by: gui/engine (WireGuiEngine).
  // The window is the active one or an open dialog.
  CServiceSlot<bool(int window)> isWindowActive;
  // Filled by: gui/engine (WireGuiEngine).
  // The window is active or visible (also while it animates closed).
  CServiceSlot<bool(int window)> isWindowVisible;
  // Filled by: gui/engine (WireGuiEngine).
  // The window is the top-most open dialog, or the active window without one.
  CServiceSlot<bool(int window)> isWindowTopMost;
  // Filled by: gui/engine (WireGuiEngine).
  // A modal dialog is open.
  CServiceSlot<bool()> hasModalDialog;
  // Filled by: gui/engine (WireGuiEngine).
  // The named property of the window; "" when it has none.
  CServiceSlot<std::string(int window, const std::string& key)> windowProperty;

  // Filled by: gui/engine (WireGuiEngine).
  // The control of that id in the window has the focus, is visible, is
  // enabled; false when there is no such control.
  CServiceSlot<bool(int window, int control)> controlHasFocus;
  // Filled by: gui/engine (WireGuiEngine).
  CServiceSlot<bool(int window, int control)> controlIsVisible;
  // Filled by: gui/engine (WireGuiEngine).
  CServiceSlot<bool(int window, int control)> controlIsEnabled;
  // Filled by: gui/engine (WireGuiEngine).
  // The label of the control (info is the label index: 0 the first label);
  // "" when there is no such control.
  CServiceSlot<std::string(int window, int control, int info)> controlLabel;
  // Filled by: gui/engine (WireGuiEngine).
  // The label of the focused control of the focused window.
  CServiceSlot<std::string()> focusedControlLabel;

  // Filled by: gui/controls (WireGuiControls).
  // The id of the window's focused control when it is a container (0: none).
  CServiceSlot<int(int window)> focusedContainer;
  // Filled by: gui/controls (WireGuiControls).
  // A container's answer to a condition of its own (info is one of the
  // container ids of GUIInfoLabels.h, data its parameter); container 0 is
  // the window's focused container. False without a container.
  CServiceSlot<bool(int window, int container, int info, int data)> containerCondition;
  // Filled by: gui/controls (WireGuiControls).
  // The same for a label; "" without a container.
  CServiceSlot<std::string(int window, int container, int info)> containerLabel;
  // Filled by: gui/controls (WireGuiControls).
  // The item at offset from the container's cursor, with the list-item
  // prefix's flags; null without a container or item.
  CServiceSlot<std::shared_ptr<CGUIListItem>(int window, int container, int offset,
                                             unsigned int flags)>
      containerListItem;
  // Filled by: windows (WireWindows).
  // A property of the window's item list (0: the focused window); "" for a
  // window without one.
  CServiceSlot<std::string(int window, const std::string& key)> containerProperty;

  // Filled by: pictures/windows (WirePicturesWindows).
  // The text of a picture label (900-980) for the slideshow's current slide
  // or the picture whose information is asked; "" without one.
  CServiceSlot<std::string(int info)> slideshowLabel;
  // Filled by: pictures/windows (WirePicturesWindows).
  // The slideshow window's (12007) state: active, paused or shuffled
  // (990-992); false without the window.
  CServiceSlot<bool(int info)> slideshowCondition;
};
