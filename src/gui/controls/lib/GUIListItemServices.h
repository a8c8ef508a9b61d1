#pragma once

#include "core/ServiceStore.h"

class CGUIListItemLayout;

// What a list item asks of the item layouts it owns, which are built above it
// (gui/controls). CGUIListItemLayout::WireListItemServices fills the slot,
// for the program and for tests (in a testsupport::CScopedServices table).
// Called on the GUI thread under the GUI lock, from the item's SetLayout and
// FreeMemory. Empty, nothing is done: no layout can be attached without the
// layout code.
struct GUIListItemServices
{
  // Filled by: gui/controls (WireGuiControls).
  // Frees the layout's control resources (immediately passed on) and
  // deletes it.
  CServiceSlot<void(CGUIListItemLayout* layout, bool immediately)> deleteLayout;
};
