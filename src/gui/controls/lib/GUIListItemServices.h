#pragma once

#include "core/ServiceStore.h"

class CGUIListItemLayout;

// What a list item asks of the item layouts it owns, which are built above
// it (gui/controls). The layout code fills both slots; the application
// wires them in WireGuiControls, tests through
// testsupport::CScopedListItemLayouts. Called on the GUI thread under the
// GUI lock, from the item's FreeMemory and SetInvalid. Empty, nothing is
// done: no layout can be attached without the layout code, which fills them.
struct GUIListItemServices
{
  // Frees the layout's control resources (immediately passed on) and
  // deletes it.
  CServiceSlot<void(CGUIListItemLayout* layout, bool immediately)> deleteLayout;
  // Marks the layout for re-reading its item on its next Process.
  CServiceSlot<void(CGUIListItemLayout* layout)> invalidateLayout;
};
