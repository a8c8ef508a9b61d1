#pragma once

#include "core/ServiceStore.h"
#include "gui/InfoBool.h"

#include <map>
#include <string>

class CFileItem;
class CGUIListItem;

// What the GUI engine's labels, colours, conditions, controls, windows and
// skin records ask of the GUI info manager, which turns info names into ids
// and ids into current texts. The info manager (gui/info/) answers them once
// the application has made it; registerSkinVariable is the skin record's.
// Called on the GUI thread under the GUI lock. Empty, every info is
// unknown: names give id 0, ids give "" and no number, conditions are none
// and evaluate false, the window ids and moves are not kept.
struct GUIInfoManagerServices
{
  // Filled by: gui/info (WireGuiInfo).
  // The shared, cached condition of an expression for a context window;
  // null for an empty expression.
  CServiceSlot<INFO::InfoPtr(const std::string& expression, int context)> registerCondition;
  // Filled by: gui/info (WireGuiInfo).
  // Registers the expression and returns its value, for the item when given.
  CServiceSlot<bool(const std::string& expression, int context, const CGUIListItem* item)>
      evaluateBool;

  // Filled by: gui/info (WireGuiInfo).
  // The current text and image path of an info id for a context window;
  // fallback, when given, may receive a text to show when the value is
  // empty.
  CServiceSlot<std::string(int info, int context, std::string* fallback)> getLabel;
  // Filled by: gui/info (WireGuiInfo).
  CServiceSlot<std::string(int info, int context, std::string* fallback)> getImage;
  // Filled by: gui/info (WireGuiInfo).
  // The same for a list-item info of an item.
  CServiceSlot<std::string(const CFileItem& item, int info, std::string* fallback)> getItemLabel;
  // Filled by: gui/info (WireGuiInfo).
  CServiceSlot<std::string(const CFileItem& item, int info, std::string* fallback)> getItemImage;

  // Filled by: gui/info (WireGuiInfo).
  // The id of a text with its localized references expanded, parsed as one
  // info label.
  CServiceSlot<int(const std::string& text)> translateString;
  // Filled by: gui/info (WireGuiInfo).
  // The id of one info label; listItemDependent receives whether it depends
  // on a list item.
  CServiceSlot<int(const std::string& text, bool& listItemDependent)> translateSingleString;

  // Filled by: gui/info (WireGuiInfo).
  // The id of the registered skin variable of that name (any case) and
  // context window.
  CServiceSlot<int(const std::string& name, int context)> translateSkinVariableString;
  // Filled by: application (WireApplication).
  // With the skin add-on: builds the skin variable of that exact name from
  // the skin's includes and registers it; its id (they count from 36201), 0
  // when the skin defines no such variable.
  CServiceSlot<int(const std::string& name, int context)> registerSkinVariable;

  // Filled by: gui/info (WireGuiInfo).
  // The integer value of an info (for the item when given); false when the
  // info has none.
  CServiceSlot<bool(int& value, int info, int context, const CGUIListItem* item)> getInt;

  // Filled by: gui/info (WireGuiInfo).
  // Clears the label cache and the container moves and marks every
  // registered condition stale.
  CServiceSlot<void()> resetCache;
  // Filled by: gui/info (WireGuiInfo).
  // The window manager, around every window change: the window being
  // activated and the one being left (9999: none), for "window.next" and
  // "window.previous".
  CServiceSlot<void(int window)> storeNextWindowId;
  // Filled by: gui/info (WireGuiInfo).
  CServiceSlot<void(int window)> storePreviousWindowId;
  // Filled by: gui/info (WireGuiInfo).
  // The window manager, each frame: the playing item's stream details (a
  // no-op until the player exists).
  CServiceSlot<void()> updateAVInfo;
  // Filled by: gui/info (WireGuiInfo).
  // A container's move under its control id: 1 or 2 forward, -1 or -2 back
  // (2 while its scroll animator runs), read by the "onnext" conditions.
  CServiceSlot<void(int control, int value)> setContainerMoving;
  // Filled by: gui/info (WireGuiInfo).
  // Whether any condition's current value differs from the one stored.
  CServiceSlot<bool(const std::map<INFO::InfoPtr, bool>& conditions)> conditionsChangedValues;
};
