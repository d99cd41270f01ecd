#ifndef PHOTOVIEWER_APPENDPHOTOS_H
#define PHOTOVIEWER_APPENDPHOTOS_H

#include <string>
#include <vector>

// A photo element to add to a catalogue: its five texts, in UTF-8.
struct NewPhoto
{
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

// The texts of the comments of the catalogue `document`, in UTF-8, read
// with the viewer's parser; none when it is not well-formed.
std::vector<std::string> catalogueComments(const std::string& document);

// `text`, markup as a comment holds it, with its character and predefined
// entity references replaced by what they stand for.
std::string unescapedMarkup(const std::string& text);

#endif
