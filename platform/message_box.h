// A modal message window with a title and one OK button (FLTK).
#pragma once

void MessageBox(const char* title, const char* text);
