#pragma once

#include "scripting/bindings/PythonBindings.h"

namespace PythonBindings
{

// Equality of vringui.Action: with another action, field by field; with
// anything else, the action's id compared as Python compares it. Any other
// comparison is not defined.
PyObject* CompareActions(PyObject* self, PyObject* other, int op);

} // namespace PythonBindings
