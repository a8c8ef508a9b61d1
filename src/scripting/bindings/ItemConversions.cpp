/*
 * Turns nested Python values into the C++ structures of list items and plug-in listings. The
 * container converters clear their destination, walk the dictionary, list or tuple, and pass each
 * text to ConvertPythonString, directly or through ConvertNumberOrString. Where several shapes are
 * allowed, a text is tried first and WrongTypeException means "try the next shape". Other
 * exceptions, such as the ValueException for an embedded null, go straight to the caller.
 */
#include "scripting/bindings/ItemConversions.h"

#include "scripting/bindings/PythonBindings.h"

#include <algorithm>

namespace PythonBindings
{

namespace
{
// A Python bool is an int subclass, so True passes and later becomes the text "True".
bool IsNumber(PyObject* object)
{
  return PyLong_Check(object) || PyFloat_Check(object);
}

// The members of a list or tuple, each holding a reference, so that Python
// code a conversion runs cannot free one under it.
class CSequence
{
public:
  CSequence(PyObject* object, const char* parameter)
  {
    // Checked first because PySequence_Fast takes any iterable: a str would be split into its
    // characters.
    if (!PyList_Check(object) && !PyTuple_Check(object))
      throw VRINAddon::WrongTypeException("The parameter \"%s\" must be either a Tuple or a List.",
                                          parameter);
    m_fast = PySequence_Fast(object, "");
    if (!m_fast)
    {
      // The failure travels on as a C++ exception, so no Python error may stay pending beside it.
      PyErr_Clear();
      throw VRINAddon::WrongTypeException("The parameter \"%s\" must be either a Tuple or a List.",
                                          parameter);
    }
  }
  ~CSequence() { Py_DECREF(m_fast); }
  // A copy would drop the same reference twice.
  CSequence(const CSequence&) = delete;
  CSequence& operator=(const CSequence&) = delete;

