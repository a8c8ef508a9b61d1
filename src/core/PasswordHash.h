#pragma once

#include <string>

// The stored form of lock codes and passwords: a salted, slow hash
// (argon2id) that a short numeric code cannot be brute-forced from.
// Digests of older profiles and sources files (32 hexadecimal digits of an
// unsalted MD5) are still accepted, so that a code set before keeps working
// until it is rewritten. Neither codes nor stored forms are ever logged.
class CPasswordHash
{
public:
  struct Verification
  {
    bool matches = false;
    // The stored form is an old digest or weaker hash parameters: the
    // caller should store Create(entered) in its place.
    bool rewrite = false;
  };

  // The stored form of a code; "" for an empty code (no code set) and when
  // hashing fails (out of memory).
  static std::string Create(const std::string& code);

  // Whether entered is the code that stored was made from, in time that does
  // not depend on how much of it matched. An empty stored form matches
  // nothing: "no code set" is the caller's decision.
  static Verification Verify(const std::string& stored, const std::string& entered);

  // 32 hexadecimal digits, either case: a digest of the unsalted form.
  static bool IsLegacyDigest(const std::string& stored);
};
