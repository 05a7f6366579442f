#pragma once

#include "foundation/ErrorTextSource.h"

#include <cstdint>
#include <string>

// The operator texts of the error codes. Register() makes it the text source
// of Error_t; every reader registers it on construction.
class ErrorTable : public ErrorTextSource {
public:
    std::string Text(const Error_t& error) const override;

    // The English text of a plain table entry, or null for codes without a row
    // and for the codes whose text follows the machine inputs (-101 to -105).
    static const char* FindText(int32_t code);
    static void Register();
};
