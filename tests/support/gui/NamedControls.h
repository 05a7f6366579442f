#pragma once

#include <gtest/gtest.h>

#include <wx/textctrl.h>
#include <wx/window.h>

#include <string>

// Controls of a dialog under test, looked up by their window names.
namespace NamedControls {

template <class T> T* Find(wxWindow& top, const char* name)
{
    T* w = dynamic_cast<T*>(wxWindow::FindWindowByName(name, &top));
    EXPECT_NE(w, nullptr) << "no control " << name;
    return w;
}

inline std::string Text(wxWindow& top, const char* name)
{
    return Find<wxTextCtrl>(top, name)->GetValue().utf8_string();
}

} // namespace NamedControls
