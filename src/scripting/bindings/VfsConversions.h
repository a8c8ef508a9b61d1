#pragma once

#include "scripting/bindings/PythonBindings.h"
#include "scripting/lib/Buffer.h"
#include "scripting/lib/File.h"

#include <string>
#include <utility>
#include <vector>

// The byte and listing values of the file module, between Python and the
// API's records.
namespace PythonBindings
{

// bytes or a bytearray (or a subclass), copied; a str is refused, not
// silently encoded: WrongTypeException.
void ConvertWriteBuffer(VrinCommons::Buffer& destination, PyObject* object, const char* parameter,
                        const char* methodText);
// A read as bytes or a bytearray, made straight into the Python object
// (null with the Python error set); OwnedResult hands it on.
PyObject* ReadResult(VRINAddon::vrinvfs::File& file, unsigned long numBytes, bool byteArray);
inline PyObject* OwnedResult(PyObject* object)
{
  return object;
}
// A tuple of two lists of str: (folders, files).
PyObject*
FoldersAndFilesResult(const std::pair<std::vector<std::string>, std::vector<std::string>>& listing);

} // namespace PythonBindings
