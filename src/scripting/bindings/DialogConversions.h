#pragma once

// The shapes the dialog objects take from scripts and give back: the
// entries of a choice, the indexes chosen, one path or several.

#include "scripting/bindings/PythonBindings.h"
#include "scripting/lib/Dialog.h"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace PythonBindings
{

// A text argument read in place where it can be: an ASCII str or bytes is
// viewed as it is, any other text is converted once and kept here. Valid
// while the call's arguments live; for calls made once per step of a loop.
class CTextArgument
{
public:
  std::string_view View() const { return m_view; }

private:
  friend void ConvertTextArgument(CTextArgument&, PyObject*, const char*, const char*);
  std::string m_converted;
  std::string_view m_view;
};
// As ConvertPythonString takes it, with the same refusals.
void ConvertTextArgument(CTextArgument& destination, PyObject* object, const char* parameter,
                         const char* methodText);

// A tuple or list of texts; a wrong entry is named "entry1".
void ConvertDialogEntries(std::vector<std::string>& destination, PyObject* object,
                          const char* parameter, const char* methodText);
// None, or a new list of ints.
PyObject* ChosenIndexesResult(const std::optional<std::vector<int>>& chosen);
// A str, a list of str, or None when the browse gave neither.
PyObject* BrowseResultValue(VRINAddon::vringui::BrowseResult& result);

} // namespace PythonBindings
