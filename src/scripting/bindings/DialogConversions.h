#pragma once

// The shapes the dialog objects take from scripts and give back: the
// entries of a choice, the indexes chosen, one path or several.

#include "scripting/bindings/PythonBindings.h"
#include "scripting/lib/Dialog.h"

#include <optional>
#include <string>
#include <vector>

namespace PythonBindings
{

// A tuple or list of texts; a wrong entry is named "entry1".
void ConvertDialogEntries(std::vector<std::string>& destination, PyObject* object,
                          const char* parameter, const char* methodText);
// None, or a new list of ints.
PyObject* ChosenIndexesResult(const std::optional<std::vector<int>>& chosen);
// A str, a list of str, or None when the browse gave neither.
PyObject* BrowseResultValue(VRINAddon::vringui::BrowseResult& result);

} // namespace PythonBindings
