#pragma once

#include <string>

// Opens the manual with the desktop's PDF program; when that cannot be done
// the operator is told why in a message box and the result is false.
// chapter: the anchor of a web-page manual's chapter; empty for its start.
bool OpenPdfFile(const std::string& path, const std::string& chapter = {});
