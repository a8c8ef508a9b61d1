#pragma once

#include "core/ServiceStore.h"
#include "gui/InfoBool.h"

#include <map>
#include <string>

class CFileItem;
class CGUIListItem;

// What the GUI engine's labels, colours, conditions and skin records ask of
// the GUI info manager, which turns info names into ids and ids into current
// texts. Nobody fills them yet: the info manager (gui/info/) will. Called on
// the GUI thread under the GUI lock. Empty, every info is unknown: names give
// id 0, ids give "", conditions are none and evaluate false.
struct GUIInfoManagerServices
{
  // The shared, cached condition of an expression for a context window;
  // null for an empty expression.
  CServiceSlot<INFO::InfoPtr(const std::string& expression, int context)> registerCondition;
  // Registers the expression and returns its value, for the item when given.
  CServiceSlot<bool(const std::string& expression, int context, const CGUIListItem* item)>
      evaluateBool;

  // The current text and image path of an info id for a context window;
  // fallback, when given, may receive a text to show when the value is
  // empty.
  CServiceSlot<std::string(int info, int context, std::string* fallback)> getLabel;
  CServiceSlot<std::string(int info, int context, std::string* fallback)> getImage;
  // The same for a list-item info of an item.
  CServiceSlot<std::string(const CFileItem& item, int info, std::string* fallback)> getItemLabel;
  CServiceSlot<std::string(const CFileItem& item, int info, std::string* fallback)> getItemImage;

  // The id of a text with its localized references expanded, parsed as one
  // info label.
  CServiceSlot<int(const std::string& text)> translateString;
  // The id of one info label; listItemDependent receives whether it depends
  // on a list item.
  CServiceSlot<int(const std::string& text, bool& listItemDependent)> translateSingleString;

  // The id of the registered skin variable of that name (any case) and
  // context window.
  CServiceSlot<int(const std::string& name, int context)> translateSkinVariableString;
  // With the skin add-on: builds the skin variable of that exact name from
  // the skin's includes and registers it; its id (they count from 36201), 0
  // when the skin defines no such variable.
  CServiceSlot<int(const std::string& name, int context)> registerSkinVariable;

  // Clears the label cache and marks every registered condition stale.
  CServiceSlot<void()> resetCache;
  // Whether any condition's current value differs from the one stored.
  CServiceSlot<bool(const std::map<INFO::InfoPtr, bool>& conditions)> conditionsChangedValues;

  // The window manager, around every window change: the window being opened
  // and the one left, for skin conditions (9999 = none).
  CServiceSlot<void(int windowId)> storeNextWindowId;
  CServiceSlot<void(int windowId)> storePreviousWindowId;
  // The window manager, once a frame: the playing item's audio and video
  // details are copied when the player flagged a change.
  CServiceSlot<void()> updateAVInfo;
};
