#pragma once

#include <string>

class Error_t;

// Supplies the operator text of an error code. The owner of the code table
// registers one at run time (Error_t::SetTextSource).
class ErrorTextSource {
public:
    virtual ~ErrorTextSource() = default;
    virtual std::string Text(const Error_t& error) const = 0;
};
