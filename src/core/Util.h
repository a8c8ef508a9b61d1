#pragma once

#include <string>
#include <vector>

// Static utility operations shared across the system.
class CUtil
{
public:
  // ---- Built-in command strings (UtilCommands.cpp) ----
  // Splits "Name(param, param, ...)" into the name, trimmed and without a
  // leading "vrin." (any case), and its parameters. Without a bracket pair
  // the whole text is the name and there are no parameters. Any thread.
  static void SplitExecFunction(const std::string& execString, std::string& function,
                                std::vector<std::string>& parameters);
  // Splits a comma-separated parameter list; parameters is cleared first.
  // Commas inside double quotes or brackets do not split; blanks around a
  // parameter go; \" and \\ are escapes; enclosing quotes, and the quotes
  // of name="value", are removed. An empty text gives no parameter, a
  // trailing comma a last, empty one.
  static void SplitParams(const std::string& paramString, std::vector<std::string>& parameters);
  // ---- end of built-in command strings ----
};
