#pragma once

#include <string>
#include <vector>

enum CodingTableKind
{
  CandidateList = 0,
  Conversion = 1
};

// How the on-screen keyboard writes a script with more characters than keys:
// a candidate-list table offers words for a typed code, a conversion table
// composes the whole code in place. Called on the GUI thread.
class IInputCodingTable
{
public:
  virtual CodingTableKind GetTableKind() const { return CandidateList; }
  virtual ~IInputCodingTable() = default;

  // Tables with a worker run it between Start and Stop.
  virtual void Start() {}
  virtual void Stop() {}
  virtual bool IsReady() const { return true; }

  // True: a look-up-completed message (65000) for this code follows (or may
  // follow); false: there is nothing to look up.
  virtual bool RequestCandidatePage(const std::string& code, bool firstPage) = 0;
  virtual std::vector<std::wstring> TakeCandidates(int responseNumber) = 0;

  virtual void SetPrecedingText(const std::string& /*text*/) {}
  virtual std::string ComposeText(const std::string& /*code*/) { return {}; }

  // The characters that make up a code; the keyboard adds only these to it.
  const std::string& GetCodeChars() const { return m_codechars; }

protected:
  std::string m_codechars;
};
