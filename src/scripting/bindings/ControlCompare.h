#pragma once

#include "scripting/bindings/PythonBindings.h"

namespace PythonBindings
{

// The comparison of vringui.Control and the controls under it: by the
// controls' ids. An object that is no control is a RuntimeError.
PyObject* CompareControls(PyObject* first, PyObject* second, int op);

} // namespace PythonBindings
