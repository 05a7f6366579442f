#pragma once

class wxSlider;

// A slider with labels is, in the toolkit, a box around the scale: the scale
// takes the arrow keys before the application's key filter sees them, so a
// clicked slider would turn the jog keys into override changes. Such a
// slider never takes the keyboard focus; the mouse still moves it.
void KeepKeyboardFocusOff(wxSlider& slider);
