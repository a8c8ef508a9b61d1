#pragma once

#include <cstddef>

// Ratcliff/Obershelp similarity of two byte strings, case-sensitive: twice the
// matching characters over the sum of the lengths. 1.0 when both are empty, 0.0
// when exactly one is. A null pointer counts as an empty string.
double fstrcmp(const char* a, const char* b);

// The matching characters behind fstrcmp: the longest common run (the first one
// when start positions in a, then in b, are tried in order), plus the matches
// between the parts before it and between the parts after it.
size_t SimilarCharacterCount(const char* a, size_t lengthA, const char* b, size_t lengthB);
