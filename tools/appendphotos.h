#ifndef PHOTOVIEWER_APPENDPHOTOS_H
#define PHOTOVIEWER_APPENDPHOTOS_H

#include <string>
#include <vector>

// A photo element to add to a catalogue: its five texts, in UTF-8.
struct NewPhoto
{
    // cppcheck-suppress unusedStructMember ; read where the photos are written
    std::string nom, img, lieu, date, theme;
};

// The catalogue `document` (its bytes, in whatever encoding it declares)
// with `photos` added after its last child: every byte of it kept as it is,
// the new elements inserted before the root's closing tag, indented and
// broken into lines as its photos are, in its own encoding (characters that
// encoding lacks as character references). False, with the reason in
// `why`, for a document that cannot be added to: not well-formed, another
// root than "photos", or an encoding that cannot be written.
bool appendPhotos(const std::string& document, const std::vector<NewPhoto>& photos,
                  std::string& result, std::string& why);

#endif
