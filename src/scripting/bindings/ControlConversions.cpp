/*
 * Turns Python tuples and lists into vectors of controls, texts and list items, and a vector of
 * ints back into a Python list. Each converter first clears its destination and throws at the
 * first member it refuses; the members converted before that stay in it, so the result counts only
 * when the call returns. Both list-item converters walk their input with ForEachMember and unwrap
 * items with FetchListItem. The plain pointers handed out carry no reference, so the Python
 * objects behind them must stay alive while they are used.
 */
#include "scripting/bindings/ControlConversions.h"

#include <typeinfo>

namespace PythonBindings
{

void ConvertControls(std::vector<VRINAddon::vringui::Control*>& destination, PyObject* object,
                     const char* parameter, const char* methodText)
{
  destination.clear();
  if (!PyTuple_Check(object) && !PyList_Check(object))
    throw VRINAddon::WrongTypeException("The parameter \"%s\" must be either a Tuple or a List.",
                                        parameter);
  // The script's own list holds the members while they are read.
  const Py_ssize_t size = PySequence_Size(object);
  for (Py_ssize_t i = 0; i < size; ++i)
  {
    PyObject* member = PySequence_GetItem(object, i);
    if (!member)
    {
      PyErr_Clear();
      throw VRINAddon::WrongTypeException("The parameter \"%s\" must be either a Tuple or a List.",
                                          parameter);
    }
    VRINAddon::AddonClass* api = nullptr;
    try
    {
      api = FetchBoundObjectByClassText(member, "p.VRINAddon::vringui::Control",
                                        "VRINAddon::vringui::", methodText);
    }
    catch (...)
    {
      // The new reference from PySequence_GetItem has to go on this path too, or a refused member
      // would leak.
      Py_DECREF(member);
      throw;
    }
    Py_DECREF(member);
    // The cast gives null for a bound object that is no Control, so entries can be null and the
    // vector keeps one entry per member.
    destination.push_back(dynamic_cast<VRINAddon::vringui::Control*>(api));
  }
}

void ConvertAnimations(std::vector<VRINAddon::Tuple>& destination, PyObject* object,
                       const char* parameter, const char* methodText)
{
  destination.clear();
  if (!PyTuple_Check(object) && !PyList_Check(object))
    throw VRINAddon::WrongTypeException("The parameter \"%s\" must be either a Tuple or a List.",
                                        parameter);
  const Py_ssize_t size = PySequence_Size(object);
  for (Py_ssize_t i = 0; i < size; ++i)
  {
    PyObject* entry = PySequence_GetItem(object, i);
    if (!entry)
    {
      PyErr_Clear();
      throw VRINAddon::WrongTypeException("The parameter \"%s\" must be either a Tuple or a List.",
                                          parameter);
    }
    try
    {
      if (!PyTuple_Check(entry) && !PyList_Check(entry))
        throw VRINAddon::WrongTypeException(
            "The parameter \"entry1\" must be either a Tuple or a List.");
      VRINAddon::Tuple tuple;
      const Py_ssize_t members = PySequence_Size(entry);
      // At most two texts are read, whatever the entry's size: three members fill first and second
      // and still give a count of 3, while a single member leaves second as it was made.
      for (Py_ssize_t m = 0; m < members && m < 2; ++m)
      {
        PyObject* member = PySequence_GetItem(entry, m);
        if (!member)
        {
          PyErr_Clear();
          break;
        }
        try
        {
          ConvertPythonString(m == 0 ? tuple.first : tuple.second, member, false,
                              m == 0 ? "entry0_2" : "entry1_2", methodText);
        }
        catch (...)
        {
          Py_DECREF(member);
          throw;
        }
        Py_DECREF(member);
      }
      tuple.count = static_cast<int>(members);
      destination.push_back(std::move(tuple));
    }
    catch (...)
    {
      Py_DECREF(entry);
      throw;
    }
    Py_DECREF(entry);
  }
}

namespace
{
// Each member of a tuple or list, with the script's list holding them.
template<class F>
void ForEachMember(PyObject* object, const char* parameter, F&& each)
{
  if (!PyTuple_Check(object) && !PyList_Check(object))
    throw VRINAddon::WrongTypeException("The parameter \"%s\" must be either a Tuple or a List.",
                                        parameter);
  // A plain list or tuple is read in place: no Python code runs while its
  // members are converted, so it cannot change under the loop.
  if (PyList_CheckExact(object) || PyTuple_CheckExact(object))
  {
    const bool list = PyList_CheckExact(object);
    // These macros lend their references, so nothing needs releasing here even when the callback
    // throws.
    const Py_ssize_t size = list ? PyList_GET_SIZE(object) : PyTuple_GET_SIZE(object);
    for (Py_ssize_t i = 0; i < size; ++i)
      each(list ? PyList_GET_ITEM(object, i) : PyTuple_GET_ITEM(object, i));
    return;
  }
  // Only subclasses of list and tuple get here. Their item access may be overridden in Python, so
  // each member is kept alive by a reference of its own until the callback is done with it.
  const Py_ssize_t size = PySequence_Size(object);
  for (Py_ssize_t i = 0; i < size; ++i)
  {
    PyObject* member = PySequence_GetItem(object, i);
    if (!member)
    {
      PyErr_Clear();
      throw VRINAddon::WrongTypeException("The parameter \"%s\" must be either a Tuple or a List.",
                                          parameter);
    }
    try
    {
      each(member);
    }
    catch (...)
    {
      Py_DECREF(member);
      throw;
    }
    Py_DECREF(member);
  }
}

VRINAddon::vringui::ListItem* FetchListItem(PyObject* member, const char* methodText)
{
  // A plain ListItem, as thousands of a list's items are, is told by its
  // type alone: that type is only ever made around a ListItem of that very
  // class, so neither the class texts nor the item itself are read.
  static BindingClassRecord* const plain = FindClassRecord(typeid(VRINAddon::vringui::ListItem));
  // The test is for the very same type object. An instance of a class that a script derives from
  // ListItem has another type, fails it and takes the class-text way below.
  if (plain && Py_TYPE(member) == &plain->pythonType)
    return static_cast<VRINAddon::vringui::ListItem*>(
        reinterpret_cast<PyBoundInstance*>(member)->apiObject);
  VRINAddon::AddonClass* api = FetchBoundObjectByClassText(member, "p.VRINAddon::vringui::ListItem",
                                                           "VRINAddon::vringui::", methodText);
  // An exact class match avoids the dearer dynamic_cast, which is left for derived classes and
  // gives null for unrelated ones. The null test comes first because typeid on a dereferenced null
  // pointer throws.
  if (api && typeid(*api) == typeid(VRINAddon::vringui::ListItem))
    return static_cast<VRINAddon::vringui::ListItem*>(api);
  return dynamic_cast<VRINAddon::vringui::ListItem*>(api);
}
} // namespace

void ConvertListEntries(std::vector<VRINAddon::vringui::StringOrListItem>& destination,
                        PyObject* object, const char* parameter, const char* methodText)
{
  destination.clear();
  // One allocation serves the whole list. Any other kind of object skips it and is refused by
  // ForEachMember just below.
  if (PyTuple_Check(object) || PyList_Check(object))
    destination.reserve(static_cast<size_t>(PySequence_Size(object)));
  ForEachMember(object, parameter, [&](PyObject* member) {
    // Filled in place; a failed conversion fails the whole call.
    VRINAddon::vringui::StringOrListItem& entry = destination.emplace_back();
    // Texts are told apart first: a list of thousands of items would
    // otherwise throw once per item on the way to its item.
    if (PyUnicode_Check(member) || PyBytes_Check(member) || member == Py_None)
    {
      ConvertPythonString(entry.Former(), member, false, "entry0_2", methodText);
    }
    else
    {
      try
      {
        entry = FetchListItem(member, methodText);
      }
      catch (const VRINAddon::WrongTypeException&)
      {
        // Replaces the fetch's own error with one that names both accepted kinds; exceptions of
        // other types pass through unchanged.
        throw VRINAddon::WrongTypeException("Failed to convert to input type to either a "
                                            "std::string or a p.VRINAddon::vringui::ListItem");
      }
    }
  });
}

void ConvertStaticItems(std::vector<VRINAddon::vringui::ListItem*>& destination, PyObject* object,
                        const char* parameter, const char* methodText)
{
  destination.clear();
  ForEachMember(object, parameter, [&](PyObject* member) {
    if (member == Py_None)
      throw VRINAddon::WrongTypeException("The parameter \"%s\" holds None, not a ListItem",
                                          parameter);
    // The pointers go in by the script's order, with no reference taken here.
    destination.push_back(FetchListItem(member, methodText));
  });
}

PyObject* IntsResult(const std::vector<int>& values)
{
  PyObject* list = PyList_New(0);
  for (int value : values)
  {
    // After a failed PyList_New no item is made, so the branch below handles that case as well;
    // the X forms of DECREF accept null.
    PyObject* item = list ? PyLong_FromLong(value) : nullptr;
    if (!item || PyList_Append(list, item) < 0)
    {
      Py_XDECREF(item);
      Py_XDECREF(list);
      return nullptr;
    }
    // PyList_Append took a reference of its own, so the one from PyLong_FromLong is given up.
    Py_DECREF(item);
  }
  return list;
}

} // namespace PythonBindings
