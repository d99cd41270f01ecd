/*
 * Turns system errors, file names and paths into text for messages and labels. shown asks isText
 * once whether a whole name is UTF-8 and then copies or escapes it byte by byte; systemError puts
 * a caller's phrase in front of what systemText returns. The functions share no variables, so they
 * may be called in any order.
 */
#include "makertext.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <climits>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <iterator>
#include <map>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

std::string systemText(int error)
{
    switch (error) {
    case EACCES: return "Permission non accordée";
    case EPERM: return "Opération non permise";
    case ENOENT: return "Aucun fichier ou dossier de ce type";
    case ENOTDIR: return "N'est pas un dossier";
    case EISDIR: return "est un dossier";
    case EEXIST: return "Le fichier existe";
    case ENOSPC: return "Aucun espace disponible sur le périphérique";
    case EDQUOT: return "Quota de disque dépassé";
    case EROFS: return "Système de fichiers accessible en lecture seulement";
    case EIO: return "Erreur d'entrée/sortie";
    case ENOMEM: return "Impossible d'allouer de la mémoire";
    case ENAMETOOLONG: return "Nom de fichier trop long";
    case ELOOP: return "Trop de niveaux de liens symboliques";
    case EMFILE: return "Trop de fichiers ouverts";
    default: return std::strerror(error);
    }
}

bool isText(const std::string& text, bool xml)
{
    // Read as unsigned: where char is signed, a byte from 0x80 up would be negative and pass for
    // ASCII.
    const auto* p = reinterpret_cast<const unsigned char*>(text.data());
    const auto* end = p + text.size();
    while (p < end) {
        unsigned long c = *p++;
        int more = 0;
        // The smallest code point that needs this many bytes, to refuse overlong forms: C0 AF
        // decodes to 0x2F, below 0x80.
        unsigned long least = 0;
        if (c < 0x80) {
            if (xml && c < 0x20 && c != '\t' && c != '\n' && c != '\r')
                return false;
            continue;
        } else if ((c & 0xe0) == 0xc0) {
            c &= 0x1f, more = 1, least = 0x80;
        } else if ((c & 0xf0) == 0xe0) {
            c &= 0x0f, more = 2, least = 0x800;
        } else if ((c & 0xf8) == 0xf0) {
            c &= 0x07, more = 3, least = 0x10000;
        } else {
            return false;
        }
        // Checked before the loop reads on, so text that ends inside a character stays in bounds.
        if (end - p < more)
            return false;
        for (int i = 0; i < more; ++i, ++p) {
            if ((*p & 0xc0) != 0x80)
                return false;
            c = c << 6 | (*p & 0x3f);
        }
        if (c < least || c > 0x10ffff || (c >= 0xd800 && c <= 0xdfff))
            return false;
        if (xml && (c == 0xfffe || c == 0xffff))
            return false;
    }
    return true;
}

std::string shown(const std::string& name)
{
    // The answer is for the whole name: C3 A9 FF is not UTF-8, so the valid C3 A9 is escaped along
    // with FF.
    const bool utf8 = isText(name, false);
    std::string out;
    for (unsigned char c : name) {
        if (c < 0x20 || c == 0x7f || (c >= 0x80 && !utf8)) {
            // Room for the four characters of an escape such as \x07 and the terminating NUL.
            char escaped[8];
            std::snprintf(escaped, sizeof escaped, "\\x%02x", c);
            out += escaped;
        } else {
            out += static_cast<char>(c);
        }
    }
    return out;
}

std::string systemError(const char* what, int error)
{
    return std::string(what) + " : " + systemText(error);
}

std::string labelOf(const std::string& file)
{
    // deux.points.jpg gives deux.points, while .png, whose dot is at 0, stays whole.
    const std::string::size_type dot = file.rfind('.');
    return dot == std::string::npos || dot == 0 ? file : file.substr(0, dot);
}

std::string baseName(const std::string& path)
{
    const std::string::size_type slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}
