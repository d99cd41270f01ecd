#ifndef PHOTOVIEWER_PICTURE_CODECMESSAGES_H
#define PHOTOVIEWER_PICTURE_CODECMESSAGES_H

#include <mutex>

// Some codecs write their own remarks on a damaged stream to standard
// error and give no way to take them: dav1d, libheif's AV1 decoder
// ("Unknown OBU type ..."), and libjxl as Debian builds it (the trail of
// source lines a failure passed through, "./lib/jxl/..."). While one of
// these objects exists, standard error is a file of its own; at its end
// the lines go to the real one behind `prefix`, so that they are known for
// what they are, except those starting with `dropped` (the reader's own
// report says what failed). Codecs take turns for that time: the
// descriptor is the whole process's.
class CodecMessages
{
public:
    explicit CodecMessages(const char* prefix, const char* dropped = nullptr);
    ~CodecMessages();
    CodecMessages(const CodecMessages&) = delete;
    CodecMessages& operator=(const CodecMessages&) = delete;

private:
    static std::recursive_mutex& turn();

    std::lock_guard<std::recursive_mutex> lock;   // a codec may run inside another's turn
    const char* prefix;
    const char* dropped;
    int memory = -1;
    int saved = -1;
};

#endif
