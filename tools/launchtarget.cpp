#include "launchtarget.h"

#include <cstring>

#include <sys/stat.h>

namespace {

const char catalogueName[] = "photos.xml";

int hexValue(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

bool startsWithNoCase(const std::string& text, const char* prefix)
{
    const std::size_t n = std::strlen(prefix);
    return text.size() >= n && strncasecmp(text.c_str(), prefix, n) == 0;
}

bool isRegularFile(const std::string& path)
{
    struct stat info {};
    return stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode);
}

// A file://HOST/... URL whose host is not this machine.
bool isOtherHostUrl(const std::string& argument)
{
    if (!startsWithNoCase(argument, "file://"))
        return false;
    const std::string rest = argument.substr(7);
    const std::string host = rest.substr(0, rest.find('/'));
    return !host.empty() && strcasecmp(host.c_str(), "localhost") != 0;
}

} // namespace

bool localPath(const std::string& argument, std::string& path)
{
    // Only a URL with the file scheme is read as one: a file named
    // "http:x" in the current folder stays a file name.
    if (!startsWithNoCase(argument, "file:")) {
        path = argument;
        return true;
    }
    std::string rest = argument.substr(5);
    if (rest.compare(0, 2, "//") == 0) {
        rest.erase(0, 2);
        const std::size_t slash = rest.find('/');
        const std::string host = rest.substr(0, slash);
        // A file on another machine is not one the viewer can open.
        if (slash == std::string::npos || !(host.empty() || strcasecmp(host.c_str(), "localhost") == 0))
            return false;
        rest.erase(0, slash);
    }
    if (rest.empty() || rest[0] != '/')
        return false;
    // The query and fragment of a URL are no part of a file name.
    if (rest.find_first_of("?#") != std::string::npos)
        return false;
    std::string decoded;
    for (std::size_t i = 0; i < rest.size(); ++i) {
        if (rest[i] != '%') {
            decoded += rest[i];
            continue;
        }
        const int high = i + 2 < rest.size() ? hexValue(rest[i + 1]) : -1;
        const int low = high >= 0 ? hexValue(rest[i + 2]) : -1;
        // A NUL would cut the path short where the system reads it.
        if (low < 0 || (high == 0 && low == 0))
            return false;
        decoded += static_cast<char>(high * 16 + low);
        i += 2;
    }
    path = decoded;
    return true;
}

bool holdsCatalogue(const std::string& folder)
{
    return isRegularFile(folder + "/" + catalogueName);
}

LaunchTarget resolveTarget(const std::string& argument)
{
    LaunchTarget target{TargetKind::missing, argument, std::string()};
    if (!localPath(argument, target.path)) {
        target.kind = isOtherHostUrl(argument) ? TargetKind::notLocal : TargetKind::notFileUrl;
        return target;
    }
    const std::string& path = target.path;
    struct stat info {};
    if (path.empty() || stat(path.c_str(), &info) != 0) {
        target.kind = TargetKind::missing;
        return target;
    }
    if (S_ISDIR(info.st_mode)) {
        target.folder = path;
        target.kind = holdsCatalogue(path) ? TargetKind::catalogue : TargetKind::noCatalogue;
        return target;
    }
    // The viewer reads photos.xml and nothing else: another file, even an
    // XML one, cannot be shown by starting it in its folder.
    const std::size_t slash = path.find_last_of('/');
    const std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
    if (name != catalogueName || !S_ISREG(info.st_mode)) {
        target.kind = TargetKind::notCatalogue;
        return target;
    }
    if (slash == std::string::npos)
        target.folder = ".";
    else
        target.folder = slash == 0 ? std::string("/") : path.substr(0, slash);
    target.kind = TargetKind::catalogue;
    return target;
}
