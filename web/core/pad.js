// core/pad.js: the gamepad (the standard mapping). Adds its sticks and buttons to the intent each frame.

// Button names of the standard mapping, by index, as the hints and the Controls screen show them.
const PAD_NAMES = ['A', 'B', 'X', 'Y', 'LB', 'RB', 'LT', 'RT', 'Back', 'Start', 'L3', 'R3', 'D-pad up',
  'D-pad down', 'D-pad left', 'D-pad right'];

function padName(i) {
  return i === undefined ? '' : PAD_NAMES[i];
}

function padIntent() {}
