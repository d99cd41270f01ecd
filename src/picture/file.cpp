/*
 * Serves a picture's bytes from two places: a block kept from the start of the file, and pread at
 * a tracked position for the rest. OnSysRead loads the block when a read starts at position zero,
 * and read() shares it without moving the stream. Seeks normally change only pos, since pread
 * leaves the descriptor's own offset alone. decoderInput picks which stream a decoder gets.
 */
#include "picture/file.h"

#include <algorithm>
#include <cerrno>
#include <cstring>

#include <sys/stat.h>
#include <unistd.h>

#include <wx/log.h>
#include <wx/translation.h>

#include "picture/formattable.h"

PictureFile::PictureFile(wxFile& file)
    : file(file)
{
    struct stat st;
    length = fstat(file.fd(), &st) == 0 ? wxFileOffset(st.st_size) : file.Length();
}

// Touches neither pos nor the stream's error state, so it can run between decoder reads. Before
// the head is loaded headLength is 0 and pread supplies everything. A short count means end of
// file or a failed read, so callers compare it with the size they asked for.
std::size_t PictureFile::read(std::uint64_t offset, void* buffer, std::size_t size) const
{
    auto* out = static_cast<unsigned char*>(buffer);
    std::size_t done = 0;
    if (offset < headLength) {
        done = std::min(size, headLength - size_t(offset));
        std::memcpy(out, head.get() + offset, done);
    }
    while (done < size) {
        const ssize_t got = pread(file.fd(), out + done, size - done, off_t(offset + done));
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0)
            break;
        done += size_t(got);
    }
    return done;
}

wxInputStream& PictureFile::Read(void* buffer, size_t size)
{
    if (m_wback)   // never put back here, but that is the framework's to handle
        return wxInputStream::Read(buffer, size);
    char* const out = static_cast<char*>(buffer);
    size_t done = 0;
    while (done < size) {
        if (done != 0 && !CanRead())
            break;
        const size_t n = OnSysRead(out + done, size - done);
        if (n == 0)
            break;
        done += n;
    }
    m_lastcount = done;
    return *this;
}

size_t PictureFile::OnSysRead(void* buffer, size_t size)
{
    ssize_t got = -1;
    // A failed head read leaves got at -1 for the report below and head null, so the next read at
    // zero tries again.
    const bool headFailed = pos == 0 && !head && !readHead();
    if (headFailed) {
        // reported below
    } else if (pos < wxFileOffset(headLength)) {
        // May give less than asked: with a 65536-byte head, 1000 bytes wanted at 65000 yield 536,
        // and Read loops for the rest.
        got = ssize_t(std::min(size, headLength - size_t(pos)));
        std::memcpy(buffer, head.get() + pos, size_t(got));
    } else if (end != wxInvalidOffset && pos >= end)
        got = 0;
    else {
        do
            got = pread(file.fd(), buffer, size, pos);
        while (got < 0 && errno == EINTR);
        if (got >= 0 && size_t(got) < size)
            end = pos + got;   // a regular file gives less only at its end
    }

    if (got < 0) {
        // As wxFile::Read reports it.
        wxLogSysError(_("can't read from file descriptor %d"), file.fd());
        m_lasterror = wxSTREAM_READ_ERROR;
        return 0;
    }
    m_lasterror = got == 0 ? wxSTREAM_EOF : wxSTREAM_NO_ERROR;
    pos += got;
    return size_t(got);
}

wxFileOffset PictureFile::OnSysSeek(wxFileOffset offset, wxSeekMode mode)
{
    if (mode == wxFromEnd && length == wxInvalidOffset) {
        // The file would not tell its length: ask it where its end is.
        const wxFileOffset at = file.Seek(offset, wxFromEnd);
        if (at != wxInvalidOffset) {
            // Puts the descriptor back at the start, which the refused seeks below rely on.
            file.Seek(0);
            pos = at;
        }
        return at;
    }
    wxFileOffset target = offset;
    if (mode == wxFromCurrent)
        target = pos + offset;
    else if (mode == wxFromEnd)
        target = length + offset;
    if (target < 0) {
        // Refused as the file refuses it, with its report: the
        // descriptor itself never moves from the start, so a seek from
        // there to the same place fails the same way.
        return mode == wxFromCurrent ? file.Seek(target, wxFromCurrent)
                                     : file.Seek(offset, mode);
    }
    pos = target;
    return pos;
}

bool PictureFile::readHead()
{
    // A 1000-byte file gets capacity 1001; receiving 1000 sets end, so the read at 1000 needs no
    // system call.
    size_t capacity = size_t{64} * 1024;
    if (length != wxInvalidOffset && length < wxFileOffset(capacity))
        capacity = size_t(length) + 1;
    std::unique_ptr<char[]> bytes(new char[capacity]);
    ssize_t got;
    do
        got = pread(file.fd(), bytes.get(), capacity, 0);
    while (got < 0 && errno == EINTR);
    if (got < 0)
        return false;
    if (size_t(got) < capacity)
        end = got;
    head = std::move(bytes);
    headLength = size_t(got);
    return true;
}

wxInputStream& decoderInput(wxBitmapType type, wxInputStream& buffered, wxInputStream& file)
{
    const PictureFormat* format = formatOfType(type);
    if (!format || !format->readsFile)
        return buffered;
    file.SeekI(0);
    return file;
}
