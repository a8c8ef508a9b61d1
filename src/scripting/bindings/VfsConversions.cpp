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

PyObject* BytesResult(const std::string& bytes)
{
  return PyBytes_FromStringAndSize(bytes.data(), static_cast<Py_ssize_t>(bytes.size()));
}

PyObject* ByteArrayResult(const VrinCommons::Buffer& buffer)
{
  return PyByteArray_FromStringAndSize(buffer.remaining() ? buffer.curPosition() : "",
                                       static_cast<Py_ssize_t>(buffer.remaining()));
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
