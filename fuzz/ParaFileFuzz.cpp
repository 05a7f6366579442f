// The parameter-file parser on arbitrary bytes: reading whole and by section,
// key lookups, and the round trip: writing a parsed file and parsing that
// again must give the same text. The input's first bytes also name a key and
// a value that are set, read back, written, read again and removed.
#include "MemoryFile.h"
#include "QuietLog.h"
#include "parameters/ParaFile.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

namespace {

// A printable ASCII key the format can hold: no '=', not a section header.
// (Bytes that are not UTF-8 do not survive writing: the next read takes the
// whole file for Latin-1.)
std::string MakeKey(const uint8_t*& data, size_t& size)
{
    const size_t n = size > 0 ? std::min<size_t>(data[0] % 12 + 1, size - 1) : 0;
    std::string key;
    for (size_t i = 0; i < n; ++i)
        key.push_back(static_cast<char>(' ' + data[1 + i] % 95));
    for (char& c : key)
        if (c == '=')
            c = '_';
    if (!key.empty() && key[0] == '[')
        key[0] = '_';
    const size_t used = size > 0 ? n + 1 : 0;
    data += used;
    size -= used;
    return key.empty() ? std::string("Key") : key;
}

// A printable ASCII value, so that its bytes are the same in every encoding the reader accepts.
std::string MakeValue(const uint8_t*& data, size_t& size)
{
    const size_t n = size > 0 ? std::min<size_t>(data[0] % 16, size - 1) : 0;
    std::string value;
    for (size_t i = 0; i < n; ++i)
        value.push_back(static_cast<char>(' ' + data[1 + i] % 95));
    const size_t used = size > 0 ? n + 1 : 0;
    data += used;
    size -= used;
    return value;
}

bool StartsWithUtf8Mark(const std::string& text)
{
    return text.size() >= 3 && text.compare(0, 3, "\xEF\xBB\xBF") == 0;
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    SilenceLog();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string key = MakeKey(data, size);
    const std::string setValue = MakeValue(data, size);
    MemoryFile file(data, size);

    ParaFile whole;
    if (!whole.Open(file.Path()))
        return 0;
    std::string value;
    for (size_t i = 0; i < whole.GetLineCount() && i < 64; ++i) {
        const std::string lineKey(ParaFile::KeyOf(whole.GetLine(i)));
        if (whole.FindKey(lineKey) < 0 && whole.GetValue(lineKey, value))
            std::abort(); // a value for a key that is not there
    }
    const std::string first = whole.Serialize();

    MemoryFile again(reinterpret_cast<const uint8_t*>(first.data()), first.size());
    ParaFile reread;
    if (!reread.Open(again.Path()))
        std::abort();
    // A written file that begins with a byte-order mark loses it when read back.
    if (!StartsWithUtf8Mark(first) && reread.Serialize() != first)
        std::abort();

    // A value set is read back, survives writing and reading, and goes with its key.
    if (!StartsWithUtf8Mark(first)) {
        reread.SetValue(key, setValue);
        if (!reread.GetValue(key, value) || value != setValue)
            std::abort();
        const std::string written = reread.Serialize();
        MemoryFile third(reinterpret_cast<const uint8_t*>(written.data()), written.size());
        ParaFile back;
        if (!back.Open(third.Path()) || !back.GetValue(key, value) || value != setValue)
            std::abort();
        const size_t lines = back.GetLineCount();
        for (size_t i = 0; i <= lines && back.FindKey(key) >= 0; ++i)
            back.RemoveKey(key);
        if (back.FindKey(key) >= 0 || back.GetValue(key, value))
            std::abort();
    }

    // Every section can be visited and read to its end.
    ParaFile sections(ParaFile::SectionReader);
    if (sections.Open(file.Path())) {
        for (int s = 0; s < 64; ++s) {
            const std::string name = sections.NextSection();
            if (name.empty())
                break;
            for (int l = 0; l < 1000 && !sections.GetNextLine().empty(); ++l) {}
        }
    }
    return 0;
}
