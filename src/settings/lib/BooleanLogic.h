#pragma once

#include <memory>
#include <string>
#include <vector>

class TiXmlNode;

class IXmlDeserializable
{
public:
  virtual ~IXmlDeserializable() = default;
  virtual bool Deserialize(const TiXmlNode* node) = 0;
};

enum BooleanLogicOperation
{
  BooleanLogicOperationOr = 0,
  BooleanLogicOperationAnd = 1
};

// One leaf of an expression: a value, possibly negated.
class CBooleanLogicValue : public IXmlDeserializable
{
public:
  explicit CBooleanLogicValue(const std::string& value = "", bool negated = false)
      : m_value(value), m_negated(negated)
  {}
  ~CBooleanLogicValue() override = default;

  // Element text (when the first child is text) and the "negated" attribute.
  bool Deserialize(const TiXmlNode* node) override;

  virtual const std::string& GetValue() const { return m_value; }
  virtual bool IsNegated() const { return m_negated; }
  // Element name of a leaf of this family.
  virtual const char* GetTag() const { return "value"; }

  virtual void SetValue(const std::string& value) { m_value = value; }
  virtual void SetNegated(bool negated) { m_negated = negated; }

protected:
  std::string m_value;
  bool m_negated;
};

class CBooleanLogicOperation;
using CBooleanLogicValuePtr = std::shared_ptr<CBooleanLogicValue>;
using CBooleanLogicOperationPtr = std::shared_ptr<CBooleanLogicOperation>;
using CBooleanLogicValues = std::vector<CBooleanLogicValuePtr>;
using CBooleanLogicOperations = std::vector<CBooleanLogicOperationPtr>;

// An inner node: nested nodes and leaves joined by and/or.
class CBooleanLogicOperation : public IXmlDeserializable
{
public:
  explicit CBooleanLogicOperation(BooleanLogicOperation op = BooleanLogicOperationAnd)
      : m_operation(op)
  {}
  ~CBooleanLogicOperation() override = default;

  // Appends what the element holds; the node's own operation is left alone.
  bool Deserialize(const TiXmlNode* node) override;

  virtual BooleanLogicOperation GetOperation() const { return m_operation; }
  virtual const CBooleanLogicOperations& GetOperations() const { return m_operations; }
  virtual const CBooleanLogicValues& GetValues() const { return m_values; }

  virtual void SetOperation(BooleanLogicOperation op) { m_operation = op; }

  // Factories for nodes of the same family; may answer null.
  virtual CBooleanLogicOperationPtr NewOperation()
  {
    return std::make_shared<CBooleanLogicOperation>();
  }
  virtual CBooleanLogicValuePtr NewValue() { return std::make_shared<CBooleanLogicValue>(); }

protected:
  BooleanLogicOperation m_operation;
  CBooleanLogicOperations m_operations;
  CBooleanLogicValues m_values;
};

// The root holder of an expression.
class CBooleanLogic : public IXmlDeserializable
{
public:
  ~CBooleanLogic() override = default;

  // Creates a plain and-root when there is none, then lets it read the node.
  bool Deserialize(const TiXmlNode* node) override;

  CBooleanLogicOperationPtr Get() { return m_operation; }
  const CBooleanLogicOperationPtr& Get() const { return m_operation; }

protected:
  CBooleanLogicOperationPtr m_operation;
};
