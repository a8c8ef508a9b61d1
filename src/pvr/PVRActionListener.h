#pragma once

class CAction;

namespace PVR
{

// Turns the digits typed during live TV into channel switches: 1 to 9 open
// the numeric channel entry, 0 goes back to the channel watched before; the
// three play actions start live TV, TV or radio with the last channel.
// The application offers it the actions the windows did not take.
class CPVRActionListener
{
public:
  static CPVRActionListener& GetInstance();
  bool OnAction(const CAction& action);
};

} // namespace PVR
