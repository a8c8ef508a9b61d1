/*
 * Splits text in one pass over its characters, with one flag for an open quote and one for a word
 * that has begun, perhaps still without characters.
 */
#include "core/QuotedWords.h"

std::vector<std::string> SplitQuotedWords(const std::string& text, const std::string& blanks)
{
  std::vector<std::string> words;
  std::string word;
  bool quoted = false;
  bool inWord = false;
  for (const char c : text)
  {
    if (c == '"')
    {
      quoted = !quoted;
      inWord = true;
      continue;
    }
    if (!quoted && blanks.find(c) != std::string::npos)
    {
      if (inWord)
        words.push_back(word);
      word.clear();
      inWord = false;
      continue;
    }
    word += c;
    inWord = true;
  }
  // A quote left open still yields its word here.
  if (inWord)
    words.push_back(word);
  return words;
}
