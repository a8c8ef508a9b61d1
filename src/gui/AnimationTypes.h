#pragma once

// What starts an animation; a negative value is the opposite trigger of its
// positive counterpart.
enum AnimationType : int
{
  AnimTypeUnfocus = -3,
  AnimTypeHidden = -2,
  AnimTypeWindowClose = -1,
  AnimTypeNone = 0,
  AnimTypeWindowOpen = 1,
  AnimTypeVisible = 2,
  AnimTypeFocus = 3,
  AnimTypeConditional = 4,
};

enum AnimationProcess : int
{
  AnimProcessNone = 0,
  AnimProcessNormal = 1, // running forwards
  AnimProcessReverse = 2, // running backwards
};

enum AnimationState : int
{
  AnimStateNone = 0, // no effect applied
  AnimStateDelayed = 1, // started, still inside the delay
  AnimStateInProcess = 2,
  AnimStateApplied = 3, // at its end
};

// What a conditional animation does at its end while its condition holds.
enum AnimationRepeat : int
{
  AnimRepeatNone = 0,
  AnimRepeatPulse = 1, // back and forth
  AnimRepeatLoop = 2, // from the start again
};
