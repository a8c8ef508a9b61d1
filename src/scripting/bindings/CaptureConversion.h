#pragma once

#include <cstdint>
#include <vector>

// As Python.h declares it; the header itself stays out of library headers.
typedef struct _object PyObject;

namespace PythonBindings
{
// A new bytearray of the pixels; null with the Python error set.
PyObject* ByteArrayResult(const std::vector<std::uint8_t>& bytes);
} // namespace PythonBindings
