/*
 * Converts a playable item given as text, replacing a type refusal with one message that names
 * both forms; an embedded null still raises ValueException.
 */
#include "scripting/bindings/PlayItemConversion.h"

#include "scripting/bindings/PythonBindings.h"

namespace PythonBindings
{

void ConvertPlayItem(std::string& destination, PyObject* object, const char* parameter,
                     const char* methodText)
{
  try
  {
    ConvertPythonString(destination, object, false, parameter, methodText);
  }
  catch (const VRINAddon::WrongTypeException&)
  {
    throw VRINAddon::WrongTypeException(
        "Failed to convert to input type to either a std::string or a p.PlayList");
  }
}

} // namespace PythonBindings
