#pragma once

#include <string>

// Standard alphabet and padding; the encoding carries no line breaks.
class Base64Codec
{
public:
  // Both leave output as it was when input is absent or empty.
  static void Encode(const char* input, unsigned length, std::string& output);
  static std::string Encode(const char* input, unsigned length);
  // Stops at the first '='; never rejects input.
  static void Decode(const char* input, unsigned length, std::string& output);
  static std::string Decode(const char* input, unsigned length);
};
