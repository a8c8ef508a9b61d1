#include "scripting/bindings/DialogConversions.h"

namespace PythonBindings
{

void ConvertDialogEntries(std::vector<std::string>& destination, PyObject* object,
                          const char* parameter, const char* methodText)
{
  destination.clear();
  const bool tuple = PyTuple_Check(object);
  if (!tuple && !PyList_Check(object))
    throw VRINAddon::WrongTypeException("The parameter \"%s\" must be either a Tuple or a List.",
                                        parameter);
  const Py_ssize_t size = tuple ? PyTuple_GET_SIZE(object) : PyList_GET_SIZE(object);
  for (Py_ssize_t i = 0; i < size; ++i)
  {
    // A list may shrink under a conversion that runs Python code.
    PyObject* item = tuple ? PyTuple_GET_ITEM(object, i)
                           : (i < PyList_GET_SIZE(object) ? PyList_GET_ITEM(object, i) : nullptr);
    if (!item)
      break;
    Py_INCREF(item);
    std::string text;
    try
    {
      ConvertPythonString(text, item, false, "entry1", methodText);
    }
    catch (...)
    {
      Py_DECREF(item);
      throw;
    }
    Py_DECREF(item);
    destination.push_back(std::move(text));
  }
}

PyObject* ChosenIndexesResult(const std::optional<std::vector<int>>& chosen)
{
  if (!chosen)
    Py_RETURN_NONE;
  PyObject* list = PyList_New(static_cast<Py_ssize_t>(chosen->size()));
  if (!list)
    return nullptr;
  for (size_t i = 0; i < chosen->size(); ++i)
  {
    PyObject* index = PyLong_FromLong((*chosen)[i]);
    if (!index)
    {
      Py_DECREF(list);
      return nullptr;
    }
    PyList_SET_ITEM(list, static_cast<Py_ssize_t>(i), index);
  }
  return list;
}

PyObject* BrowseResultValue(VRINAddon::vringui::BrowseResult& result)
{
  using Kind = VRINAddon::vringui::BrowseResult::Kind;
  switch (result.Which())
  {
    case Kind::First:
      return TextResult(result.Former());
    case Kind::Second:
      return TextsResult(result.Later());
    default:
      Py_RETURN_NONE;
  }
}

} // namespace PythonBindings
