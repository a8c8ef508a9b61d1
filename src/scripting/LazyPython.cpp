// CPython's runtime, opened as the first script starts instead of linked: its
// relocated data and symbol tables (2.4 MB) are not resident while no script
// runs. Opened globally, as a linked runtime is, so that the extension
// modules of lib-dynload find its symbols. LazyPythonForwarders.inl defines
// the entry points; the variadic ones are written here over their va_list
// forms.

#include "scripting/PythonApi.h"

#include "core/LazyLibrary.h"

#include <cstdarg>

namespace
{
CLazyLibrary& Python()
{
  static CLazyLibrary library(PEMTAR_PYTHON_LIBRARY, "Python", nullptr, RTLD_GLOBAL);
  return library;
}

// What a set-up step answers without the runtime: an error, never success.
PyStatus NoPythonStatus()
{
  PyStatus status{};
  status._type = static_cast<decltype(status._type)>(1);
  status.func = "Python";
  status.err_msg = "the Python runtime cannot be loaded";
  return status;
}
} // namespace

namespace LazyPython
{
void* Data(const char* name)
{
  return Python().Resolve<void*>(name);
}

bool Open()
{
  return Python().Open();
}
} // namespace LazyPython

#include "scripting/LazyPythonForwarders.inl"

extern "C" PyObject* PyErr_Format(PyObject* exception, const char* format, ...)
{
  va_list arguments;
  va_start(arguments, format);
  PyObject* result = PyErr_FormatV(exception, format, arguments);
  va_end(arguments);
  return result;
}

extern "C" int _PyArg_ParseTuple_SizeT(PyObject* arguments, const char* format, ...)
{
  va_list values;
  va_start(values, format);
  const int result = _PyArg_VaParse_SizeT(arguments, format, values);
  va_end(values);
  return result;
}

extern "C" int _PyArg_ParseTupleAndKeywords_SizeT(PyObject* arguments, PyObject* keywords,
                                                  const char* format, char** names, ...)
{
  va_list values;
  va_start(values, names);
  const int result = _PyArg_VaParseTupleAndKeywords_SizeT(arguments, keywords, format, names,
                                                          values);
  va_end(values);
  return result;
}

extern "C" PyObject* _Py_BuildValue_SizeT(const char* format, ...)
{
  va_list values;
  va_start(values, format);
  PyObject* result = _Py_VaBuildValue_SizeT(format, values);
  va_end(values);
  return result;
}

// As the runtime's own: the values built from the format are the arguments,
// a tuple as its items, anything else as the one argument.
extern "C" PyObject* _PyObject_CallMethod_SizeT(PyObject* object, const char* name,
                                                const char* format, ...)
{
  PyObject* callable = PyObject_GetAttrString(object, name);
  if (callable == nullptr)
    return nullptr;
  PyObject* arguments = nullptr;
  if (format != nullptr && *format != '\0')
  {
    va_list values;
    va_start(values, format);
    PyObject* built = _Py_VaBuildValue_SizeT(format, values);
    va_end(values);
    if (built != nullptr && !PyTuple_Check(built))
    {
      arguments = PyTuple_New(1);
      if (arguments != nullptr)
        PyTuple_SET_ITEM(arguments, 0, built);
      else
        Py_DECREF(built);
    }
    else
      arguments = built;
    if (arguments == nullptr)
    {
      Py_DECREF(callable);
      return nullptr;
    }
  }
  else
    arguments = PyTuple_New(0);
  PyObject* result = arguments != nullptr ? PyObject_Call(callable, arguments, nullptr) : nullptr;
  Py_XDECREF(arguments);
  Py_DECREF(callable);
  return result;
}

// The null-terminated arguments, as one tuple.
extern "C" PyObject* PyObject_CallFunctionObjArgs(PyObject* callable, ...)
{
  va_list values;
  va_start(values, callable);
  Py_ssize_t count = 0;
  while (va_arg(values, PyObject*) != nullptr)
    ++count;
  va_end(values);
  PyObject* arguments = PyTuple_New(count);
  if (arguments == nullptr)
    return nullptr;
  va_start(values, callable);
  for (Py_ssize_t i = 0; i < count; ++i)
  {
    PyObject* value = va_arg(values, PyObject*);
    Py_INCREF(value);
    PyTuple_SET_ITEM(arguments, i, value);
  }
  va_end(values);
  PyObject* result = PyObject_Call(callable, arguments, nullptr);
  Py_DECREF(arguments);
  return result;
}
