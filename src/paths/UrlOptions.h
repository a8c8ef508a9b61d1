/*
 * Keeps URL options as a map from key to variant, together with the separator that stood before
 * them in the text. Parsed text yields string values, while the typed AddOption overloads can
 * store numbers and booleans under the same keys.
 */
#pragma once

#include "core/Variant.h"

#include <map>
#include <string>

// Options of a URL: key=value pairs joined by '&' behind one of '?', '#', ';' or '|'.
class CUrlOptions
{
public:
  using UrlOptions = std::map<std::string, CVariant>;

  CUrlOptions() = default;
  // Parses `options` as AddOptions does.
  explicit CUrlOptions(const std::string& options);
  virtual ~CUrlOptions() = default;

  CUrlOptions(const CUrlOptions&) = default;
  CUrlOptions& operator=(const CUrlOptions&) = default;

  virtual void Clear();

  virtual const UrlOptions& GetOptions() const { return m_options; }
  virtual std::string GetOptionsString(bool withLeadingSeparator = false) const;

  virtual void AddOption(const std::string& key, bool value);
  virtual void AddOption(const std::string& key, double value);
  virtual void AddOption(const std::string& key, float value);
  virtual void AddOption(const std::string& key, int value);
  virtual void AddOption(const std::string& key, const std::string& value);
  // Needed beside the bool overload: a string literal converts to bool more readily than to
  // std::string, so without this one it would be stored as true.
  virtual void AddOption(const std::string& key, const char* value);
  virtual void AddOptions(const CUrlOptions& options);
  virtual void AddOptions(const std::string& options);
  virtual void RemoveOption(const std::string& key);

  virtual bool HasOption(const std::string& key) const;
  virtual bool GetOption(const std::string& key, CVariant& value) const;

  const std::string& GetLeadingSeparator() const { return m_strLead; }

protected:
  UrlOptions m_options;
  // One character taken from parsed text, or empty until some text brought a separator and after
  // Clear.
  std::string m_strLead;
};
