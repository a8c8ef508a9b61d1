#pragma once

#include "paths/URL.h"
#include "paths/UrlOptions.h"

#include <string>

// The base of the library URLs (musicdb://, videodb://): the parsed URL,
// its media type word and a validity flag, with the URL's options. The
// derived class decides which paths are valid.
class CDbUrl : public CUrlOptions
{
public:
  CDbUrl() = default;
  ~CDbUrl() override = default;

  bool IsValid() const { return m_valid; }
  const std::string& GetType() const { return m_type; }

  // Forgets the URL, its type and options.
  void Reset();
  // Reads a path and lets the derived class validate it; an invalid path
  // leaves the URL reset.
  bool FromString(const std::string& dbUrl);

protected:
  // Validates m_url and sets m_type; true when the path is one of this
  // library's.
  virtual bool parse() = 0;

  CURL m_url;
  std::string m_type;

private:
  bool m_valid = false;
};
