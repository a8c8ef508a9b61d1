/*
 * Carries texts and choices between Python and the dialogs: text arguments come in as views,
 * borrowed from the Python object where its bytes can serve directly, and results go back as
 * lists, texts or None.
 */
#include "scripting/bindings/DialogConversions.h"

namespace PythonBindings
{

void ConvertTextArgument(CTextArgument& destination, PyObject* object, const char* parameter,
                         const char* methodText)
{
  // An ASCII str already holds its UTF-8 bytes, so the view points into the object without a copy
  // and is good only while that object lives.
  if (PyUnicode_Check(object) && PyUnicode_READY(object) == 0 && PyUnicode_IS_ASCII(object))
  {
    destination.m_view = {static_cast<const char*>(PyUnicode_DATA(object)),
                          static_cast<size_t>(PyUnicode_GET_LENGTH(object))};
    return;
  }
  if (PyBytes_Check(object))
  {
    destination.m_view = {PyBytes_AS_STRING(object), static_cast<size_t>(PyBytes_GET_SIZE(object))};
    return;
  }
  ConvertPythonString(destination.m_converted, object, false, parameter, methodText);
  destination.m_view = destination.m_converted;
}

void ConvertDialogEntries(std::vector<std::string>& destination, PyObject* object,
                          const char* parameter, const char* methodText)
{
  ConvertPythonStrings(destination, object, parameter, methodText, "entry1");
}

PyObject* ChosenIndexesResult(const std::optional<std::vector<int>>& chosen)
{
  // No value gives None, while an empty selection gives an empty list.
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
    // The list takes over the reference to index, so there is no DECREF; dropping a half-filled
    // list also releases the ints already in it.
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
