#pragma once

// Told when the start-up login has decided the current user, so the main
// window can apply that user's rights to its menus and controls.
class LoginListener {
public:
    virtual ~LoginListener() = default;
    virtual void OnUserLoggedIn() = 0;
};
