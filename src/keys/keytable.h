#ifndef PHOTOVIEWER_KEYTABLE_H
#define PHOTOVIEWER_KEYTABLE_H

#include <vector>

// Where a key or a mouse action works.
enum class KeyPlace
{
    window,       // the main window: the list and the picture
    fullScreen,   // the full-screen window
    slideshow,    // the full-screen window while the slideshow runs
    find          // the find window
};

// One key or mouse action: what the user does and what it does, in French
// for the window "Raccourcis clavier", in English for the README and the
// man page. This table is the only place they are written; the window is
// built from it and the README and the man page are held to it.
// The members are read in keyswindow.cpp and keysdoc.cpp, which cppcheck
// does not see when it checks this header.
struct KeyAction
{
    // cppcheck-suppress unusedStructMember
    KeyPlace place;
    // cppcheck-suppress unusedStructMember
    const wchar_t* keys;      // French
    // cppcheck-suppress unusedStructMember
    const wchar_t* does;      // French
    // cppcheck-suppress unusedStructMember
    const char* keysEnglish;  // plain ASCII
    // cppcheck-suppress unusedStructMember
    const char* doesEnglish;  // plain ASCII
};

// Every key and mouse action, by place, in the order they are listed.
const std::vector<KeyAction>& keyTable();

// The heading of a place: in French and in English.
const wchar_t* placeTitle(KeyPlace place);
const char* placeTitleEnglish(KeyPlace place);

// The places in the order they are listed.
const std::vector<KeyPlace>& keyPlaces();

#endif
