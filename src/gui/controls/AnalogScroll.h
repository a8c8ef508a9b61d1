#pragma once

// A stick's pushes add up as the square of each amount, so a light touch
// creeps and a full push runs; every `threshold` of that travel is one step.
// False while the travel is short of a step: the action is not used yet.
template<typename Step>
bool TakeAnalogSteps(float& travel, float amount, double threshold, Step step)
{
  travel += amount * amount;
  if (static_cast<double>(travel) <= threshold)
    return false;
  while (static_cast<double>(travel) > threshold)
  {
    travel -= static_cast<float>(threshold);
    step();
  }
  return true;
}
