#pragma once

// CPython's C API as the program's sources use it. The runtime is not linked:
// src/scripting/LazyPython.cpp opens it as the first script starts, so an
// idle program keeps none of its relocated pages. The API's functions are
// forwarded there under their own names; the few data objects the sources
// reach (the singletons, the built-in types and exceptions) are read through
// the opened library here instead of by address at link time.

#define PY_SSIZE_T_CLEAN
#include <Python.h>

namespace LazyPython
{
// The address of the runtime's data object `name`; opens the runtime first.
// Null (with an ERROR line) when it cannot be opened.
void* Data(const char* name);
// Opens the runtime now; false when it cannot be opened.
bool Open();

template<typename T>
T& Object(const char* name)
{
  return *static_cast<T*>(Data(name));
}
} // namespace LazyPython

// Each reached once per use site: resolved once, then a load.
#define PEMTAR_PYTHON_DATA(type, name)                                                             \
  ([]() -> type& {                                                                                 \
    static type* const object = &LazyPython::Object<type>(#name);                                  \
    return *object;                                                                                \
  }())

// The runtime's own address of function `name`, where a slot it filled is
// compared with it (the program's `name` is a forwarder).
#define PEMTAR_PYTHON_FUNCTION(name)                                                               \
  ([]() {                                                                                          \
    static const auto function = reinterpret_cast<decltype(&name)>(LazyPython::Data(#name));       \
    return function;                                                                               \
  }())

#define _Py_NoneStruct PEMTAR_PYTHON_DATA(PyObject, _Py_NoneStruct)
#define _Py_TrueStruct PEMTAR_PYTHON_DATA(PyLongObject, _Py_TrueStruct)
#define _Py_FalseStruct PEMTAR_PYTHON_DATA(PyLongObject, _Py_FalseStruct)
#define _Py_NotImplementedStruct PEMTAR_PYTHON_DATA(PyObject, _Py_NotImplementedStruct)
#define PyByteArray_Type PEMTAR_PYTHON_DATA(PyTypeObject, PyByteArray_Type)
#define PyFloat_Type PEMTAR_PYTHON_DATA(PyTypeObject, PyFloat_Type)
#define PyList_Type PEMTAR_PYTHON_DATA(PyTypeObject, PyList_Type)
#define PyLong_Type PEMTAR_PYTHON_DATA(PyTypeObject, PyLong_Type)
#define PyTuple_Type PEMTAR_PYTHON_DATA(PyTypeObject, PyTuple_Type)
#define PyType_Type PEMTAR_PYTHON_DATA(PyTypeObject, PyType_Type)
#define PyUnicode_Type PEMTAR_PYTHON_DATA(PyTypeObject, PyUnicode_Type)
#define PyExc_OSError PEMTAR_PYTHON_DATA(PyObject*, PyExc_OSError)
#define PyExc_RuntimeError PEMTAR_PYTHON_DATA(PyObject*, PyExc_RuntimeError)
#define PyExc_SystemExit PEMTAR_PYTHON_DATA(PyObject*, PyExc_SystemExit)
#define PyExc_TypeError PEMTAR_PYTHON_DATA(PyObject*, PyExc_TypeError)
#define PyExc_ValueError PEMTAR_PYTHON_DATA(PyObject*, PyExc_ValueError)

namespace LazyPython
{
// The header's own forms read the empty string, and check the type, by
// address.
inline char* ByteArrayString(PyObject* object)
{
  PyByteArrayObject* self = reinterpret_cast<PyByteArrayObject*>(object);
  return Py_SIZE(self) ? self->ob_start : &PEMTAR_PYTHON_DATA(char, _PyByteArray_empty_string);
}
} // namespace LazyPython

#undef PyByteArray_AS_STRING
#define PyByteArray_AS_STRING(self) LazyPython::ByteArrayString(_PyObject_CAST(self))
#undef PyByteArray_GET_SIZE
#define PyByteArray_GET_SIZE(self) Py_SIZE(_PyObject_CAST(self))
