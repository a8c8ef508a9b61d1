/*
 * Compares two controls by unwrapping each to its C++ object and letting Python's rich-compare
 * macro apply the operator to their ids.
 */
#include "scripting/bindings/ControlCompare.h"

#include "core/Log.h"
#include "scripting/lib/Control.h"

namespace PythonBindings
{

PyObject* CompareControls(PyObject* first, PyObject* second, int op)
{
  int left = 0;
  int right = 0;
  try
  {
    const char* text = "compare on VRINAddon::vringui::Control";
    auto* a = dynamic_cast<VRINAddon::vringui::Control*>(FetchBoundObjectByClassText(
        first, "p.VRINAddon::vringui::Control", "VRINAddon::vringui::", text));
    auto* b = dynamic_cast<VRINAddon::vringui::Control*>(FetchBoundObjectByClassText(
        second, "p.VRINAddon::vringui::Control", "VRINAddon::vringui::", text));
    // A null on either side hands the decision back to Python, which may try the other operand's
    // comparison.
    if (!a || !b)
      Py_RETURN_NOTIMPLEMENTED;
    left = a->getId();
    right = b->getId();
  }
  catch (const VRINAddon::WrongTypeException& e)
  {
    CLog::Log(LOGERROR, "EXCEPTION: %s", e.GetMessage());
    PyErr_SetString(PyExc_RuntimeError, e.GetMessage());
    return nullptr;
  }
  // Ids 5 and 9, for example, give True for < and !=, False for == and >=.
  Py_RETURN_RICHCOMPARE(left, right, op);
}

} // namespace PythonBindings
