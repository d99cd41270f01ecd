#include "picture/formats/ani.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include <wx/imagbmp.h>
#include <wx/log.h>
#include <wx/translation.h>

#include "picture/formats/bytereader.h"
#include "picture/formats/ico.h"

namespace {

// Animated cursors are small: a file larger than this is no cursor.
constexpr std::uint64_t largestFile = std::uint64_t{64} << 20;

struct Chunk
{
    std::uint64_t at = 0;
    std::uint64_t length = 0;
};

struct AniFile
{
    bool header = false;
    std::int32_t steps = 0;   // frames shown, the framework's count of frames
    std::int32_t width = 0, height = 0;
    std::vector<std::int32_t> sequence;   // the icon of each frame, when given
    std::vector<Chunk> icons;
};

bool is(const unsigned char* id, const char* name)
{
    return std::memcmp(id, name, 4) == 0;
}

// Walks the chunks, entering RIFF and LIST chunks, each known chunk read as
// the framework reads it; with `untilHeader`, only up to the header, as the
// framework's test of the format does.
bool walk(ByteReader r, AniFile& ani, bool untilHeader)
{
    const unsigned char* riff = r.take(4);
    if (!riff || !is(riff, "RIFF") || !r.skip(8))
        return false;
    while (r.remaining() >= 8) {
        const unsigned char* id = r.take(4);
        std::uint64_t length = r.le32();
        length += length & 1;   // chunks are padded to 16 bits
        if (untilHeader && is(id, "anih"))
            return true;
        if (is(id, "RIFF") || is(id, "LIST")) {
            if (!r.skip(4))   // the form or list type, then its chunks
                break;
            continue;
        }
        ByteReader data = r.part(r.pos(), length);
        if (!data.ok())
            return false;   // a chunk that runs past the end of the file
        if (is(id, "anih")) {
            if (length != 36 || ani.header)
                return false;
            ani.header = true;
            data.skip(8);
            ani.steps = std::int32_t(data.le32());
            ani.width = std::int32_t(data.le32());
            ani.height = std::int32_t(data.le32());
            if (ani.steps == 0)
                return false;
        } else if (is(id, "rate") || is(id, "seq ")) {
            if (!ani.header || ani.steps < 0 || length < 4 * std::uint64_t(ani.steps))
                return false;
            if (is(id, "seq ")) {
                ani.sequence.clear();
                for (std::int32_t i = 0; i < ani.steps; ++i)
                    ani.sequence.push_back(std::int32_t(data.le32()));
            }
        } else if (is(id, "icon")) {
            ani.icons.push_back({r.pos(), length});
        }
        r.skip(length);
    }
    return ani.header;
}

// The icon that frame `frame` shows, or nullptr.
const Chunk* frameIcon(const AniFile& ani, int frame)
{
    std::int64_t picture = -1;
    if (frame < ani.steps) {
        if (!ani.sequence.empty())
            picture = ani.sequence[std::size_t(frame)];
        else if (std::int64_t(ani.icons.size()) == ani.steps)
            picture = frame;
    }
    // The framework's reader wants a size for the animation.
    if (picture < 0 || picture >= std::int64_t(ani.icons.size()) || (ani.width == -1 && ani.height == -1))
        return nullptr;
    return &ani.icons[std::size_t(picture)];
}

bool readAll(wxInputStream& stream, std::vector<unsigned char>& bytes)
{
    return (!stream.IsSeekable() || stream.SeekI(0) != wxInvalidOffset) &&
           readWholeStream(stream, bytes, largestFile);
}

}   // namespace

AniHandler::AniHandler()
{
    const wxANIHandler framework;
    m_name = framework.GetName();
    m_extension = framework.GetExtension();
    m_altExtensions = framework.GetAltExtensions();
    m_type = framework.GetType();
    m_mime = framework.GetMimeType();
}

bool AniHandler::LoadFile(wxImage* image, wxInputStream& stream, bool verbose, int index)
{
    const wxString damaged = _("ANI: the animated cursor is damaged.");
    image->Destroy();
    std::vector<unsigned char> bytes;
    AniFile ani;
    if (!readAll(stream, bytes) || !walk(ByteReader(bytes.data(), bytes.size()), ani, false)) {
        if (verbose)
            wxLogError("%s", damaged);
        return false;
    }
    const Chunk* icon = frameIcon(ani, index < 0 ? 0 : index);
    // The icon read as the framework's cursor reader reads an animation's,
    // without its reports.
    if (!icon || !loadIcon(ByteReader(bytes.data(), bytes.size()).part(icon->at, icon->length),
                           image, false, -1, true)) {
        image->Destroy();
        if (verbose)
            wxLogError("%s", damaged);
        return false;
    }
    return true;
}

bool AniHandler::SaveFile(wxImage*, wxOutputStream&, bool)
{
    return false;   // as the framework's: animated cursors are not written
}

DecodeNeed AniHandler::readNeed(const ByteSource& source, std::uint64_t length)
{
    DecodeNeed need;
    need.bytes = length;
    if (length > largestFile)
        return need;
    std::vector<unsigned char> bytes(static_cast<std::size_t>(length));
    AniFile ani;
    if (source.read(0, bytes.data(), bytes.size()) != bytes.size() ||
        !walk(ByteReader(bytes.data(), bytes.size()), ani, false))
        return need;
    const Chunk* icon = frameIcon(ani, 0);
    if (!icon)
        return need;
    const DecodeNeed cursor =
        iconNeed(MemorySource(bytes.data() + icon->at, std::size_t(icon->length)), icon->length);
    need.width = cursor.width;
    need.height = cursor.height;
    need.bytes += cursor.bytes;
    return need;
}

bool AniHandler::DoCanRead(wxInputStream& stream)
{
    char riff[4];
    if (stream.IsSeekable() && stream.SeekI(0) == wxInvalidOffset)
        return false;
    stream.Read(riff, sizeof riff);
    if (stream.LastRead() != sizeof riff || std::memcmp(riff, "RIFF", 4) != 0)
        return false;
    std::vector<unsigned char> bytes;
    AniFile ani;
    return readAll(stream, bytes) && walk(ByteReader(bytes.data(), bytes.size()), ani, true);
}

int AniHandler::DoGetImageCount(wxInputStream& stream)
{
    std::vector<unsigned char> bytes;
    AniFile ani;
    return readAll(stream, bytes) && walk(ByteReader(bytes.data(), bytes.size()), ani, false)
               ? ani.steps
               : wxNOT_FOUND;
}
