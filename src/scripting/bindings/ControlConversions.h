#pragma once

// The shapes the control and window methods take and give beyond the
// framework's kinds: a list of controls, a list of ints.

#include "scripting/bindings/PythonBindings.h"
#include "scripting/lib/Control.h"
#include "scripting/lib/ControlList.h"
#include "scripting/lib/ListItem.h"

#include <vector>

namespace PythonBindings
{

// A tuple or list of bound controls, each unwrapped by class text; None
// gives a null entry.
void ConvertControls(std::vector<VRINAddon::vringui::Control*>& destination, PyObject* object,
                     const char* parameter, const char* methodText);
// setAnimations' list: each entry a tuple or list of (event, attributes)
// texts. The count is the entry's own size, so an entry of any other size
// reaches the control, which refuses it.
void ConvertAnimations(std::vector<VRINAddon::Tuple>& destination, PyObject* object,
                       const char* parameter, const char* methodText);
// addItems' tuple or list: each member a text (None the empty one) or a
// bound list item. Any member that is neither fails the whole call before
// the list takes one.
void ConvertListEntries(std::vector<VRINAddon::vringui::StringOrListItem>& destination,
                        PyObject* object, const char* parameter, const char* methodText);
// setStaticContent's tuple or list of bound list items; None is refused
// here, before the list would read its item.
void ConvertStaticItems(std::vector<VRINAddon::vringui::ListItem*>& destination, PyObject* object,
                        const char* parameter, const char* methodText);
// A new list of ints.
PyObject* IntsResult(const std::vector<int>& values);

} // namespace PythonBindings
