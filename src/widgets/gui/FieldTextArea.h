#pragma once

class wxTextCtrl;

// The width in pixels a one-line field draws its text in: the field less its
// border and the toolkit's margins. 0 before the field is laid out.
int TextAreaWidth(wxTextCtrl& field);
