#pragma once

#include "import/ImportNotifier.h"

// An importer's messages in message boxes with the toolkit's standard caption.
class GuiImportNotifier : public ImportNotifier {
public:
    void Message(const std::string& text) override;
};
