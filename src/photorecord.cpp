#include "photorecord.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <memory>
#include <new>

#include <sys/stat.h>
#include <unistd.h>

#include <wx/file.h>
#include <wx/filefn.h>
#include <wx/log.h>
#include <wx/stream.h>
#include <wx/translation.h>
#include <wx/utils.h>

#include "allocationwatch.h"
#include "decoderguards.h"
#include "decoderwarnings.h"
#include "finishpicture.h"
#include "gifhandler.h"
#include "memorybudget.h"
#include "picturemetadata.h"
#include "picturepath.h"
#include "picturesize.h"

Photo::Photo(int id, const wxString& nom, const wxString& img, const wxString& lieu,
             const wxString& date, const wxString& theme)
    : id(id), nom(nom), lieu(lieu), date(date), theme(theme)
{
    // The initializer list leaves image out, so it is already an empty wxImage here.
    loadPicture(image, img);
}

Photo::Photo(int id, const wxString& nom, const wxString& lieu, const wxString& date,
             const wxString& theme)
    : id(id), nom(nom), lieu(lieu), date(date), theme(theme)
{
}

namespace {

// The picture file under the decoders' buffer, standing for a
// wxFileInputStream: the same bytes, positions, length and failures, for
// fewer system calls. wxFileInputStream asks the system for the position
// at every tell, for the length at every seek and for the kind of file at
// every probe, and since each handler that probes the file rewinds it, the
// buffer above reads the start of the file again for each of them: for a
// small picture that costs more than decoding it. Here the position is
// kept, the length is asked once, and the first bytes of the file are read
// once and served again after each rewind; the rest is read where it is
// asked for, straight into the buffer.
class PictureFile : public wxInputStream, public ByteSource
{
public:
    explicit PictureFile(wxFile& file) : file(file)
    {
        struct stat st;
        length = fstat(file.fd(), &st) == 0 ? wxFileOffset(st.st_size) : file.Length();
    }

    wxFileOffset GetLength() const override { return length; }
    bool IsSeekable() const override { return true; }   // a regular file

    // Bytes at any offset, for reading the picture's header and metadata,
    // without moving: from the start already read when they lie there.
    std::size_t read(std::uint64_t offset, void* buffer, std::size_t size) const override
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

    // wxInputStream::Read without its clearing of the whole request before
    // filling it: the buffer above, the only reader, asks for 64 KB at each
    // refill and uses only the bytes it is told were read.
    wxInputStream& Read(void* buffer, size_t size) override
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

protected:
    size_t OnSysRead(void* buffer, size_t size) override
    {
        ssize_t got = -1;
        const bool headFailed = pos == 0 && !head && !readHead();
        if (headFailed) {
            // reported below
        } else if (pos < wxFileOffset(headLength)) {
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

    wxFileOffset OnSysSeek(wxFileOffset offset, wxSeekMode mode) override
    {
        if (mode == wxFromEnd && length == wxInvalidOffset) {
            // The file would not tell its length: ask it where its end is.
            const wxFileOffset at = file.Seek(offset, wxFromEnd);
            if (at != wxInvalidOffset) {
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

    wxFileOffset OnSysTell() const override { return pos; }

private:
    // Reads the first bytes of the file, a small file whole: one byte more
    // than its length tells that it ends there.
    bool readHead()
    {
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

    wxFile& file;
    wxFileOffset length = wxInvalidOffset;
    wxFileOffset pos = 0;
    std::unique_ptr<char[]> head;   // the first headLength bytes, once read
    size_t headLength = 0;
    wxFileOffset end = wxInvalidOffset;   // where reading found the file to end
};

}

void registerImageHandlers()
{
    wxInitAllImageHandlers();
    replaceGifHandler();        // the framework's GIF reader is not safe on damaged data
    guardFrameworkDecoders();   // nor are some of its other readers
    installBenignWarningFilter();
    // The framework's IFF reader sizes its buffers in int: a forged header
    // makes it throw or write far past a buffer of a few bytes. IFF is not
    // one of the catalogue's formats.
    if (wxImageHandler* iff = wxImage::FindHandler(wxBITMAP_TYPE_IFF))
        wxImage::RemoveHandler(iff->GetName());

    // libjpeg sizes a progressive picture's coefficient store from its
    // header alone and clears it before reading any data: a 3 KB file that
    // claims 62571 x 45761 pixels would take 17 GB. JPEGMEM bounds that
    // store (unless the user set it); 1 GB holds a progressive photo of
    // over 150 million pixels.
    if (!wxGetEnv("JPEGMEM", nullptr))
        wxSetEnv("JPEGMEM", "1024M");
}

PictureLoad loadPicture(wxImage& image, const wxString& img)
{
    const wxString path = resolvePicturePath(img);   // as its catalogue meant it
    // wxFileExists is false for directories, FIFOs and devices too, so the
    // decoder is never handed something that would block or is not a file.
    if (!wxFileExists(path)) {
        wxLogError(_("Can't load image from file '%s': file does not exist."), path);
        return PictureLoad::failed;
    }

    // Opened as wxFileInputStream opens it, with its report when it cannot.
    wxFile file(path);
    if (file.IsOpened()) {
        // The buffer spares the decoders' many small reads a call each.
        PictureFile picture(file);
        wxBufferedInputStream stream(picture, size_t{64} * 1024);
        // The first handler that claims the content decides, even if its
        // decoding then fails: wxImage::LoadFile with wxBITMAP_TYPE_ANY
        // would go on to try the other handlers.
        for (wxList::compatibility_iterator node = wxImage::GetHandlers().GetFirst();
             node; node = node->GetNext()) {
            auto* handler = static_cast<wxImageHandler*>(node->GetData());
            if (handler->CanRead(stream)) {
                // Decoded only if it fits, with the reserve left: the header
                // is in the buffer already.
                const wxBitmapType type = handler->GetType();
                const uint64_t length = picture.GetLength() == wxInvalidOffset
                                            ? 0 : uint64_t(picture.GetLength());
                const uint64_t need = pictureNeed(
                    type,
                    readPictureSize(type, [&picture](uint64_t at, unsigned char* out, size_t n) {
                        return picture.read(at, out, n);
                    }, length),
                    length);
                if (!MemoryBudget::process().admit(need))
                    return PictureLoad::noMemory;
                AllocationWatch watch;
                try {
                    {
                        const BenignWarningScope benign;
                        image.LoadFile(stream, type, -1);
                    }
                    finishPicture(image, picture, file.fd(), type);
                } catch (const std::bad_alloc&) {   // a decoder's new[]
                    image.Destroy();
                    watch.discard();
                    return PictureLoad::noMemory;
                }
                if (!image.IsOk())
                    return watch.ranOutOfMemory(need) ? PictureLoad::noMemory : PictureLoad::failed;
                return PictureLoad::decoded;
            }
        }
    }
    wxLogWarning(_("No handler found for image type."));
    return PictureLoad::failed;
}
