#pragma once

#include <string>

// The receiver's RSA key: senders encrypt each stream's AES key with its
// public half. Made once per profile (2048 bits) and kept readable by the
// user alone; no key ships with the program.
namespace AIRTUNES
{

// The PEM text (PKCS #1) of the key in the file, made and stored there
// first when the file is absent or unreadable. Empty when no key can be had.
std::string LoadOrCreateKey(const std::string& file);

} // namespace AIRTUNES
