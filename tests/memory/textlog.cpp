// Loaded into the viewer by the memory tests (LD_PRELOAD): writes every text
// that GTK and the framework lay out for drawing to the file named by
// TEXT_LOG, one a line, so that the test can read what the log's window
// says. The program itself is not changed.

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include <dlfcn.h>

struct PangoLayout;

extern "C" void pango_layout_set_text(PangoLayout* layout, const char* text, int length)
{
    using SetText = void (*)(PangoLayout*, const char*, int);
    static SetText real = reinterpret_cast<SetText>(dlsym(RTLD_NEXT, "pango_layout_set_text"));
    static FILE* out = std::getenv("TEXT_LOG") ? std::fopen(std::getenv("TEXT_LOG"), "a") : nullptr;
    if (out && text) {
        std::fprintf(out, "%.*s\n", length < 0 ? int(std::strlen(text)) : length, text);
        std::fflush(out);
    }
    if (real)
        real(layout, text, length);
}
