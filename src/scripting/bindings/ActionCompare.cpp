/*
 * Implements == for actions on the Python side: both operands are unwrapped through one class
 * record and compared in C++, while an operand of another type is left to Python's own comparison
 * with the id.
 */
#include "scripting/bindings/ActionCompare.h"

#include "scripting/lib/Action.h"

namespace PythonBindings
{

PyObject* CompareActions(PyObject* self, PyObject* other, int op)
{
  if (op != Py_EQ)
    Py_RETURN_NOTIMPLEMENTED;
  try
  {
    const char* expected = "VRINAddon::vringui::Action";
    BindingClassRecord* record = FindClassRecord(typeid(VRINAddon::vringui::Action));
    if (!record)
      Py_RETURN_NOTIMPLEMENTED;
    auto* mine = static_cast<VRINAddon::vringui::Action*>(
        FetchBoundObject(self, record, "rcmp", expected));
    if (!mine)
      Py_RETURN_NOTIMPLEMENTED;
    if (!PyObject_TypeCheck(other, &record->pythonType))
    {
      // A temporary int lets the other object's equality decide, so an action with id 7 equals
      // both 7 and 7.0.
      PyObject* id = PyLong_FromLong(mine->id);
      if (!id)
        return nullptr;
      PyObject* result = PyObject_RichCompare(id, other, Py_EQ);
      Py_DECREF(id);
      return result;
    }
    auto* theirs = static_cast<VRINAddon::vringui::Action*>(
        FetchBoundObject(other, record, "rcmp", expected));
    // Both amounts and the repeat value must match exactly; an other side that unwraps to null
    // gives False.
    const bool equal = theirs && mine->id == theirs->id && mine->buttonCode == theirs->buttonCode &&
                       mine->fAmount1 == theirs->fAmount1 && mine->fAmount2 == theirs->fAmount2 &&
                       mine->fRepeat == theirs->fRepeat && mine->strAction == theirs->strAction;
    return PyBool_FromLong(equal ? 1 : 0);
  }
  catch (...)
  {
    return TranslateException("rcmp");
  }
}

} // namespace PythonBindings
