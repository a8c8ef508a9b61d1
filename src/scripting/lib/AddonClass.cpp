#include "scripting/lib/AddonClass.h"

#include <cstdarg>

namespace VRINAddon
{

WrongTypeException::WrongTypeException(const char* format, ...)
    : VrinCommons::Exception("WrongTypeException")
{
  va_list args;
  va_start(args, format);
  SetMessage(format, args);
  va_end(args);
}

} // namespace VRINAddon
