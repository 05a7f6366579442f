#pragma once

#include <memory>

class AppContext;
class Dodizor2Frame;
class LanguageLoader;
class RecentFilesMenu;

// The main window's items that need the application: "About" (F1),
// "Language..." and the "Recent files" submenu, which follows every program
// the window loads.
class AppMenuHandlers {
public:
    // Binds the items on frame; the bindings keep the handlers alive as
    // long as the frame. language must outlive the frame.
    static std::shared_ptr<AppMenuHandlers> Install(Dodizor2Frame& frame, AppContext& context,
                                                    LanguageLoader& language);

    AppMenuHandlers(Dodizor2Frame& frame, AppContext& context, LanguageLoader& language);
    void OnAbout();
    void OnLanguage();
    RecentFilesMenu& Recent() { return *m_recent; }

private:
    Dodizor2Frame& m_frame;
    AppContext& m_context;
    LanguageLoader& m_language;
    RecentFilesMenu* m_recent = nullptr; // owned by the File menu
};
