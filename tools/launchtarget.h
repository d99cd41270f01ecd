#ifndef PHOTOVIEWER_LAUNCHTARGET_H
#define PHOTOVIEWER_LAUNCHTARGET_H

// What photoviewer-open makes of the file or folder it is given: the folder
// to start the viewer in, or why there is none. No display needed, so the
// rules are tested on their own.

#include <string>

// How an argument given to the launcher resolves.
enum class TargetKind
{
    catalogue,     // `folder` holds the photos.xml to show
    notLocal,      // a file: URL of another machine
    notFileUrl,    // a file: URL that cannot name a file (bad or NUL escape, query, no path)
    missing,       // nothing by that name
    notCatalogue,  // a file, but not one named photos.xml
    noCatalogue    // a folder without a photos.xml in it
};

// Its members are read by the launcher and the tests, which cppcheck does
// not see when it checks this header on its own.
struct LaunchTarget
{
    TargetKind kind;
    // the local path the argument names (the argument itself when not local)
    std::string path;
    // where to start the viewer, for TargetKind::catalogue and noCatalogue
    std::string folder;
};

// The local path a desktop passes as %f or %u: a plain path as it is, a
// file: URL (file:///p, file://localhost/p) with its %XX escapes decoded.
// False when `argument` is a URL that names no local file.
bool localPath(const std::string& argument, std::string& path);

// The folder whose catalogue `argument` names: the folder itself, or the
// folder of a file named exactly photos.xml.
LaunchTarget resolveTarget(const std::string& argument);

// True when `folder` holds a regular file photos.xml (a link to one counts).
bool holdsCatalogue(const std::string& folder);

#endif
