#pragma once

#include <string>

// Where the operator's external editor is: a bare name is looked up on the
// search path, a name with a folder must be an executable regular file.
class EditorProgram {
public:
    // The program file to start, or empty when there is none.
    static std::string Find(const std::string& name, const std::string& searchPath);
    // A chosen editor is started as it is named: an executable regular file
    // given with its folder. Every way that sets the editor takes only this.
    static bool IsChosenFile(const std::string& path);
};
