#pragma once

#include "core/Variant.h"

#include <cstddef>
#include <string>
#include <vector>

struct yajl_handle_t;

// Receives each complete top-level value of a parse.
class IParseCallback
{
public:
  virtual ~IParseCallback() = default;
  virtual void OnParsed(CVariant* value) = 0;
};

// Keeps the last delivered value.
class CSimpleParseCallback : public IParseCallback
{
public:
  void OnParsed(CVariant* value) override;
  CVariant& GetValue() { return m_parsed; }

private:
  CVariant m_parsed;
};

// Turns JSON text into a variant tree through yajl's event parser.
class CJsonParser
{
public:
  // The parsed value, or null when the text held no complete value.
  static CVariant Parse(const char* text, size_t length);

  // Deeper containers cancel the parse: the tree is freed, copied and written
  // recursively, so its depth must stay bounded.
  static constexpr size_t MaxDepth = 512;

private:
  friend struct JsonParserEvents;

  explicit CJsonParser(IParseCallback& callback);
  ~CJsonParser();
  CJsonParser(const CJsonParser&) = delete;
  CJsonParser& operator=(const CJsonParser&) = delete;

  void Feed(const char* text, size_t length);
  bool PushValue(CVariant&& value);
  void PopValue();

  enum ContainerState
  {
    StateNone = 0,
    StateArray = 1,
    StateObject = 2,
  };

  IParseCallback& m_callback;
  yajl_handle_t* m_handle = nullptr;
  std::vector<CVariant*> m_parse;
  std::string m_key;
  ContainerState m_status = StateNone;
};
