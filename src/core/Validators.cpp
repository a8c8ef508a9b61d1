/*
 * Both checks leave the judgement of each numeric part to TextUtils::IsNaturalNumber, so a count
 * and a duration field agree on what a number is.
 */
#include "core/Validators.h"

#include "core/TextUtils.h"

#include <vector>

bool IsNaturalNumberInput(const std::string& input, void* /*data*/)
{
  return TextUtils::IsNaturalNumber(input);
}

bool IsDurationInput(const std::string& input, void* /*data*/)
{
  std::string trimmed = input;
  TextUtils::Trim(trimmed);
  if (TextUtils::EndsWithNoCase(trimmed, " min"))
  {
    // Four is the length of " min", so "90 min" leaves "90".
    trimmed.erase(trimmed.size() - 4);
    TextUtils::TrimRight(trimmed);
    return TextUtils::IsNaturalNumber(trimmed);
  }

  const std::vector<std::string> pieces = TextUtils::Split(input, ':');
  if (pieces.size() > 3)
    return false;
  for (const std::string& piece : pieces)
  {
    if (!TextUtils::IsNaturalNumber(piece))
      return false;
  }
  return true;
}
