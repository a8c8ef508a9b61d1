/*
 * Copies the bytes into a new Python bytearray, so the vector may go afterwards; an empty vector
 * gives an empty bytearray.
 */
#include "scripting/bindings/CaptureConversion.h"

#include "scripting/bindings/PythonBindings.h"

namespace PythonBindings
{

PyObject* ByteArrayResult(const std::vector<std::uint8_t>& bytes)
{
  return PyByteArray_FromStringAndSize(reinterpret_cast<const char*>(bytes.data()),
                                       static_cast<Py_ssize_t>(bytes.size()));
}

} // namespace PythonBindings
