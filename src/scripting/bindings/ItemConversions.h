#pragma once

// The nested values list items and plug-in listings take from scripts:
// dictionaries, lists of pairs, (url, item[, folder]) tuples. Each fills a
// fresh destination or throws WrongTypeException naming the parameter.

#include "scripting/bindings/PythonBindings.h"
#include "scripting/lib/ListItem.h"
#include "scripting/lib/ModulePlugin.h"

#include <string>
#include <vector>

namespace PythonBindings
{

// A text, or an int or float (subclasses too) through str().
void ConvertNumberOrString(std::string& destination, PyObject* object, const char* parameter,
                           const char* methodText);
// A dict of texts to texts (numbers as values through str()), keys in order.
void ConvertTextMap(VRINAddon::vringui::TextMap& destination, PyObject* object,
                    const char* parameter, const char* methodText);
// setInfo's dictionary: scalars as texts, lists of texts or of pairs.
void ConvertInfoLabels(VRINAddon::vringui::InfoLabelDict& destination, PyObject* object,
                       const char* parameter, const char* methodText);
// A list or tuple of lists or tuples of up to two texts, each with its size.
void ConvertTuples(std::vector<VRINAddon::Tuple>& destination, PyObject* object,
                   const char* parameter, const char* methodText);
// addDirectoryItems' entries.
void ConvertDirectoryEntries(std::vector<VRINAddon::vrinplugin::DirectoryEntry>& destination,
                             PyObject* object, const char* parameter, const char* methodText);

} // namespace PythonBindings
