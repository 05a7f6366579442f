#pragma once

class wxTextCtrl;

// Whether a one-line field shows its whole text: the toolkit's own layout of
// the text against the area it draws text in (borders and margins off).
bool ShowsWholeText(wxTextCtrl& field);
// Pixels the field's text is wider than its text area (0 when it fits).
int TextOverflow(wxTextCtrl& field);
