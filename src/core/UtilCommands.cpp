#include "core/Util.h"

#include "core/Log.h"
#include "core/TextUtils.h"

namespace
{
// Removes enclosing quotes, or the quotes around the value of name="value".
void Unquote(std::string& param)
{
  if (param.size() > 1 && param.front() == '"' && param.back() == '"')
  {
    param.erase(param.size() - 1);
    param.erase(0, 1);
    return;
  }
  if (param.size() > 3 && param.back() == '"')
  {
    const size_t quote = param.find('"');
    if (quote > 1 && quote < param.size() - 1 && param[quote - 1] == '=')
    {
      param.erase(param.size() - 1);
      param.erase(quote, 1);
    }
  }
}

void CutTrailingBlanks(std::string& param, size_t blankPos)
{
  if (blankPos != 0)
    param.erase(blankPos);
}
} // namespace

void CUtil::SplitExecFunction(const std::string& execString, std::string& function,
                              std::vector<std::string>& parameters)
{
  std::string paramString;
  const size_t open = execString.find('(');
  const size_t close = execString.rfind(')');
  // A ")" before the first "(" closes nothing.
  if (open != std::string::npos && close != std::string::npos && close > open)
  {
    paramString = execString.substr(open + 1, close - open - 1);
    function = execString.substr(0, open);
  }
  else
  {
    function = execString;
  }

  TextUtils::Trim(function);
  if (TextUtils::StartsWithNoCase(function, "vrin."))
    function.erase(0, 5);

  SplitParams(paramString, parameters);
}

void CUtil::SplitParams(const std::string& paramString, std::vector<std::string>& parameters)
{
  parameters.clear();

  bool inQuotes = false;
  bool lastEscaped = false;
  int depth = 0;
  // Where trailing blanks of the parameter begin; 0 while there are none.
  size_t blankPos = 0;
  std::string param;

  for (size_t pos = 0; pos < paramString.size(); ++pos)
  {
    const char ch = paramString[pos];
    const bool escaped = pos > 0 && paramString[pos - 1] == '\\' && !lastEscaped;
    lastEscaped = escaped;

    if (inQuotes)
    {
      if (ch == '"' && !escaped)
        inQuotes = false;
    }
    else
    {
      if (ch == '"' && !escaped)
        inQuotes = true;
      if (ch == ')')
      {
        if (depth > 0)
          --depth;
      }
      else if (ch == '(')
      {
        ++depth;
      }
      else if (ch == ',' && depth == 0)
      {
        CutTrailingBlanks(param, blankPos);
        Unquote(param);
        parameters.push_back(param);
        param.clear();
        blankPos = 0;
        continue;
      }
    }

    // The escaping backslash is always the parameter's last character.
    if (escaped && (ch == '"' || ch == '\\') && !param.empty())
    {
      param.back() = ch;
      continue;
    }

    if (ch == ' ' && !inQuotes)
    {
      if (param.empty())
        continue;
      if (blankPos == 0)
        blankPos = param.size();
      param += ch;
      continue;
    }

    blankPos = 0;
    param += ch;
  }

  if (depth > 0 || inQuotes)
    CLog::Log(LOGWARNING, "%s(%s) - end of string while searching for ) or \"",
              "CUtil::SplitParams", paramString.c_str());

  CutTrailingBlanks(param, blankPos);
  Unquote(param);
  if (!param.empty() || !parameters.empty())
    parameters.push_back(param);
}
