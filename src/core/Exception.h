#pragma once

#include "core/ILogger.h"

#include <string>

namespace VrinCommons
{

class Exception
{
public:
  virtual ~Exception() = default;

  // Logs "EXCEPTION Thrown (class) : message"; the prefix is for subclasses.
  virtual void LogThrowMessage(const char* prefix = nullptr) const;
  virtual const char* GetMessage() const { return m_message.c_str(); }
  const char* GetClassName() const { return m_className.c_str(); }

  // The logger of the exception classes; null while no application context lives.
  static ILogger* logger;

protected:
  explicit Exception(const char* className) : m_className(className ? className : "") {}
  void SetMessage(const char* format, va_list args);
  void SetMessage(std::string message) { m_message = std::move(message); }

private:
  std::string m_className;
  std::string m_message;
};

class UncheckedException : public Exception
{
public:
  explicit UncheckedException(const char* format, ...) __attribute__((format(printf, 2, 3)));

protected:
  // For subclasses that set their own class name and message.
  UncheckedException(const char* className, std::string message);
};

} // namespace VrinCommons
