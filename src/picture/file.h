#ifndef PHOTOVIEWER_PICTURE_FILE_H
#define PHOTOVIEWER_PICTURE_FILE_H

#include <cstddef>
#include <cstdint>
#include <memory>

#include <wx/file.h>
#include <wx/gdicmn.h>
#include <wx/stream.h>

#include "picture/metadata/metadata.h"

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
    explicit PictureFile(wxFile& file);

    wxFileOffset GetLength() const override { return length; }
    bool IsSeekable() const override { return true; }   // a regular file

    // Bytes at any offset, for reading the picture's header and metadata,
    // without moving: from the start already read when they lie there.
    std::size_t read(std::uint64_t offset, void* buffer, std::size_t size) const override;

    // wxInputStream::Read without its clearing of the whole request before
    // filling it: the buffer above, the only reader, asks for 64 KB at each
    // refill and uses only the bytes it is told were read.
    wxInputStream& Read(void* buffer, size_t size) override;

protected:
    size_t OnSysRead(void* buffer, size_t size) override;

    wxFileOffset OnSysSeek(wxFileOffset offset, wxSeekMode mode) override;

    wxFileOffset OnSysTell() const override { return pos; }

private:
    // Reads the first bytes of the file, a small file whole: one byte more
    // than its length tells that it ends there.
    bool readHead();

    wxFile& file;
    wxFileOffset length = wxInvalidOffset;
    wxFileOffset pos = 0;
    std::unique_ptr<char[]> head;   // the first headLength bytes, once read
    size_t headLength = 0;
    wxFileOffset end = wxInvalidOffset;   // where reading found the file to end
};

// The stream a decoder of `type` reads, given the file's stream under a
// buffer (`buffered`) and the file's stream itself (`file`, seekable).
// libtiff seeks to each strip, and the framework's buffer, refilled after
// each seek, then hands the strip over sixteen bytes a read (562 532 reads,
// 481 ms, for an uncompressed 2000 x 1500 TIFF; read from the file itself:
// 29 reads, 20 ms). A format whose entry says so (TIFF) is read from the
// file, rewound; the other decoders read forward in small pieces, which the
// buffer serves.
wxInputStream& decoderInput(wxBitmapType type, wxInputStream& buffered, wxInputStream& file);

#endif
