#pragma once

#include <string>
#include <vector>

// The words of a command line, split at any of the blanks; double quotes
// group blanks into a word and are removed, so "" is an empty word.
std::vector<std::string> SplitQuotedWords(const std::string& text, const std::string& blanks);
