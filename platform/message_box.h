// Modal message windows (FLTK): a message with one OK button, and a question with two.
// Texts are Windows-1252.
#pragma once

void MessageBox(const char* title, const char* text);

// The display scale (percent) the windows are laid out at, like the wizard's; 100 until set.
void SetMessageBoxScale(int percent);

// A question with a yes and a no button; true only when the yes button was pressed. The
// no button is the default (Enter), and Escape or closing the window also answer no.
// Without a display the answer is no.
bool AskYesNo(const char* title, const char* text, const char* yesLabel, const char* noLabel);
