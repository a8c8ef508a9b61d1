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

  enum ContainerState
  {
    StateNone = 0,
    StateArray = 1,
    StateObject = 2,
  };

  // A container still being filled. Objects take their members as they
  // arrive; the elements of an array wait in m_elements until it closes, so
  // that it is built once, at its final size.
  struct Frame
  {
    // Where the container lives: the root or a member of an object. Null for
    // one inside an array, which then sits in m_elements.
    CVariant* value;
    // For an object in m_elements its place there; for an array the place of
    // its first element.
    size_t index;
    ContainerState state;
  };

  template<class... Args>
  void AddValue(Args&&... args);
  bool Open(ContainerState state);
  void CloseArray();
  void CloseObject();
  CVariant::VariantMap& TopMembers();
  // The top object's member under the current key, made from args when the
  // key is new; a repeated key keeps its node and takes the new value.
  template<class... Args>
  CVariant& AddMember(Args&&... args);
  void Deliver();

  IParseCallback& m_callback;
  yajl_handle_t* m_handle = nullptr;
  std::vector<Frame> m_frames;
  std::vector<CVariant> m_elements;
  std::string m_key;
  CVariant m_root;
};