  Py_ssize_t Size() const { return PySequence_Fast_GET_SIZE(m_fast); }
  // The reference is borrowed and the index unchecked: i must be below Size().
  PyObject* At(Py_ssize_t i) const { return PySequence_Fast_GET_ITEM(m_fast, i); }

private:
  PyObject* m_fast = nullptr;
};

// A list or tuple of up to two members: the first a text, the second a text
// (numbers too when secondNumbers).
VRINAddon::Tuple TupleOf(PyObject* object, const char* parameter, const char* firstName,
                         const char* secondName, bool secondNumbers, const char* methodText)
{
  // count tells the reader how many members are valid: () gives 0, ("a",) gives 1, and ("a", "b",
  // "c") gives 2 with the third ignored.
  CSequence members(object, parameter);
  VRINAddon::Tuple tuple;
  if (members.Size() > 0)
  {
    ConvertPythonString(tuple.first, members.At(0), false, firstName, methodText);
    tuple.count = 1;
  }
  if (members.Size() > 1)
  {
    if (secondNumbers)
      ConvertNumberOrString(tuple.second, members.At(1), secondName, methodText);
    else
      ConvertPythonString(tuple.second, members.At(1), false, secondName, methodText);
    tuple.count = 2;
  }
  return tuple;
}

// 7 becomes the text "7" and ("a", 7) the pair "a", "7". None converts as an empty text, so it
// does not reach the pair form.
VRINAddon::vringui::InfoLabelStringOrTuple InfoListEntry(PyObject* object, const char* methodText)
{
  VRINAddon::vringui::InfoLabelStringOrTuple entry;
  try
  {
    std::string text;
    ConvertNumberOrString(text, object, "entry0_3", methodText);
    entry = text;
    return entry;
  }
  catch (const VRINAddon::WrongTypeException&)
  {}
  try
  {
    entry = TupleOf(object, "entry1_3", "entry0_4", "entry1_4", true, methodText);
  }
  catch (const VRINAddon::WrongTypeException&)
  {
    throw VRINAddon::WrongTypeException("Failed to convert to input type to either a std::string "
                                        "or a Tuple<(VRINAddon::String,VRINAddon::StringOrInt)>");
  }
  return entry;
}

// A scalar gives one text; ["a", ("b", 2)] gives a list of the text "a" and the pair "b", "2".
VRINAddon::vringui::InfoLabelValue InfoValue(PyObject* object, const char* methodText)
{
  VRINAddon::vringui::InfoLabelValue value;
  try
  {
    std::string text;
    ConvertNumberOrString(text, object, "entry0_1", methodText);
    value = text;
    return value;
  }
  catch (const VRINAddon::WrongTypeException&)
  {}
  try
  {
    CSequence members(object, "entry1_1");
    std::vector<VRINAddon::vringui::InfoLabelStringOrTuple> list;
    for (Py_ssize_t i = 0; i < members.Size(); ++i)
      list.push_back(InfoListEntry(members.At(i), methodText));
    value = list;
  }
  catch (const VRINAddon::WrongTypeException&)
  {
    // Replaces the message of the entry that failed, so a wrong member deep in the list is
    // reported as this general refusal.
    throw VRINAddon::WrongTypeException(
        "Failed to convert to input type to either a std::string or a "
        "std::vector<(VRINAddon::vringui::InfoLabelStringOrTuple)>");
  }
  return value;
}
} // namespace

void ConvertNumberOrString(std::string& destination, PyObject* object, const char* parameter,
                           const char* methodText)
{
  // Only numbers go through str(): a list or other object is refused, not turned into its printed
  // form. A null object skips the number test and gives an empty text.
  ConvertPythonString(destination, object, object && IsNumber(object), parameter, methodText);
}

void ConvertTextMap(VRINAddon::vringui::TextMap& destination, PyObject* object,
                    const char* parameter, const char* methodText)
{
  destination.clear();
  // Anything but a dictionary is an empty one.
  if (!PyDict_Check(object))
    return;
  PyObject* key = nullptr;
  PyObject* value = nullptr;
  Py_ssize_t position = 0;
  while (PyDict_Next(object, &position, &key, &value))
  {
    std::string keyText;
    std::string valueText;
    ConvertPythonString(keyText, key, false, parameter, methodText);
    ConvertNumberOrString(valueText, value, "value", methodText);
    // Different keys can give the same text, such as "a" and b"a"; the one later in the
    // dictionary's order wins.
    destination[keyText] = valueText;
  }
}

void ConvertInfoLabels(VRINAddon::vringui::InfoLabelDict& destination, PyObject* object,
                       const char* parameter, const char* methodText)
{
  destination.clear();
  // As in ConvertTextMap, anything but a dictionary leaves the destination empty without an error.
  if (!PyDict_Check(object))
    return;
  PyObject* key = nullptr;
  PyObject* value = nullptr;
  Py_ssize_t position = 0;
  while (PyDict_Next(object, &position, &key, &value))
  {
    std::string keyText;
    ConvertPythonString(keyText, key, false, parameter, methodText);
    destination[keyText] = InfoValue(value, methodText);
  }
}

void ConvertTuples(std::vector<VRINAddon::Tuple>& destination, PyObject* object,
                   const char* parameter, const char* methodText)
{
  destination.clear();
  // Here a wrong container is an error, unlike in the dictionary converters. An entry that fails
  // ends the whole conversion.
  CSequence entries(object, parameter);
  for (Py_ssize_t i = 0; i < entries.Size(); ++i)
    destination.push_back(
        TupleOf(entries.At(i), "entry1", "entry0_2", "entry1_2", false, methodText));
}

void ConvertDirectoryEntries(std::vector<VRINAddon::vrinplugin::DirectoryEntry>& destination,
                             PyObject* object, const char* parameter, const char* methodText)
{
  destination.clear();
  CSequence entries(object, parameter);
  for (Py_ssize_t i = 0; i < entries.Size(); ++i)
  {
    CSequence members(entries.At(i), "entry1");
    VRINAddon::vrinplugin::DirectoryEntry entry;
    // Members past the third are ignored; count records which fields the script gave, and the
    // others keep their defaults.
    entry.count = static_cast<int>(std::min<Py_ssize_t>(members.Size(), 3));
    if (entry.count > 0)
      ConvertPythonString(entry.url, members.At(0), false, "entry0_2", methodText);
    // None gives a null item, while an object of another class throws.
    if (entry.count > 1)
      entry.listitem = dynamic_cast<VRINAddon::vringui::ListItem*>(FetchBoundObjectByClassText(
          members.At(1), "p.VRINAddon::vringui::ListItem", "VRINAddon::vrinplugin::", methodText));
    if (entry.count > 2)
    {
      const long folder = PyLong_AsLong(members.At(2));
      // -1 is also a valid number, so only a pending Python error marks a failure. True counts as
      // 1 and so as a folder.
      if (folder == -1 && PyErr_Occurred())
      {
        PyErr_Clear();
        throw VRINAddon::WrongTypeException("The isFolder member of an entry of \"%s\" must be "
                                            "an integer",
                                            parameter);
      }
      entry.isFolder = folder != 0;
    }
    destination.push_back(std::move(entry));
  }
}

} // namespace PythonBindings
