/*
 * Builds a small Python module with the C API and places it in the interpreter's module
 * dictionary. Registration hands InitVrin to the script module list; once that has run, a script's
 * import finds the module, its constants and the two functions of the method table.
 */
#include "VrinTestModule.h"

#include "application/lib/ApplicationMessenger.h"
#include "core/Log.h"
#include "scripting/ScriptModules.h"

#define PY_SSIZE_T_CLEAN
#include <Python.h>

namespace
{
PyObject* Log(PyObject*, PyObject* args)
{
  const char* text = nullptr;
  int level = LOGDEBUG;
  if (!PyArg_ParseTuple(args, "s|i", &text, &level))
    return nullptr;
  CLog::Log(level, "%s", text);
  Py_RETURN_NONE;
}

PyObject* WaitForMain(PyObject*, PyObject*)
{
  int result = 0;
  // The interpreter lock is given up during the wait, so other Python threads can run; no Python
  // object may be touched until it is taken back.
  Py_BEGIN_ALLOW_THREADS result = MIVO::MESSAGING::CAppMessenger::Get().SendMsg(
      MIVO::MESSAGING::AppMsgMaskApplication + 0x7F);
  Py_END_ALLOW_THREADS return PyLong_FromLong(result);
}

PyMethodDef methods[] = {
    {"log", Log, METH_VARARGS, nullptr},
    {"waitForMain", WaitForMain, METH_NOARGS, nullptr},
    {nullptr, nullptr, 0, nullptr},
};

PyModuleDef definition = {
    PyModuleDef_HEAD_INIT, "vrin", nullptr, -1, methods, nullptr, nullptr, nullptr, nullptr};

void InitVrin()
{
  PyObject* module = PyModule_Create(&definition);
  if (!module)
    return;
  PyModule_AddIntConstant(module, "LOGDEBUG", LOGDEBUG);
  PyModule_AddIntConstant(module, "LOGINFO", LOGINFO);
  PyModule_AddIntConstant(module, "LOGWARNING", LOGWARNING);
  PyModule_AddIntConstant(module, "LOGERROR", LOGERROR);
  PyModule_AddIntConstant(module, "LOGFATAL", LOGFATAL);
  PyObject_SetAttrString(module, "abortRequested", Py_False);
  PyDict_SetItemString(PyImport_GetModuleDict(), "vrin", module);
  // The module dictionary holds its own reference by now, so the one from PyModule_Create is
  // released.
  Py_DECREF(module);
}
} // namespace

void RegisterVrinTestModule()
{
  RegisterScriptModule("vrin", &InitVrin);
}

void UnregisterVrinTestModule()
{
  UnregisterScriptModule("vrin");
}
