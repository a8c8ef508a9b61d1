#include "scripting/bindings/VfsConversions.h"

namespace PythonBindings
{

void ConvertWriteBuffer(VrinCommons::Buffer& destination, PyObject* object, const char* parameter,
                        const char* methodText)
{
  const char* bytes = nullptr;
  Py_ssize_t size = 0;
  if (PyBytes_Check(object))
  {
    bytes = PyBytes_AS_STRING(object);
    size = PyBytes_GET_SIZE(object);
  }
  else if (PyByteArray_Check(object))
  {
    bytes = PyByteArray_AS_STRING(object);
    size = PyByteArray_GET_SIZE(object);
  }
  else
    throw VRINAddon::WrongTypeException(
        "argument \"%s\" for \"%s\" must be a string or a bytearray", parameter, methodText);
  destination.allocate(static_cast<size_t>(size));
  destination.put(bytes, static_cast<size_t>(size));
  destination.flip();
}

// Up to this count the bytes go straight into the object; beyond it the
// file's own buffer grows with what is found, so a large count on a short
// file does not reserve its size.
constexpr uint64_t DirectReadLimit = 16u << 20;

PyObject* ReadResult(VRINAddon::vrinvfs::File& file, unsigned long numBytes, bool byteArray)
{
  const uint64_t count = file.readCount(numBytes);
  if (count > DirectReadLimit)
  {
    const VrinCommons::Buffer buffer = file.readBytes(numBytes);
    const char* bytes = buffer.remaining() ? buffer.curPosition() : "";
    const auto size = static_cast<Py_ssize_t>(buffer.remaining());
    return byteArray ? PyByteArray_FromStringAndSize(bytes, size)
                     : PyBytes_FromStringAndSize(bytes, size);
  }
  const auto size = static_cast<Py_ssize_t>(count);
  PyObject* object = byteArray ? PyByteArray_FromStringAndSize(nullptr, size)
                               : PyBytes_FromStringAndSize(nullptr, size);
  if (!object)
    return nullptr;
  char* storage = byteArray ? PyByteArray_AS_STRING(object) : PyBytes_AS_STRING(object);
  Py_ssize_t got = 0;
  try
  {
    got = static_cast<Py_ssize_t>(file.readInto(storage, static_cast<size_t>(count)));
  }
  catch (...)
  {
    Py_DECREF(object);
    throw;
  }
  if (got == size)
    return object;
  if (byteArray)
    return PyByteArray_Resize(object, got) == 0 ? object : (Py_DECREF(object), nullptr);
  return _PyBytes_Resize(&object, got) == 0 ? object : nullptr;
}

namespace
{
PyObject* TextList(const std::vector<std::string>& texts)
{
  PyObject* list = PyList_New(static_cast<Py_ssize_t>(texts.size()));
  for (size_t i = 0; list && i < texts.size(); ++i)
  {
    PyObject* text = TextResult(texts[i]);
    if (!text)
    {
      Py_DECREF(list);
      return nullptr;
    }
    PyList_SET_ITEM(list, static_cast<Py_ssize_t>(i), text);
  }
  return list;
}
} // namespace

PyObject*
FoldersAndFilesResult(const std::pair<std::vector<std::string>, std::vector<std::string>>& listing)
{
  PyObject* folders = TextList(listing.first);
  PyObject* files = folders ? TextList(listing.second) : nullptr;
  PyObject* pair = files ? PyTuple_New(2) : nullptr;
  if (!pair)
  {
    Py_XDECREF(folders);
    Py_XDECREF(files);
    return nullptr;
  }
  PyTuple_SET_ITEM(pair, 0, folders);
  PyTuple_SET_ITEM(pair, 1, files);
  return pair;
}

} // namespace PythonBindings
