/*
 * Walks the box structure of a HEIF file to find the rotation, mirror and crop attached to its
 * primary image, without decoding anything. heifPrimaryTurn steps over the top-level boxes by
 * their headers alone, loads the first meta box into memory and hands it to turnOf, which uses
 * nextBox to descend into the nested boxes. Damage on the way ends in a default HeifTurn, so
 * callers cannot tell it from a file that asks for no turn.
 */
#include "picture/formats/heifturn.h"

#include <cstring>
#include <vector>

#include "picture/formats/bytereader.h"

namespace {

// The most of a meta box read: its item locations and properties take a
// few kilobytes, a grid of many tiles some hundreds.
constexpr std::uint64_t maxMetaBytes = std::uint64_t{16} << 20;

struct Box
{
    char type[5] = {};
    ByteReader body{nullptr, 0};
};

// The next box of `r`, its body a reader of its own; false at the end or
// when it does not fit.
bool nextBox(ByteReader& r, Box& box)
{
    if (r.remaining() < 8)
        return false;
    const std::size_t start = r.pos();
    std::uint64_t size = r.be32();
    std::memcpy(box.type, r.take(4), 4);
    if (size == 1) {
        size = std::uint64_t(r.be32()) << 32;
        size |= r.be32();
    } else if (size == 0) {
        size = r.size() - start;
    }
    // The size counts the header too, 8 bytes or 16 with the 64-bit form: a size of 24 with a
    // short header leaves a body of 16. Checking against the header first keeps the subtraction
    // from wrapping.
    const std::size_t header = r.pos() - start;
    if (!r.ok() || size < header || size - header > r.remaining())
        return false;
    box.body = r.part(r.pos(), size - header);
    r.skip(size - header);
    return true;
}

HeifTurn turnOf(ByteReader meta)
{
    HeifTurn turn;
    meta.skip(4);   // a full box's version and flags
    std::uint32_t primary = 0;
    bool havePrimary = false;
    std::vector<Box> properties;
    // Links are only gathered here and resolved after the loop, since pitm and iprp may come in
    // either order.
    std::vector<std::uint32_t> links;
    ByteReader ipma(nullptr, 0);
    Box box;
    while (nextBox(meta, box)) {
        if (std::memcmp(box.type, "pitm", 4) == 0) {
            const std::uint8_t version = box.body.u8();
            box.body.skip(3);
            primary = version == 0 ? box.body.be16() : box.body.be32();
            havePrimary = box.body.ok();
        } else if (std::memcmp(box.type, "iprp", 4) == 0) {
            Box part;
            while (nextBox(box.body, part)) {
                if (std::memcmp(part.type, "ipco", 4) == 0) {
                    Box property;
                    // Properties of every type are kept, because links refer to them by position;
                    // dropping unknown ones would shift the numbering.
                    while (nextBox(part.body, property) && properties.size() < 65536)
                        properties.push_back(property);
                } else if (std::memcmp(part.type, "ipma", 4) == 0 && ipma.size() == 0) {
                    ipma = part.body;
                }
            }
        }
    }
    if (!havePrimary || ipma.size() == 0)
        return turn;
    const std::uint8_t version = ipma.u8();
    ipma.skip(2);
    const bool wide = (ipma.u8() & 1) != 0;
    const std::uint32_t entries = ipma.be32();
    for (std::uint32_t e = 0; e < entries && ipma.ok(); ++e) {
        const std::uint32_t item = version < 1 ? ipma.be16() : ipma.be32();
        const std::uint8_t count = ipma.u8();
        for (std::uint8_t i = 0; i < count && ipma.ok(); ++i) {
            // The top bit is a flag, not part of the index: 0x8003 in the wide form and 0x83 in
            // the narrow one both give 3.
            const std::uint32_t index = wide ? ipma.be16() & 0x7fffu : ipma.u8() & 0x7fu;
            if (item == primary)
                links.push_back(index);
        }
    }
    // A table cut short discards the links already gathered, rather than applying part of a turn.
    if (!ipma.ok())
        return turn;
    for (std::uint32_t index : links) {
        // Indices count from 1, so 3 means properties[2]; 0 stands for no property.
        if (index == 0 || index > properties.size())
            continue;
        Box& p = properties[index - 1];
        if (std::memcmp(p.type, "irot", 4) == 0 && p.body.size() >= 1)
            turn.quarters = p.body.u8() & 3;
        else if (std::memcmp(p.type, "imir", 4) == 0 && p.body.size() >= 1)
            turn.mirror = p.body.u8() & 1;
        else if (std::memcmp(p.type, "clap", 4) == 0)
            turn.cropped = true;
    }
    return turn;
}

}  // namespace

HeifTurn heifPrimaryTurn(const ByteSource& file, std::uint64_t length)
{
    // The top-level boxes, their headers read from the file, up to the meta box.
    std::uint64_t at = 0;
    for (int boxes = 0; boxes < 64 && at + 8 <= length; ++boxes) {
        unsigned char head[16];
        const std::size_t got = file.read(at, head, sizeof head);
        ByteReader r(head, got);
        std::uint64_t size = r.be32();
        const unsigned char* type = r.take(4);
        std::uint64_t header = 8;
        if (size == 1) {
            size = std::uint64_t(r.be32()) << 32;
            size |= r.be32();
            header = 16;
        } else if (size == 0) {
            size = length - at;
        }
        // This keeps `at` within the file and moves it on by at least 8 bytes a box. It also
        // guards `type`, which is usable only if the reader has not failed.
        if (!r.ok() || size < header || size > length - at)
            break;
        if (std::memcmp(type, "meta", 4) == 0) {
            // Tested before the allocation, so a huge declared size costs no memory.
            if (size - header > maxMetaBytes)
                break;
            std::vector<unsigned char> meta(std::size_t(size - header));
            if (file.read(at + header, meta.data(), meta.size()) != meta.size())
                break;
            return turnOf(ByteReader(meta.data(), meta.size()));
        }
        at += size;
    }
    return HeifTurn{};
}
