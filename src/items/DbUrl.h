#pragma once

#include "paths/URL.h"
#include "paths/UrlOptions.h"

#include <string>

// The base of the library URLs (musicdb://, videodb://): the parsed URL,
// its media type word and a validity flag, with the URL's options. The
// derived class decides which paths are valid and which options it keeps;
// every option change is written back into the URL's option string.
class CDbUrl : public CUrlOptions
{
public:
  CDbUrl() = default;
  ~CDbUrl() override = default;
  CDbUrl(const CDbUrl&) = default;
  CDbUrl& operator=(const CDbUrl&) = default;

  bool IsValid() const { return m_valid; }
  const std::string& GetType() const { return m_type; }

  // Forgets the URL, its type and options.
  void Reset();
  // Reads a path and lets the derived class validate it; an invalid path
  // leaves the URL reset.
  bool FromString(const std::string& dbUrl);
  // The whole URL when valid, else "".
  std::string ToString() const;
  // Appends to the URL's file name; nothing for an invalid URL or "".
  void AppendPath(const std::string& subPath);

  using CUrlOptions::AddOptions;
  void AddOption(const std::string& key, bool value) override;
  void AddOption(const std::string& key, double value) override;
  void AddOption(const std::string& key, float value) override;
  void AddOption(const std::string& key, int value) override;
  void AddOption(const std::string& key, const std::string& value) override;
  void AddOption(const std::string& key, const char* value) override;
  // Each option goes through the string AddOption, so it is validated.
  void AddOptions(const std::string& options) override;
  void RemoveOption(const std::string& key) override;

protected:
  // Validates m_url and sets m_type; true when the path is one of this
  // library's.
  virtual bool parse() = 0;
  // False refuses the option; the base takes any named one.
  virtual bool ValidateOption(const std::string& key, const CVariant& value);

  CURL m_url;
  std::string m_type;

private:
  void UpdateOptions();

  bool m_valid = false;
};
