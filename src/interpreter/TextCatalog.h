#pragma once

#include <string>
#include <vector>

// The language catalogue of operator texts. The English text is the key; the
// application registers the GUI toolkit's catalogue at start. Without one, or
// without an entry, the English text is shown unchanged.
class TextCatalog {
public:
    virtual ~TextCatalog() = default;
    // The translation of english, or an empty text when there is none.
    virtual std::string Lookup(const std::string& english) const = 0;

    // The catalogue stays registered until replaced; nullptr removes it.
    static void SetActive(const TextCatalog* catalog);
    static std::string Translate(const std::string& english);
    // Replaces each %s of a catalogue text by the next argument by hand: a
    // translated text is never used as a printf format.
    static std::string Fill(const std::string& format, const std::vector<std::string>& args);
};
