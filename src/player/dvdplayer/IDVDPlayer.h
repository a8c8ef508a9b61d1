#pragma once

// What a disc navigator input reaches of the player that reads it.
class IDVDPlayer
{
public:
  virtual ~IDVDPlayer() = default;
  // 1 go on, 3 error, 4 hold.
  virtual int OnDVDNavResult(void* data, int message) = 0;
};
